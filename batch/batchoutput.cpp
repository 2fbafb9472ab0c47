// The folders and the manifest of a batch run.
#include "batchoutput.h"

#include "aspectmargins.h"
#include "batchengine.h"

#include <unistd.h>

// Sets up a batch run's folders and manifest, passes its pictures on to the manifest, and undoes
// the setup when nothing came of it. Prepare must come first: it fills m_madeFolders and opens the
// manifest; MakeSubfolder and Record serve the run, and Finish ends it. m_open gates both
// recording and the tracking of new subfolders, while m_failed stops recording after the first
// failed line. TakeBack is the undo shared by a failed Prepare and by a run that wrote no line.
bool BatchOutput::Prepare(const BatchParameters& p, const std::string& seed, BatchMessage& failure)
{
    m_madeFolders.clear();
    m_open = false;
    m_failed = false;
    m_manifest = std::make_unique<BatchManifest>();
    std::string folder, reason;
    if (!MakeBatchFolders(p, m_madeFolders, folder, reason)) {
        TakeBack();
        failure = {batchtext::CannotMakeFolder(folder), batchtext::kCaptionBatch, reason};
        return false;
    }
    m_pictureFolder = BatchPictureFolder(p);
    const std::string path = JoinPath(m_pictureFolder, BatchManifest::FileNameFor(p.shardIndex, p.shardCount));
    // A run resumed, or a shard started, with other subfolders than the pictures already
    // listed would make every picture again, elsewhere.
    std::string other;
    std::uint32_t theirs = 0;
    // Checked before Open, which would create the file: TakeBack removes folders only, and a new
    // manifest left inside would keep its folder from going.
    if (BatchManifest::FindOtherPlacement(m_pictureFolder, p.perFolder, other, theirs)) {
        TakeBack();
        const std::string n = std::to_string(theirs);
        const std::string placed = theirs > 0 ? "in subfolders of " + n + " (--per-folder " + n + ")"
                                              : std::string("without subfolders (no --per-folder)");
        reason = "\"" + other + "\" lists pictures " + placed +
                 "; go on with that run as it was made, or move the manifest aside";
        failure = {batchtext::CannotWriteManifest(path), batchtext::kCaptionBatch, reason};
        return false;
    }
    m_manifest->SetRun(seed, std::to_string(p.x) + "x" + std::to_string(p.y), p.antialias,
                      MarginModeName(p.marginMode), p.reproducible);
    if (!m_manifest->Open(path, p.perFolder, reason)) {
        TakeBack();
        failure = {batchtext::CannotWriteManifest(path), batchtext::kCaptionBatch, reason};
        return false;
    }
    m_open = true;
    return true;
}

bool BatchOutput::Record(const BatchPictureRecord& record, BatchMessage& failure)
{
    std::string reason;
    // A closed or already failed manifest counts as success here, so the caller gets false, and a
    // message, at most once.
    if (!m_open || m_failed || m_manifest->Record(record, reason))
        return true;
    // Said once a run; the pictures matter more than their list.
    m_failed = true;
    failure = {batchtext::CannotWriteManifest(m_manifest->Path()), batchtext::kCaptionBatch, reason};
    return false;
}

bool BatchOutput::MakeSubfolder(const std::string& folder, BatchMessage& failure)
{
    bool made = false;
    std::string reason;
    if (!MakeBatchSubfolder(folder, made, reason)) {
        failure = {batchtext::CannotMakeFolder(folder), batchtext::kCaptionBatch, reason};
        return false;
    }
    // Only a folder this call made is tracked, and it is added after its parents, so the reverse
    // walk in TakeBack reaches it before them.
    if (made && m_open)
        m_madeFolders.push_back(folder);
    return true;
}

void BatchOutput::Finish()
{
    // The manifest has to go first, because rmdir fails on a folder that still holds it.
    if (m_open && m_manifest->LinesWritten() == 0) {
        m_manifest->RemoveIfUnused();
        TakeBack();
    }
    m_open = false;
}

void BatchOutput::TakeBack()
{
    // Innermost first; a folder that holds anything stays, and so do those around it.
    for (auto it = m_madeFolders.rbegin(); it != m_madeFolders.rend(); ++it)
        ::rmdir(it->c_str());
    m_madeFolders.clear();
}
