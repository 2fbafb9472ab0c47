// The batch engine's host on the command line: reports through a queue, messages and progress on standard error, the manifest.
#pragma once

#include "batchengine.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>

class BatchManifest;

// What is done with a file that exists: stop the run, replace it, or leave it.
enum class OverwritePolicy { Refuse, Replace, Keep };

class BatchConsole final : public BatchHost {
public:
    BatchConsole(OverwritePolicy policy, BatchManifest& manifest, bool quiet);

    // The next report of a worker; false when none came within the time.
    bool WaitForReport(BatchReport& report, std::chrono::milliseconds timeout);

    void PostReport(const BatchReport& report) override;
    void ShowMessage(const BatchMessage& message) override;
    OverwriteAnswer AskOverwrite(const std::vector<std::string>& paths) override;
    bool PrepareOutput(const BatchParameters& parameters) override;
    void FeedbackChanged(const BatchFeedback& feedback) override;
    void PictureFinished(const BatchPictureRecord& record) override;

    // A line of its own on standard error (the bar, if drawn, is ended first).
    void Note(const std::string& text);
    // Ends the bar's line.
    void Finish();
    bool ManifestFailed() const { return m_manifestFailed; }
    // Warns about the pictures of the folder's manifests made under another maths library than
    // this machine's, those not warned about before.
    void WarnAboutOtherFingerprints();

private:
    void EndBar();

    OverwritePolicy m_policy;
    BatchManifest& m_manifest;
    bool m_quiet;
    bool m_terminal;
    bool m_barDrawn = false;
    bool m_manifestFailed = false;
    bool m_manifestOpen = false;
    std::string m_pictureFolder;
    std::map<std::string, std::uint64_t> m_warned;   // other fingerprints and their pictures, told so far
    std::string m_lastBar;
    std::uint64_t m_total = 0;
    std::uint64_t m_done = 0;
    std::chrono::steady_clock::time_point m_lastDraw;

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<BatchReport> m_reports;
};
