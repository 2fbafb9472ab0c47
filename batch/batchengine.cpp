// The batch engine: preparing expressions, starting calculations, finishing and saving pictures in order.
#include "batchengine.h"

#include "aspectmargins.h"
#include "batchsavejob.h"
#include "calcjob.h"
#include "catalogue.h"
#include "fileio.h"
#include "inputpicture.h"
#include "recordingpicture.h"
#include "skipdull.h"
#include "embeddedtext.h"
#include "storedform.h"
#include "expression.h"
#include "textarchive.h"

#include <sys/stat.h>

#include <algorithm>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::uint32_t SteadyTick()
{
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 || ::lstat(path.c_str(), &info) == 0;
}

// Sends a worker's reports to the host, marked with the run, the slot and the job.
class SlotSink final : public JobSink {
public:
    SlotSink(BatchHost& host, std::uint64_t run, unsigned slot, BatchReport::Source source)
        : m_host(host), m_run(run), m_slot(slot), m_source(source)
    {
    }
    void Progress(int columns) override { m_host.PostReport({m_run, m_slot, m_source, columns}); }
    void Ended(bool aborted) override { m_host.PostReport({m_run, m_slot, m_source, aborted ? -1 : 0}); }

private:
    BatchHost& m_host;
    std::uint64_t m_run;
    unsigned m_slot;
    BatchReport::Source m_source;
};

} // namespace

bool BatchHost::MakeSubfolder(const std::string& folder, BatchMessage& failure)
{
    bool made = false;
    std::string reason;
    if (MakeBatchSubfolder(folder, made, reason))
        return true;
    failure = {batchtext::CannotMakeFolder(folder), batchtext::kCaptionBatch, reason};
    return false;
}

// One picture under way: its expression, raster and jobs. A slot belongs to one run; when
// its workers outlive the run it is parked, never reused.
struct BatchEngine::Slot {
    enum class State { Free, Calculating, Calculated, Saving, Saved };

    Slot(BatchHost& host, std::uint64_t run, unsigned id, const ExprContext& context)
        : id(id), expression(context), calcSink(std::make_shared<SlotSink>(host, run, id, BatchReport::Source::Calculation)),
          saveSink(std::make_shared<SlotSink>(host, run, id, BatchReport::Source::Save))
    {
    }

    bool Running() const { return calc.IsRunning() || save.IsRunning(); }

    unsigned id;
    State state = State::Free;
    std::uint64_t k = 0;
    std::uint64_t ordinal = 0;
    bool calculate = false;        // false: the picture is left in place
    bool discard = false;          // the run stopped before this picture: nothing more is done with it
    std::string picturePath;
    std::string tesuPath;
    std::string sourcePath;
    std::string tesuText;
    std::string pictureText;       // the expression's text that the picture file carries
    bool writePicture = false;
    bool writeTesu = false;
    bool pictureKept = false;      // the picture file was there and is left as it was
    bool saveStarted = false;
    Clock::time_point started;

    Expression expression;
    Raster raster;
    std::shared_ptr<const Raster> input;   // kept while the job may read it
    std::shared_ptr<const std::vector<ImageFormat>> formats;   // read by the save job
    std::shared_ptr<SlotSink> calcSink;
    std::shared_ptr<SlotSink> saveSink;
    // Last: their workers end before anything they read goes.
    CalcJob calc;
    BatchSaveJob save;
};

BatchEngine::BatchEngine(BatchHost& host, BatchSources sources)
    : m_host(host), m_sources(sources), m_tick(SteadyTick)
{
    int w = 0, h = 0;
    PreviewSize(0, w, h);
    m_preview.Create(w, h);
}

BatchEngine::~BatchEngine()
{
    for (auto& slot : m_slots) {
        slot->calc.SetAbort(true);
        slot->save.SetAbort(true);
    }
    for (auto& slot : m_parked) {
        slot->calc.SetAbort(true);
        slot->save.SetAbort(true);
    }
    // The slots' destructors join their workers.
}

std::size_t BatchEngine::RasterBytes() const
{
    std::size_t bytes = 0;
    for (const auto* slots : {&m_slots, &m_parked})
        for (const auto& slot : *slots)
            bytes += static_cast<std::size_t>(slot->raster.Width()) * static_cast<std::size_t>(slot->raster.Height()) *
                     sizeof(std::uint32_t);
    return bytes;
}

std::size_t BatchEngine::ParkedWorkers() const
{
    return static_cast<std::size_t>(std::count_if(m_parked.begin(), m_parked.end(),
                                                  [](const auto& slot) { return slot->Running(); }));
}

void BatchEngine::Changed()
{
    m_host.FeedbackChanged(m_feedback);
}

void BatchEngine::Refuse(const std::string& text)
{
    m_end = BatchEnd::Refused;
    m_host.ShowMessage({text, batchtext::kCaptionApp, {}});
}

void BatchEngine::ReapParked()
{
    std::erase_if(m_parked, [](const auto& slot) { return !slot->Running(); });
}

bool BatchEngine::Create(const BatchParameters& parameters)
{
    if (m_running)
        return false;
    ReapParked();
    m_end = BatchEnd::None;
    m_pendingEnd = BatchEnd::None;
    m_feedback.tesuFile.clear();
    m_feedback.tesuLabelVisible = false;
    m_feedback.progressLine = ReadyText();
    m_feedback.timeLine.clear();
    Changed();

    if (parameters.x > kBatchMaxSide || parameters.y > kBatchMaxSide) {
        Refuse(batchtext::MaximumResolution());
        return false;
    }
    if (parameters.x < 1 || parameters.y < 1) {
        Refuse(batchtext::MinimumResolution());
        return false;
    }
    if (parameters.bmpType.size() < 2) {
        Refuse(batchtext::NoTypeSelected());
        return false;
    }

    m_params = parameters;
    m_params.jobs = std::clamp(m_params.jobs, 1, 256);
    if (m_params.shardCount == 0 || m_params.shardIndex == 0 || m_params.shardIndex > m_params.shardCount)
        m_params.shardIndex = m_params.shardCount = 1;
    ++m_run;
    m_stop = false;
    m_finishing = false;
    m_aborting = false;
    m_prompt = m_params.overwritePrompt;
    m_feedback.overwritePrompt = m_prompt;
    m_written = m_skipped = m_failed = m_dullSkipped = 0;
    m_outputReady = false;
    m_next = 1;
    m_nextOrdinal = 1;
    m_generated = 0;
    m_files.clear();
    m_subfolders.clear();
    m_formats = std::make_shared<const std::vector<ImageFormat>>(WritableImageFormats());

    // A new run never reuses the rasters and trees of an earlier one: a worker that outlived
    // its run may still be writing them.
    m_active.clear();
    for (auto& slot : m_slots)
        if (slot->Running())
            m_parked.push_back(std::move(slot));
    m_slots.clear();

    int pw = 0, ph = 0;
    PreviewSize(m_params.marginMode, pw, ph);
    m_preview.Create(pw, ph);
    ++m_feedback.previewVersion;

    if (m_sources.picture)
        m_sources.picture->SetQuietLoadErrors(false);

    if (m_params.createMode == 1) {
        std::string reason;
        ListTesuFiles(m_params.tesuDir, m_files, reason);
        // The list is fixed here, for the whole run. Copies that the run writes into the
        // folder it reads are never sources: a run resumed, or a shard started, after some
        // copies were written reads the sources of the whole run, no more.
        if (CopiesIntoTheFolderRead(m_params)) {
            std::erase_if(m_files, [this](const TesuFileEntry& file) {
                const auto slash = file.path.rfind('/');
                return IsCopyName(m_params, slash == std::string::npos ? file.path : file.path.substr(slash + 1));
            });
        }
        m_n = m_files.size();
        m_feedback.numberOfPictures = m_n;
        if (m_n == 0) {
            m_feedback.batchBarMax = 0;
            Changed();
            m_end = BatchEnd::Refused;
            m_host.ShowMessage({batchtext::NoTesuFiles(), batchtext::kCaptionBatch, reason});
            return false;
        }
        OrderByWriteTime(m_files);
    } else {
        m_n = m_params.count;
    }
    m_shardTotal = ShardPictureCount(m_params, m_n);

    m_feedback.pictureBarMax = static_cast<int>(m_params.x);
    m_feedback.pictureBarPos = 0;
    m_feedback.batchBarMax = m_shardTotal;
    m_feedback.batchBarPos = 0;
    m_startTick = m_tick();
    m_questionMs = 0;

    if (m_shardTotal == 0) {
        // Nothing to make: the run is done at once, and nothing is written.
        m_feedback.bitmapName.clear();
        m_end = BatchEnd::Done;
        Changed();
        return false;
    }

    const ExprContext context{m_sources.messages, m_sources.picture, m_sources.settings, m_sources.random};
    // Pictures are reported in order, and a quick picture may wait for a slow one before it:
    // with several jobs, more pictures than jobs are under way, so that a finished one waiting
    // for its turn does not keep a core idle (where no question comes after the calculation it
    // is written meanwhile and waits without its raster). One job makes one picture after the
    // other.
    const int inFlight = m_params.jobs == 1 ? 1 : m_params.jobs * 3;
    for (int i = 0; i < inFlight && static_cast<std::uint64_t>(i) < m_shardTotal; ++i)
        m_slots.push_back(std::make_unique<Slot>(m_host, m_run, static_cast<unsigned>(i), context));
    m_replay = std::make_unique<Expression>(ExprContext{nullptr, nullptr, m_sources.settings, m_sources.random});
    m_replay->m_noPictureWarned = true;

    m_running = true;
    m_feedback.locked = true;
    m_feedback.bitmapName = NameOf(NextInShard(1));
    m_feedback.progressLine = ReadyOfText(0, m_shardTotal);
    Changed();
    Pump();
    return m_running;
}

std::uint64_t BatchEngine::NextInShard(std::uint64_t k) const
{
    while (k <= m_n && !InShard(m_params, k))
        ++k;
    return k;
}

const std::string& BatchEngine::SourceOf(std::uint64_t k) const
{
    static const std::string none;
    return m_params.createMode == 1 && k >= 1 && k <= m_files.size() ? m_files[k - 1].path : none;
}

std::string BatchEngine::NameOf(std::uint64_t k) const
{
    if (k < 1 || k > m_n)
        return std::string();
    return BatchPictureFile(m_params, k, SourceOf(k));
}

bool BatchEngine::CanStartMore() const
{
    if (!m_running || m_stop || m_finishing || m_next > m_n)
        return false;
    // A picture being written holds its raster and its encoded file: it counts as one of the
    // jobs, so that memory stays at what J pictures need.
    const auto working = std::count_if(m_slots.begin(), m_slots.end(), [](const auto& s) {
        return s->state == Slot::State::Calculating || s->state == Slot::State::Saving;
    });
    return working < m_params.jobs &&
           std::any_of(m_slots.begin(), m_slots.end(), [](const auto& s) { return s->state == Slot::State::Free; });
}

void BatchEngine::Pump()
{
    while (m_running) {
        if (!m_active.empty() && m_active.front()->state == Slot::State::Saved) {
            Slot& front = *m_active.front();
            // After Abort a picture that could not be written says nothing more.
            FinishSaved(front, m_aborting);
            continue;
        }
        // A calculated picture is written at once, its raster freed, even while an earlier one
        // is still being calculated; its end is still reported in order (FinishSaved). Where
        // the questions come after the calculation, pictures are asked about in order.
        bool finished = false;
        for (Slot* slot : m_active) {
            if (slot->state == Slot::State::Calculating) {
                if (m_params.askBeforeCalculating)
                    continue;
                break;
            }
            if (slot->state == Slot::State::Calculated) {
                FinishCalculated(*slot);
                finished = true;
                break;
            }
        }
        if (finished)
            continue;
        if (CanStartMore()) {
            PrepareNext();
            continue;
        }
        const bool more = !m_stop && !m_finishing && m_next <= m_n;
        if (m_active.empty() && !more) {
            EndRun(m_pendingEnd != BatchEnd::None ? m_pendingEnd
                                                  : (m_finishing ? BatchEnd::Interrupted : BatchEnd::Done));
        }
        break;
    }
}

bool BatchEngine::AskAbout(Slot& slot, bool& write)
{
    write = true;
    if (!m_prompt)
        return true;
    std::vector<std::string> existing;
    for (const std::string* path : {&slot.picturePath, &slot.tesuPath})
        if (!path->empty() && FileExists(*path))
            existing.push_back(*path);
    if (existing.empty())
        return true;
    // The time the question stands open is the user's: the estimate leaves it out.
    const std::uint32_t asked = m_tick();
    const OverwriteAnswer answer = m_host.AskOverwrite(existing);
    m_questionMs += m_tick() - asked;
    switch (answer) {
    case OverwriteAnswer::Yes:
        return true;
    case OverwriteAnswer::YesToAll:
        m_prompt = false;
        m_feedback.overwritePrompt = false;
        Changed();
        return true;
    case OverwriteAnswer::No:
        write = false;
        return true;
    case OverwriteAnswer::Cancel:
    default:
        write = false;
        return false;
    }
}

// "No" for a picture's files: what is there stays as it is, and nothing is written beside it
// that could come from another expression. Only where picture k is the same in every run
// (a seeded run, or a folder's files) is a missing one of the two made, to complete the pair.
void BatchEngine::KeepExisting(Slot& slot)
{
    slot.pictureKept = FileExists(slot.picturePath);
    if (!m_params.reproducible) {
        slot.writePicture = false;
        slot.writeTesu = false;
        return;
    }
    slot.writePicture = !slot.pictureKept;
    slot.writeTesu = slot.writeTesu && !FileExists(slot.tesuPath);
}

bool BatchEngine::PrepareExpression(Slot& slot)
{
    Expression& expression = slot.expression;
    if (m_params.createMode == 0) {
        // Pictures of other shards are passed over, but their expressions are still drawn:
        // picture k is always made from the k-th expression since the generator was seeded.
        // With SkipDull each of them is drawn as the real draw is, dull pictures passed over
        // included, so that the random source stands where it would.
        const bool skipDull = SkipsDull();
        while (m_generated + 1 < slot.k) {
            if (skipDull) {
                GenerateSkippingDull(*m_replay, std::string(), true, DullProbeInput());
            } else {
                m_replay->ResetPool();
                m_replay->Generate();
            }
            ++m_generated;
        }
        expression.m_noPictureWarned = m_warnedNoPicture ? 1 : 0;
        if (skipDull) {
            const RandomDraw draw = GenerateSkippingDull(expression, slot.tesuPath, true, DullProbeInput());
            ++m_generated;
            if (expression.m_noPictureWarned)
                m_warnedNoPicture = true;
            m_dullSkipped += static_cast<std::uint64_t>(draw.skipped);
            if (!draw.made) {
                StopWithError({batchtext::CannotCreateRandom(), batchtext::kCaptionBatch, draw.error}, slot.k);
                return false;
            }
            slot.tesuText = draw.text;
            return true;
        }
        ExprNode* root = expression.ResetPool();
        const bool made = root != nullptr && expression.Generate() != 0 && expression.GetRoot() != nullptr;
        ++m_generated;
        if (expression.m_noPictureWarned)
            m_warnedNoPicture = true;
        if (!made) {
            StopWithError({batchtext::CannotCreateRandom(), batchtext::kCaptionBatch, {}}, slot.k);
            return false;
        }
        // The picture is made from the expression as its ".tesu" file holds it, parameters
        // rounded to six decimals, so that rendering that file again gives the same picture.
        std::string error;
        if (!SettleToStoredForm(expression, slot.tesuPath, slot.tesuText, error)) {
            StopWithError({batchtext::CannotCreateRandom(), batchtext::kCaptionBatch, error}, slot.k);
            return false;
        }
        return true;
    }

    m_feedback.tesuLabelVisible = true;
    m_feedback.tesuFile = slot.sourcePath;
    Changed();
    std::string bytes, error;
    if (!ReadWholeFile(slot.sourcePath, bytes, error)) {
        if (ExprNode* root = expression.ResetPool())
            root->kind = -1;
        StopWithError({batchtext::CannotOpenForReading(slot.sourcePath), batchtext::kCaptionBatch, error}, slot.k);
        return false;
    }
    TextArchiveReader reader(bytes, slot.sourcePath);
    if (!expression.Read(reader, expression.ResetPool())) {
        if (ExprNode* root = expression.GetRoot())
            root->kind = -1;
        StopWithError({batchtext::ErrorLoading(slot.sourcePath), batchtext::kCaptionBatch,
                       expression.LastReadFailure().reason},
                      slot.k);
        return false;
    }
    if (m_params.stopOnMissingPicture && expression.m_usesPicture && !expression.m_pictureFile.empty() &&
        m_sources.picture && m_sources.picture->FileName() != expression.m_pictureFile) {
        StopWithError({batchtext::ErrorLoading(slot.sourcePath), batchtext::kCaptionBatch,
                       "the picture it names, \"" + expression.m_pictureFile + "\", cannot be loaded"},
                      slot.k);
        return false;
    }
    if (!slot.tesuPath.empty()) {
        // The copy is the expression as read, written anew by the writer; the picture is made
        // from the copy's text (parameters of six decimals), so that the copy renders to it.
        if (!SettleToStoredForm(expression, slot.tesuPath, slot.tesuText, error)) {
            StopWithError({batchtext::ErrorLoading(slot.sourcePath), batchtext::kCaptionBatch, error}, slot.k);
            return false;
        }
    }
    return true;
}

bool BatchEngine::SkipsDull() const
{
    return m_sources.settings && m_sources.settings->SkipDull;
}

// Dull pictures are judged with the input picture when one is loaded from a file (it stays for
// the whole run), else with none, the same for every draw.
const Raster* BatchEngine::DullProbeInput() const
{
    const InputPicture* picture = m_sources.picture;
    return picture && !picture->FileName().empty() && picture->HasRaster() ? &picture->Picture() : nullptr;
}

void BatchEngine::PrepareNext()
{
    const std::uint64_t k = NextInShard(m_next);
    if (k > m_n) {
        m_next = k;
        return;
    }
    m_next = k + 1;
    auto free = std::find_if(m_slots.begin(), m_slots.end(), [](const auto& s) { return s->state == Slot::State::Free; });
    Slot& slot = **free;
    slot.k = k;
    slot.ordinal = m_nextOrdinal++;
    slot.discard = false;
    slot.pictureKept = false;
    slot.saveStarted = false;
    slot.sourcePath = SourceOf(k);
    slot.picturePath = BatchPictureFile(m_params, k, slot.sourcePath);
    slot.tesuPath = BatchTesuFile(m_params, k, slot.sourcePath);
    // Named after its source in the source's own folder, the copy would be the source itself,
    // rewritten: the source stays as it is, and there is no copy.
    if (m_params.createMode == 1 && !slot.tesuPath.empty() && SameFile(slot.tesuPath, slot.sourcePath))
        slot.tesuPath.clear();
    slot.tesuText.clear();
    slot.pictureText.clear();
    slot.input.reset();
    slot.started = Clock::now();

    if (!PrepareExpression(slot))
        return;
    slot.pictureText = EmbeddedExpressionText(slot.expression);
    // The first picture is ready to be made: every check has passed.
    if (!m_outputReady) {
        if (!m_host.PrepareOutput(m_params)) {
            if (m_pendingEnd == BatchEnd::None || m_pendingEnd == BatchEnd::Interrupted)
                m_pendingEnd = BatchEnd::Failed;
            m_stop = true;
            return;
        }
        m_outputReady = true;
    }

    slot.writePicture = true;
    slot.writeTesu = !slot.tesuPath.empty();
    slot.calculate = true;
    if (m_params.askBeforeCalculating) {
        bool write = true;
        if (!AskAbout(slot, write)) {
            m_pendingEnd = BatchEnd::Cancelled;
            m_stop = true;
            return;
        }
        if (!write) {
            KeepExisting(slot);
            slot.calculate = slot.writePicture;
        }
    }

    m_active.push_back(&slot);
    if (!slot.calculate) {
        slot.state = Slot::State::Calculated;
        return;
    }
    StartCalculation(slot);
}

void BatchEngine::StartCalculation(Slot& slot)
{
    const int x = static_cast<int>(m_params.x), y = static_cast<int>(m_params.y);
    if (!slot.raster.Create(x, y)) {
        slot.state = Slot::State::Calculated;
        ++m_failed;
        StopWithError({batchtext::CannotCalculate(slot.picturePath), batchtext::kCaptionBatch,
                       "there is not enough memory"},
                      slot.k);
        return;
    }
    Expression& expression = slot.expression;
    slot.input.reset();
    if (expression.m_usesPicture && m_sources.picture) {
        if (!m_sources.picture->HasRaster())
            m_sources.picture->MakeBlankPicture();
        slot.input = m_sources.picture->SharedPicture();
    }
    slot.calc.m_root = expression.GetRoot();
    slot.calc.m_target = &slot.raster;
    slot.calc.m_input = slot.input.get();
    slot.calc.m_antialias = m_params.antialias;
    slot.calc.m_threads = m_params.threadsPerJob;
    // The bar starts again with the picture it follows.
    if (std::none_of(m_active.begin(), m_active.end(),
                     [](const Slot* s) { return s->state == Slot::State::Calculating; })) {
        m_feedback.pictureBarPos = 0;
        Changed();
    }
    slot.state = Slot::State::Calculating;
    slot.started = Clock::now();
    if (!slot.calc.Start(slot.calcSink)) {
        slot.state = Slot::State::Calculated;
        ++m_failed;
        StopWithError({batchtext::CannotCalculate(slot.picturePath), batchtext::kCaptionBatch,
                       "no worker thread could be started"},
                      slot.k);
        return;
    }
    if (m_params.pauseAfterStartMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(m_params.pauseAfterStartMs));
}

void BatchEngine::HandleReport(const BatchReport& report)
{
    if (report.run != m_run || !m_running) {
        ReapParked();
        return;
    }
    auto it = std::find_if(m_slots.begin(), m_slots.end(), [&](const auto& s) { return s->id == report.slot; });
    if (it == m_slots.end())
        return;
    Slot& slot = **it;
    if (report.source == BatchReport::Source::Calculation) {
        if (slot.state != Slot::State::Calculating)
            return;
        // The picture bar follows the first picture still being calculated. A picture that is
        // done fills it, until the next one starts: quick pictures would otherwise be over,
        // and the bar back at 0, before it was ever drawn.
        const auto first = std::find_if(m_active.begin(), m_active.end(),
                                        [](const Slot* s) { return s->state == Slot::State::Calculating; });
        const bool shown = first != m_active.end() && *first == &slot;
        if (report.value >= 0 && shown) {
            m_feedback.pictureBarPos = report.value == 0 ? m_feedback.pictureBarMax : static_cast<int>(report.value);
            Changed();
        }
        if (report.value > 0)
            return;
        slot.calc.Join();
        slot.state = Slot::State::Calculated;
        if (report.value < 0 || slot.calc.Outcome() == CalcOutcome::Aborted)
            slot.discard = true;
    } else if (report.source == BatchReport::Source::Save) {
        if (slot.state != Slot::State::Saving)
            return;
        slot.save.Join();
        slot.state = Slot::State::Saved;
    } else {
        return;
    }
    Pump();
}

void BatchEngine::DrawPreview(const Raster& picture)
{
    // Plain pixel dropping and repeating, no smoothing.
    const int pw = m_preview.Width(), ph = m_preview.Height();
    const int w = picture.Width(), h = picture.Height();
    if (picture.IsNull() || m_preview.IsNull())
        return;
    for (int y = 0; y < ph; ++y) {
        const int sy = static_cast<int>(static_cast<std::int64_t>(y) * h / ph);
        for (int x = 0; x < pw; ++x)
            m_preview.Pixel(x, y) = picture.Pixel(static_cast<int>(static_cast<std::int64_t>(x) * w / pw), sy);
    }
    ++m_feedback.previewVersion;
}

void BatchEngine::FinishCalculated(Slot& slot)
{
    if (slot.discard) {
        Release(slot);
        return;
    }
    if (slot.calculate) {
        if (slot.calc.Outcome() == CalcOutcome::Failed) {
            ++m_failed;
            const std::string reason = slot.calc.FailureText();
            Release(slot);
            StopWithError({batchtext::CannotCalculate(slot.picturePath), batchtext::kCaptionBatch, reason}, slot.k);
            return;
        }
        unsigned a = 0, b = 0;
        if (MarginRatio(m_params.marginMode, a, b) && AddAspectMargins(slot.raster, a, b) == 0) {
            ++m_failed;
            Release(slot);
            StopWithError({batchtext::CannotSaveBitmap(slot.picturePath), batchtext::kCaptionBatch,
                           "there is not enough memory"},
                          slot.k);
            return;
        }
        DrawPreview(slot.raster);
    }
    // The progress line counts the picture once its files are written (FinishSaved), not
    // while the overwrite question about it may still be open.
    Changed();

    if (slot.calculate && !m_params.askBeforeCalculating) {
        bool write = true;
        if (!AskAbout(slot, write)) {
            // Cancel: neither file of the picture is written, and the run stops.
            Release(slot);
            m_pendingEnd = BatchEnd::Cancelled;
            DiscardFrom(slot.k);
            return;
        }
        if (!write)
            KeepExisting(slot);
    }

    if (!slot.writePicture && !slot.writeTesu) {
        slot.state = Slot::State::Saved;
        return;
    }
    BatchMessage failure;
    if (!MakeSubfolders(slot, failure)) {
        ++m_failed;
        Release(slot);
        StopWithError(failure, slot.k);
        return;
    }
    BatchSaveJob& save = slot.save;
    save.m_raster = &slot.raster;
    slot.formats = m_formats;
    save.m_formats = slot.formats.get();
    save.m_picture = slot.picturePath;
    save.m_pictureText = slot.pictureText;
    save.m_writePicture = slot.writePicture;
    save.m_tesu = slot.tesuPath;
    save.m_tesuText = slot.tesuText;
    save.m_writeTesu = slot.writeTesu;
    slot.saveStarted = true;
    slot.state = Slot::State::Saving;
    if (!save.Start(slot.saveSink)) {
        slot.saveStarted = false;
        ++m_failed;
        Release(slot);
        StopWithError({batchtext::CannotSaveBitmap(slot.picturePath), batchtext::kCaptionBatch,
                       "no worker thread could be started"},
                      slot.k);
    }
}

// The subfolders that the picture's files are about to be written into, made when missing;
// the folders around them were made with the run's output.
bool BatchEngine::MakeSubfolders(const Slot& slot, BatchMessage& failure)
{
    if (m_params.perFolder == 0)
        return true;
    const std::pair<const std::string*, bool> files[] = {{&slot.picturePath, slot.writePicture},
                                                         {&slot.tesuPath, slot.writeTesu}};
    for (const auto& [path, written] : files) {
        if (!written || path->empty())
            continue;
        const std::string folder = FolderOf(*path);
        if (m_subfolders.count(folder))
            continue;
        if (!m_host.MakeSubfolder(folder, failure))
            return false;
        m_subfolders.insert(folder);
    }
    return true;
}

void BatchEngine::FinishSaved(Slot& slot, bool quiet)
{
    BatchPictureRecord record;
    record.number = slot.k;
    record.ordinal = slot.ordinal;
    record.picturePath = slot.picturePath;
    record.tesuPath = slot.tesuPath;
    record.sourcePath = slot.sourcePath;
    record.calculated = slot.calculate;
    record.pictureKept = slot.pictureKept;
    if (slot.saveStarted) {
        record.pictureWritten = slot.save.m_pictureWritten;
        record.tesuWritten = slot.save.m_tesuWritten;
    }
    if (record.pictureWritten) {
        record.width = slot.raster.Width();
        record.height = slot.raster.Height();
    }
    record.seconds = std::chrono::duration<double>(Clock::now() - slot.started).count();
    const BatchSaveJob::Failure failure = slot.saveStarted ? slot.save.m_failure : BatchSaveJob::Failure::None;
    const std::string reason = slot.save.m_reason;
    const std::uint64_t k = slot.k;
    Release(slot);

    if (failure == BatchSaveJob::Failure::Picture)
        ++m_failed;
    else if (record.pictureWritten)
        ++m_written;
    else
        ++m_skipped;
    if (failure != BatchSaveJob::Failure::Picture) {
        m_feedback.progressLine = ReadyOfText(record.ordinal, m_shardTotal);
        const std::uint32_t elapsed = m_tick() - m_startTick - m_questionMs;
        m_feedback.timeLine = TimeEstimateText(m_shardTotal, record.ordinal, elapsed, m_tick() - m_startTick);
    }
    m_host.PictureFinished(record);
    if (quiet)
        return;

    if (failure == BatchSaveJob::Failure::Picture) {
        StopWithError({batchtext::CannotSaveBitmap(record.picturePath), batchtext::kCaptionBatch, reason}, k);
        return;
    }
    if (failure == BatchSaveJob::Failure::Tesu) {
        StopWithError({batchtext::CannotOpenForWriting(record.tesuPath), batchtext::kCaptionBatch, reason}, k + 1);
        return;
    }
    m_feedback.batchBarPos = record.ordinal;
    const std::uint64_t next = NextInShard(k + 1);
    m_feedback.bitmapName = (m_stop || m_finishing) ? std::string() : NameOf(next);
    Changed();
}

void BatchEngine::Release(Slot& slot)
{
    slot.state = Slot::State::Free;
    slot.input.reset();
    // The picture is written (or given up): its raster goes at once, so that a run holds the
    // rasters of the pictures under way and no more, however many slots it has. Its workers
    // have ended: nothing writes the raster any longer.
    slot.raster.Release();
    std::erase(m_active, &slot);
}

void BatchEngine::DiscardFrom(std::uint64_t fromPicture)
{
    m_stop = true;
    for (Slot* slot : m_active) {
        if (slot->k < fromPicture)
            continue;
        if (slot->state == Slot::State::Calculating) {
            slot->calc.SetAbort(true);
            slot->discard = true;
        } else if (slot->state == Slot::State::Calculated) {
            slot->discard = true;
        }
        // A picture already being written is finished and reported.
    }
}

void BatchEngine::StopWithError(const BatchMessage& message, std::uint64_t fromPicture)
{
    if (m_pendingEnd == BatchEnd::None || m_pendingEnd == BatchEnd::Interrupted)
        m_pendingEnd = BatchEnd::Failed;
    DiscardFrom(fromPicture);
    m_host.ShowMessage(message);
}

void BatchEngine::FinishAfterCurrent()
{
    if (!m_running)
        return;
    m_finishing = true;
    Pump();
}

void BatchEngine::Abort()
{
    if (!m_running || m_aborting)
        return;
    m_aborting = true;
    m_pendingEnd = BatchEnd::Aborted;
    m_stop = true;
    for (Slot* slot : m_active) {
        slot->calc.SetAbort(true);
        // A save that has begun finishes: its files are written whole or not at all, and the
        // picture is still reported, in order.
        if (slot->state != Slot::State::Saving)
            slot->save.SetAbort(true);
        if (slot->state == Slot::State::Calculating || slot->state == Slot::State::Calculated)
            slot->discard = true;
    }
    // The run ends once the workers have reported their ends; nothing waits for them here.
    Pump();
}

void BatchEngine::EndRun(BatchEnd end)
{
    m_running = false;
    m_end = end;
    m_stop = true;
    // Slots whose workers still run keep their rasters and trees until the workers end.
    for (auto& slot : m_slots)
        if (slot->Running())
            m_parked.push_back(std::move(slot));
    std::erase(m_slots, nullptr);
    if (m_sources.picture)
        m_sources.picture->SetQuietLoadErrors(false);
    m_feedback.tesuFile.clear();
    m_feedback.tesuLabelVisible = false;
    m_feedback.locked = false;
    m_feedback.pictureBarPos = 0;
    m_feedback.batchBarPos = 0;
    if (end == BatchEnd::Done)
        m_feedback.bitmapName.clear();
    // A run that did not get to its end says how it ended where a done one gives its time,
    // instead of "done" or the seconds that would have remained.
    const std::uint32_t total = m_tick() - m_startTick;
    switch (end) {
    case BatchEnd::Failed: m_feedback.timeLine = EndedText("failed", total); break;
    case BatchEnd::Cancelled: m_feedback.timeLine = EndedText("cancelled", total); break;
    case BatchEnd::Aborted: m_feedback.timeLine = EndedText("aborted", total); break;
    case BatchEnd::Interrupted: m_feedback.timeLine = EndedText("stopped", total); break;
    default: break;
    }
    Changed();
    m_host.RunEnded(end);
}
