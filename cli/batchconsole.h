// The batch run's front on the command line: messages and progress on standard error.
#pragma once

#include "batchrun.h"

#include <chrono>
#include <map>
#include <string>

// What is done with a file that exists: stop the run, replace it, or leave it.
enum class OverwritePolicy { Refuse, Replace, Keep };

class BatchConsole final : public BatchFront {
public:
    BatchConsole(OverwritePolicy policy, bool quiet);

    void ShowMessage(const BatchMessage& message) override;
    OverwriteAnswer AskOverwrite(const std::vector<std::string>& paths) override;
    void OutputReady(const BatchOutput& output) override;
    void FeedbackChanged(const BatchFeedback& feedback) override;
    void PictureFinished(const BatchPictureRecord& record) override;

    // A line of its own on standard error (the bar, if drawn, is ended first).
    void Note(const std::string& text);
    // Ends the bar's line.
    void Finish();
    // Warns about the pictures of the folder's manifests made under another maths library than
    // this machine's, those not warned about before.
    void WarnAboutOtherFingerprints();

private:
    void EndBar();

    OverwritePolicy m_policy;
    bool m_quiet;
    bool m_terminal;
    bool m_barDrawn = false;
    const BatchOutput* m_output = nullptr;   // once the run's manifest is open
    std::map<std::string, std::uint64_t> m_warned;   // other fingerprints and their pictures, told so far
    std::string m_lastBar;
    std::uint64_t m_total = 0;
    std::uint64_t m_done = 0;
    std::chrono::steady_clock::time_point m_lastDraw;
};
