// The manifest of a batch run: one tab-separated line per picture, appended beside the pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

struct BatchPictureRecord;

// What a line of a manifest says of its picture, as far as a later run needs it.
struct BatchManifestLine {
    std::string picture;   // the picture file, as the line names it
    std::string maths;     // the maths library fingerprint it was made under; empty when not known
};

class BatchManifest {
public:
    static constexpr const char* kFileName = "tesu-manifest.tsv";
    static constexpr const char* kHeader =
        "number\tpicture\ttesu\tseed\tsize\tantialias\tmargins\tseconds\tmaths\n";
    // The header of a run that puts its pictures into numbered subfolders: one more column,
    // the number of pictures in each (BatchParameters::perFolder). A run without subfolders
    // writes the columns above alone, as it always did.
    static constexpr const char* kSubfolderHeader =
        "number\tpicture\ttesu\tseed\tsize\tantialias\tmargins\tseconds\tmaths\tper-folder\n";
    static const char* HeaderFor(std::uint32_t perFolder) { return perFolder > 0 ? kSubfolderHeader : kHeader; }

    // The manifest of a whole run, or of shard I of N (tesu-manifest-3-of-8.tsv): shards on
    // several machines each append to a file of their own, since appends to one file through a
    // shared file system are not atomic.
    static std::string FileNameFor(std::uint32_t shardIndex, std::uint32_t shardCount);
    // Whether a file name is that of a manifest, of a whole run or of a shard.
    static bool IsManifestName(const std::string& name);
    // The lines of every manifest in the folder (header lines left out), in no fixed order.
    static std::vector<BatchManifestLine> ReadFolder(const std::string& folder);
    // The same, one line at a time: the files are read in small pieces, so that memory stays
    // small however many lines they hold.
    static void ForEachLine(const std::string& folder, const std::function<void(const BatchManifestLine&)>& take);
    // Whether a manifest of the folder lists pictures placed otherwise than with `perFolder`
    // pictures in each subfolder (0: none): a run that went on from it would put its pictures
    // elsewhere than those already made. False when none does; otherwise true with the
    // manifest's file name and its number (0: no subfolders). Only the start of each file is
    // read: its header and first line.
    static bool FindOtherPlacement(const std::string& folder, std::uint32_t perFolder, std::string& name,
                                   std::uint32_t& theirs);

    BatchManifest() = default;
    ~BatchManifest();
    BatchManifest(const BatchManifest&) = delete;
    BatchManifest& operator=(const BatchManifest&) = delete;

    // Opens the manifest for appending; a new one is made complete with its header line, so
    // that processes starting at once agree on one header. False with a reason when it can be
    // neither made nor opened, or when it has other columns than these (an older tesu-cli's):
    // lines of two layouts under one header could not be read.
    bool Open(const std::string& path, std::string& error) { return Open(path, 0, error); }
    // The same for a run with `perFolder` pictures in each subfolder (0: none), whose lines
    // say so in a column of their own.
    bool Open(const std::string& path, std::uint32_t perFolder, std::string& error);

    // The columns of a run that do not change from picture to picture. `reproducible`: the
    // run makes picture k the same whatever run makes it (a seeded run, a folder's files), so
    // that a picture found in place is this run's picture, seed and all.
    void SetRun(std::string seed, std::string size, bool antialias, std::string margins, bool reproducible);

    // The line of a finished picture: one for a picture written, and one for a picture found in
    // place that no manifest of the folder names (a run stopped between writing a picture and
    // its line); its seconds and maths library are not known and are left empty, and so are
    // the seed, size, antialias and margins unless the run is reproducible. Nothing for
    // a picture neither written nor there. Each line is written with one write, so that lines
    // of processes writing at once do not mix. False with a reason when it could not be written.
    bool Record(const BatchPictureRecord& record, std::string& error);

    const std::string& Path() const { return m_path; }
    // Whether Open made the file, and the lines this object has appended to it.
    bool Created() const { return m_created; }
    std::uint64_t LinesWritten() const { return m_lines; }
    // Closes and removes the manifest when Open made it and it holds its header alone; true
    // when it went.
    bool RemoveIfUnused();
    // The manifests' lines of the folder made under another maths library than this machine's:
    // how many of each other fingerprint. Read anew from the files.
    std::map<std::string, std::uint64_t> OtherFingerprints() const;
    // The picture names held to tell a picture found in place from one a manifest names: none
    // until the run finds a picture in place, then those of the folder's manifests.
    std::size_t NamesHeld() const { return m_named.size(); }

private:
    bool Append(const BatchPictureRecord& record, bool written, std::string& error);

    int m_fd = -1;
    std::string m_path;
    std::string m_folder;
    std::string m_seed;
    std::string m_size;
    bool m_antialias = false;
    std::string m_margins;
    bool m_reproducible = false;
    std::uint32_t m_perFolder = 0;
    std::string m_header = kHeader;
    bool m_created = false;
    std::uint64_t m_lines = 0;
    // The file names of the pictures that some manifest of the folder names, read once needed.
    std::set<std::string> m_named;
    bool m_namedRead = false;
};
