// The console progress bar.
#include "progressbar.h"

#include <cstdio>
#include <unistd.h>

// A width of zero or less becomes 1, because Progress divides by it. Whether standard error is a
// terminal is asked once and kept.
ConsoleProgress::ConsoleProgress(std::string label, int columns, bool lines)
    : m_label(std::move(label)), m_columns(columns > 0 ? columns : 1), m_terminal(::isatty(STDERR_FILENO) == 1),
      m_lines(lines)
{
}

ConsoleProgress::~ConsoleProgress()
{
    Finish();
}

void ConsoleProgress::Progress(int columns)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Multiplied as long long so that the product cannot overflow an int. Column 1024 of 4096
    // gives 25.
    Draw(static_cast<int>(static_cast<long long>(columns) * 100 / m_columns));
}

void ConsoleProgress::Ended(bool aborted)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An aborted job keeps the last figure it reached instead of jumping to 100%.
    if (!aborted)
        Draw(100);
}

// The caller must hold m_mutex.
void ConsoleProgress::Draw(int percent)
{
    if (percent > 100)
        percent = 100;
    if (m_terminal) {
        if (percent == m_lastPercent)
            return;
        constexpr int width = 30;
        // At 50%, 15 marks are printed and an empty string is padded to the other 15 places.
        const int filled = percent * width / 100;
        std::fprintf(stderr, "\r%s [%.*s%*s] %3d%%", m_label.c_str(), filled, "##############################",
                     width - filled, "", percent);
        std::fflush(stderr);
        m_drawn = true;
    } else if (m_lines) {
        // Plain lines at every tenth of the way, for logs.
        if (percent / 10 == m_lastPercent / 10 && m_lastPercent >= 0)
            return;
        // Rounded down to the tenth: 37 prints as 30%. The test for m_lastPercent >= 0 lets the
        // first line through, since -1 / 10 is also 0.
        std::fprintf(stderr, "%s %d%%\n", m_label.c_str(), percent / 10 * 10);
    }
    m_lastPercent = percent;
}

void ConsoleProgress::Finish()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_drawn) {
        // Clearing m_drawn makes a second call, such as the destructor's, print nothing.
        std::fputc('\n', stderr);
        m_drawn = false;
    }
}
