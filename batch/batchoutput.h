// What a batch run writes beside its pictures: the folders it makes and its manifest.
#pragma once

#include "batchmanifest.h"

#include <memory>
#include <string>
#include <vector>

struct BatchMessage;
struct BatchParameters;
struct BatchPictureRecord;

class BatchOutput {
public:
    BatchOutput() = default;
    BatchOutput(const BatchOutput&) = delete;
    BatchOutput& operator=(const BatchOutput&) = delete;

    // Makes the run's missing folders and opens its manifest (of the whole run or of its
    // shard) in the folder of its pictures; `seed` is the manifest's seed column, empty when
    // the user gave none. False with the message when either cannot be made, or when a
    // manifest of the folder lists pictures placed otherwise (with or without subfolders, or
    // with another number in each); what was made goes again.
    bool Prepare(const BatchParameters& p, const std::string& seed, BatchMessage& failure);
    // Makes a subfolder of the run's pictures when it is missing; one this makes is taken
    // back with the others. False with the message when it cannot be made.
    bool MakeSubfolder(const std::string& folder, BatchMessage& failure);
    // Records a finished picture in the manifest. False with the message the first time a
    // line cannot be written; the run goes on, and nothing more is recorded.
    bool Record(const BatchPictureRecord& record, BatchMessage& failure);
    // The run has ended. One that recorded no picture takes back what it made: the manifest
    // (while it holds its header alone) and the folders (while they are empty).
    void Finish();

    bool IsOpen() const { return m_open; }
    bool Failed() const { return m_failed; }
    const BatchManifest& Manifest() const { return *m_manifest; }
    const std::string& PictureFolder() const { return m_pictureFolder; }

private:
    void TakeBack();

    std::unique_ptr<BatchManifest> m_manifest = std::make_unique<BatchManifest>();
    std::vector<std::string> m_madeFolders;   // outermost first, the subfolders last
    std::string m_pictureFolder;
    bool m_open = false;
    bool m_failed = false;
};
