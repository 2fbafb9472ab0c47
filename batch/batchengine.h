// The batch engine: makes a series of pictures from new random expressions or from the ".tesu" files of a folder.
#pragma once

#include "batchrules.h"
#include "imageformats.h"
#include "raster.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class InputPicture;
class MessageSink;
class Random15;
struct GenerationSettings;

// The answers of the overwrite prompt.
enum class OverwriteAnswer { Yes, YesToAll, No, Cancel };

// A report of one of the engine's workers. The host hands it back to HandleReport on the
// engine's thread, in the order the reports were posted.
struct BatchReport {
    std::uint64_t run = 0;        // the run it belongs to; reports of an earlier run are dropped
    unsigned slot = 0;            // which of the run's calculations
    enum class Source { Calculation, Save };
    Source source = Source::Calculation;
    std::intptr_t value = 0;      // columns done; 0 when the job ended, -1 when it ended on an abort
};

// A message for the user, shown with one OK button.
struct BatchMessage {
    std::string text;        // as the dialog shows it ("Can not save bitmap "/a/b.bmp"")
    std::string caption;     // "Tesu" or "TESU"
    std::string reason;      // why, when known ("No space left on device"); the dialog may leave it out
};

// What the dialog shows while a run goes on.
struct BatchFeedback {
    std::string progressLine;      // "0 pictures ready", "3 pictures of 10 ready (30%)"
    std::string timeLine;          // "", "32 seconds remaining", "done in 0 minutes 4 seconds"
    std::string bitmapName;        // the picture file being calculated; empty after the last
    std::string tesuFile;          // mode 1: the ".tesu" file being rendered
    bool tesuLabelVisible = false;
    int pictureBarMax = 0;         // 0 to X, the columns of the picture being calculated
    int pictureBarPos = 0;
    std::uint64_t batchBarMax = 0; // 0 to the number of pictures of the run
    std::uint64_t batchBarPos = 0;
    std::uint64_t numberOfPictures = 0;   // mode 1: the files found
    bool locked = false;           // a run goes on: the dialog locks its fields
    bool overwritePrompt = true;   // the "overwrite prompt" box; Yes to All clears it
    unsigned previewVersion = 0;   // grows whenever the preview raster changes
};

// One picture the run is finished with, in the order of the pictures.
struct BatchPictureRecord {
    std::uint64_t number = 0;     // k
    std::uint64_t ordinal = 0;    // its place among the pictures this run makes, from 1
    std::string picturePath;
    bool pictureWritten = false;
    std::string tesuPath;         // the ".tesu" file of the picture (empty: none is written)
    bool tesuWritten = false;
    std::string sourcePath;       // mode 1: the file the picture was made from
    bool calculated = false;      // false: the picture was left in place before calculating
    bool pictureKept = false;     // the picture file was there and was left as it was
    int width = 0;                // the saved picture's size, margins included
    int height = 0;
    double seconds = 0;           // from the start of its calculation to its files being written
};

// How the last run ended.
enum class BatchEnd {
    None,         // no run yet, or one still going on
    Refused,      // Create refused the parameters; nothing was made
    Done,         // every picture made
    Failed,       // stopped by an error, after the message
    Cancelled,    // Cancel in the overwrite prompt
    Aborted,      // Abort
    Interrupted,  // FinishAfterCurrent: stopped after the pictures under way
};

// What the engine's owner provides: the way reports come back, the messages, the overwrite
// prompt and the feedback. Every call but PostReport comes on the engine's thread. The host
// must outlive the engine.
class BatchHost {
public:
    virtual ~BatchHost() = default;
    // Any thread: deliver the report to the engine's HandleReport, later, on the engine's thread.
    virtual void PostReport(const BatchReport& report) = 0;
    virtual void ShowMessage(const BatchMessage& message) = 0;
    // The files of one picture that exist already, its picture first, then its ".tesu" file:
    // may they be replaced? One answer stands for the picture's files together, so that a
    // picture and its expression never come from two runs.
    virtual OverwriteAnswer AskOverwrite(const std::vector<std::string>& paths) = 0;
    // Once a run, after every check and before its first file is written: makes what the run
    // writes into (its folders, a manifest). False stops the run as failed; the host has said
    // why. So a run refused by a check leaves nothing behind.
    virtual bool PrepareOutput(const BatchParameters&) { return true; }
    // Before the first file of a picture goes into a subfolder (BatchParameters::perFolder):
    // makes that folder when it is missing. False with the message when it cannot be made.
    virtual bool MakeSubfolder(const std::string& folder, BatchMessage& failure);
    virtual void FeedbackChanged(const BatchFeedback&) {}
    virtual void PictureFinished(const BatchPictureRecord&) {}
    // A run that Create started has ended (IsRunning is false, LastEnd tells how).
    virtual void RunEnded(BatchEnd) {}
};

// What expressions reach outside themselves: the generator's settings and random source, the
// input picture, and where the expressions' own messages go (the picture warning). Any may be
// null; without settings the defaults apply.
struct BatchSources {
    MessageSink* messages = nullptr;
    InputPicture* picture = nullptr;
    const GenerationSettings* settings = nullptr;
    Random15* random = nullptr;
};

class BatchEngine {
public:
    BatchEngine(BatchHost& host, BatchSources sources);
    // Stops the calculations and waits for their workers.
    ~BatchEngine();
    BatchEngine(const BatchEngine&) = delete;
    BatchEngine& operator=(const BatchEngine&) = delete;

    // Starts a run. False when the parameters are refused (with the message shown) and when
    // the run ended at once (no pictures to make, or the first one could not be prepared);
    // LastEnd tells which.
    bool Create(const BatchParameters& parameters);
    // A report from a worker, handed back by the host.
    void HandleReport(const BatchReport& report);
    // Stops the run: the calculations are asked to stop, and no picture under way is written
    // (a save that has begun ends whole). It returns at once; the run ends when its workers
    // have reported their ends, with IsRunning false, LastEnd Aborted and the host's RunEnded.
    void Abort();
    // Makes no further pictures: those under way are finished and written, then the run stops.
    void FinishAfterCurrent();

    bool IsRunning() const { return m_running; }
    BatchEnd LastEnd() const { return m_end; }
    const BatchFeedback& Feedback() const { return m_feedback; }
    const Raster& Preview() const { return m_preview; }
    // The live overwrite-prompt switch of the run (Yes to All turns it off).
    bool OverwritePromptOn() const { return m_prompt; }
    // The number of pictures of the current or last run, after Create (mode 1: the files found).
    std::uint64_t PictureCount() const { return m_n; }
    // How many pictures this run makes (its shard of them).
    std::uint64_t ShardCount() const { return m_shardTotal; }
    // Pictures of the run written, left in place, and failed.
    std::uint64_t Written() const { return m_written; }
    std::uint64_t Skipped() const { return m_skipped; }
    std::uint64_t FailedCount() const { return m_failed; }
    // Dull pictures passed over by the run's draws (with the settings' SkipDull): those of
    // its own pictures, not of the draws of other shards it passes.
    std::uint64_t DullSkipped() const { return m_dullSkipped; }
    // Workers of earlier runs that still have not ended.
    std::size_t ParkedWorkers() const;
    // The memory the pictures' rasters hold now, in bytes: those of the pictures under way.
    std::size_t RasterBytes() const;

    // The millisecond tick counter of the time estimate (tests give their own).
    void SetTickSource(std::function<std::uint32_t()> tick) { m_tick = std::move(tick); }

private:
    struct Slot;

    void Refuse(const std::string& text);
    void Pump();
    bool CanStartMore() const;
    void PrepareNext();
    bool PrepareExpression(Slot& slot);
    bool SkipsDull() const;
    const Raster* DullProbeInput() const;
    bool AskAbout(Slot& slot, bool& write);
    bool MakeSubfolders(const Slot& slot, BatchMessage& failure);
    void KeepExisting(Slot& slot);
    void StartCalculation(Slot& slot);
    void FinishCalculated(Slot& slot);
    void FinishSaved(Slot& slot, bool quiet);
    void Release(Slot& slot);
    void StopWithError(const BatchMessage& message, std::uint64_t fromPicture);
    void DiscardFrom(std::uint64_t fromPicture);
    void EndRun(BatchEnd end);
    void ReapParked();
    void DrawPreview(const Raster& picture);
    std::uint64_t NextInShard(std::uint64_t k) const;
    std::string NameOf(std::uint64_t k) const;
    const std::string& SourceOf(std::uint64_t k) const;
    void Changed();

    BatchHost& m_host;
    BatchSources m_sources;
    std::function<std::uint32_t()> m_tick;

    BatchParameters m_params;
    std::uint64_t m_run = 0;
    bool m_running = false;
    bool m_stop = false;          // the run makes no further picture
    bool m_finishing = false;     // FinishAfterCurrent
    bool m_aborting = false;      // Abort: the run ends once its workers have
    BatchEnd m_end = BatchEnd::None;
    BatchEnd m_pendingEnd = BatchEnd::None;
    bool m_prompt = true;
    bool m_warnedNoPicture = false;
    bool m_outputReady = false;   // PrepareOutput said yes in this run

    std::uint64_t m_n = 0;
    std::uint64_t m_shardTotal = 0;
    std::uint64_t m_next = 1;       // the next picture number to prepare
    std::uint64_t m_nextOrdinal = 1;
    std::uint64_t m_generated = 0;  // mode 0: expressions the generator has made in this run
    std::vector<TesuFileEntry> m_files;
    std::set<std::string> m_subfolders;   // the subfolders known to be there in this run
    std::uint32_t m_startTick = 0;
    std::uint32_t m_questionMs = 0;   // the time overwrite questions of the run stood open

    std::uint64_t m_written = 0;
    std::uint64_t m_skipped = 0;
    std::uint64_t m_failed = 0;
    std::uint64_t m_dullSkipped = 0;

    // Shared with the slots: a save that outlives its run keeps reading its own list.
    std::shared_ptr<const std::vector<ImageFormat>> m_formats;
    std::vector<std::unique_ptr<Slot>> m_slots;   // the run's slots; m_active holds those in use
    std::deque<Slot*> m_active;                   // in use, in the order of their pictures
    std::vector<std::unique_ptr<Slot>> m_parked;  // earlier runs' slots whose workers still run
    std::unique_ptr<class Expression> m_replay;

    Raster m_preview;
    BatchFeedback m_feedback;
};
