// The batch engine on a terminal or in a log.
#include "batchconsole.h"

#include "mathsfingerprint.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Asks the terminal on standard error, where the bar is drawn, for its width. A failed query, or a
// reported width below 40 columns (some terminals report 0), gives 80, so callers never have to
// handle a tiny or zero width.
int TerminalWidth()
{
    winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= 40)
        return size.ws_col;
    return 80;
}

} // namespace

BatchConsole::BatchConsole(OverwritePolicy policy, bool quiet)
    : m_policy(policy), m_quiet(quiet), m_terminal(::isatty(STDERR_FILENO) == 1)
{
}

// The bar is drawn without a line break, so other text would run on behind it; this moves to a new
// line first. Emptying m_lastBar lets FeedbackChanged draw the same text again below, which it
// would otherwise skip as unchanged.
void BatchConsole::EndBar()
{
    if (m_barDrawn) {
        std::fputc('\n', stderr);
        m_barDrawn = false;
        m_lastBar.clear();
    }
}

void BatchConsole::Note(const std::string& text)
{
    EndBar();
    std::fprintf(stderr, "tesu-cli: %s\n", text.c_str());
}

void BatchConsole::Finish()
{
    EndBar();
}

void BatchConsole::ShowMessage(const BatchMessage& message)
{
    Note(message.reason.empty() ? message.text : message.text + ": " + message.reason);
}

OverwriteAnswer BatchConsole::AskOverwrite(const std::vector<std::string>& paths)
{
    // The answer comes from the policy given at construction; nobody is prompted. Refuse shares
    // its branch with default, so an unexpected value also cancels and replaces nothing.
    switch (m_policy) {
    case OverwritePolicy::Replace:
        return OverwriteAnswer::Yes;
    case OverwritePolicy::Keep:
        return OverwriteAnswer::No;
    case OverwritePolicy::Refuse:
    default:
        // Needs at least one path, since front() of an empty vector is undefined. A second path is
        // named too when there is one.
        Note("\"" + paths.front() + "\" " +
             (paths.size() > 1 ? "exists, and so does \"" + paths[1] + "\"; both are left as they are"
                               : std::string("exists and is left as it is")) +
             "; --overwrite replaces existing files, --skip-existing keeps them and goes on");
        return OverwriteAnswer::Cancel;
    }
}

void BatchConsole::OutputReady(const BatchOutput& output)
{
    // Keeps the address, not a copy: the output must live as long as WarnAboutOtherFingerprints
    // may be called, and RunBatch calls it once more after the run has ended.
    m_output = &output;
    WarnAboutOtherFingerprints();
}

void BatchConsole::WarnAboutOtherFingerprints()
{
    if (!m_output)
        return;
    for (const auto& [fingerprint, count] : m_output->Manifest().OtherFingerprints()) {
        // A fingerprint met for the first time starts at 0 here, so its first picture already
        // warns. After a warning about 5 pictures, a count of 5 stays silent, while 8 warns again
        // and gives the full 8.
        std::uint64_t& told = m_warned[fingerprint];
        if (count <= told)
            continue;
        Note("warning: " + std::to_string(count) + " pictures in \"" + m_output->PictureFolder() +
             "\" were made under maths library fingerprint " + fingerprint + ", and this machine's is " +
             MathsFingerprint() +
             ": the maths libraries differ, and rare pictures may differ in a few pixels from those this machine "
             "makes (see tesu-cli --version)");
        told = count;
    }
}

void BatchConsole::FeedbackChanged(const BatchFeedback& feedback)
{
    // A maximum of 0 leaves the last known total in place; PictureFinished prints that total as
    // well.
    if (feedback.batchBarMax > 0)
        m_total = feedback.batchBarMax;
    if (m_quiet || !m_terminal || !feedback.locked || m_total == 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    constexpr int kBar = 24;
    // Integer division rounds down: 50 of 200 pictures give 50 * 24 / 200 = 6 marks and 18 dots.
    // The check for a zero total above keeps this from dividing by zero.
    const int filled = static_cast<int>(m_done * kBar / m_total);
    std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(kBar - filled), '.') + "] " + std::to_string(m_done) + "/" +
                       std::to_string(m_total);
    if (!feedback.timeLine.empty() && feedback.timeLine.rfind("done", 0) != 0)
        line += ", " + feedback.timeLine;
    if (!feedback.bitmapName.empty()) {
        // The current file, shortened at its start to fit the line.
        const int room = TerminalWidth() - 1 - static_cast<int>(line.size()) - 1;
        std::string name = feedback.bitmapName;
        // The room leaves one column for the space before the name and one free at the right edge,
        // so that the line does not wrap and \r can return to its start. With 80 columns and 40
        // characters so far it is 38, and a longer name becomes "..." and its last 35 characters.
        // With 8 or less the name is left out.
        if (room > 8 && static_cast<int>(name.size()) > room)
            name = "..." + name.substr(name.size() - static_cast<std::size_t>(room - 3));
        if (room > 8)
            line += " " + name;
    }
    // Limits redrawing to once in 100 ms while a bar stands, but lets the bar through once the
    // count reaches the total, so that the last state is shown.
    if (line == m_lastBar || (m_barDrawn && now - m_lastDraw < std::chrono::milliseconds(100) && m_done < m_total))
        return;
    // The carriage return goes back over the old bar, and the escape sequence clears what a longer
    // old bar would leave at the end.
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    m_barDrawn = true;
    m_lastBar = line;
    m_lastDraw = now;
}

void BatchConsole::PictureFinished(const BatchPictureRecord& record)
{
    // Counted before the early return, because the bar drawn by FeedbackChanged needs the number
    // even when no line is printed here.
    ++m_done;
    if (m_quiet || m_terminal)
        return;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", record.seconds);
    // The order of the tests matters: a written picture is reported as such first, and one that
    // was neither written nor calculated is taken as an existing file that was kept.
    const std::string what = record.pictureWritten ? std::string("written in ") + seconds + " s"
                             : record.calculated   ? std::string("not written")
                                                   : std::string("exists, left as it is");
    std::fprintf(stderr, "%llu/%llu %s %s\n", static_cast<unsigned long long>(m_done),
                 static_cast<unsigned long long>(m_total), record.picturePath.c_str(), what.c_str());
}
