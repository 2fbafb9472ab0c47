// The rules of a batch run that need no running job: parameters, names and numbers, preview sizes, the time estimate, the file list and the messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a batch run makes. The first group mirrors the batch dialog's fields; the second is what
// the command line adds (the dialog leaves it at its defaults).
struct BatchParameters {
    std::string tesuDir;                 // mode 0: where ".tesu" files go; mode 1: where they are read
    std::string bmpDir;                  // where pictures (and ".tesu" copies) go
    std::string bmpType = "*.bmp";       // one pattern of the type list; empty: none selected
    std::string prefix = "TesuPic";
    std::int64_t x = 100;                // picture size before margins
    std::int64_t y = 100;
    bool antialias = false;
    int marginMode = 0;                  // 0 normal, 1 portrait 2:3, 2 portrait 3:4, 3 landscape 3:2, 4 landscape 4:3
    std::uint32_t offset = 0;            // added to the picture number in names
    std::uint32_t count = 1;             // N in mode 0; mode 1 counts the files found
    int createMode = 0;                  // 0 new random expressions, 1 the ".tesu" files of the Tesu directory
    bool saveCopy = false;
    bool sameName = false;               // mode 1 only
    bool overwritePrompt = true;         // ask before an existing file is replaced

    // Pictures calculated at once, and the worker threads of each calculation (0: every core).
    int jobs = 1;
    int threadsPerJob = 0;
    // Make only the pictures k with (k - 1) mod shardCount = shardIndex - 1; the others are
    // passed over, the generator still drawing their expressions so that every picture is the
    // one a whole run makes.
    std::uint32_t shardIndex = 1;
    std::uint32_t shardCount = 1;
    // Ask the overwrite questions of a picture before it is calculated rather than after, so
    // that a picture that is left as it is costs nothing.
    bool askBeforeCalculating = false;
    // The expression of picture k is the same in every run with these parameters (a seeded
    // generator, or mode 1). Only then does a picture left in place get its missing ".tesu"
    // file: otherwise that file would hold another expression than the picture.
    bool reproducible = false;
    // The pause of the engine's thread after it starts a calculation, in milliseconds.
    int pauseAfterStartMs = 10;
    // Mode 1: a file that names a picture that cannot be loaded stops the run, as a tree that
    // cannot be calculated does, rather than being drawn with another picture or a black one.
    // The dialog asks about a failed picture instead.
    bool stopOnMissingPicture = false;
    // 0: every file goes straight into its folder. N: the files of pictures 1 to N go into
    // the subfolder "00000" of the folder they would go to, those of N + 1 to 2N into "00001",
    // and so on, so that no folder of a huge run holds more than N pictures. Only the folder
    // changes; the files are the same.
    std::uint32_t perFolder = 0;
};

inline constexpr int kBatchMaxSide = 4096;

// The number text of picture k: k + offset in decimal, at least six digits ("000001").
std::string BatchNumberText(std::uint64_t k, std::uint32_t offset);

// The extension that names get: the type pattern without its first character ("*.bmp": ".bmp").
std::string BatchExtension(const std::string& bmpType);

// Directory and name joined with one separator.
std::string JoinPath(const std::string& directory, const std::string& name);

// The name of the subfolder that holds picture k's files when there are N in each: (k - 1) / N
// in decimal, at least five digits ("00000"), so that the folders sort in the order of their
// pictures. It depends on k alone, so that every shard and every resumed run agree.
std::string BatchSubfolderName(std::uint64_t k, std::uint32_t perFolder);

// The picture file of picture k; `source` is the ".tesu" file it is made from in mode 1.
std::string BatchPictureFile(const BatchParameters& p, std::uint64_t k, const std::string& source);
// The ".tesu" file written for picture k; empty when none is written (mode 1 without save copy).
std::string BatchTesuFile(const BatchParameters& p, std::uint64_t k, const std::string& source);

// Whether anything of the run goes into the bitmap directory: not when files are named after
// their sources and beside them, without copies.
bool UsesBitmapFolder(const BatchParameters& p);
// The folder that holds a run's pictures, and its manifest: the Tesu directory when files
// are named after their sources, the bitmap directory otherwise.
std::string BatchPictureFolder(const BatchParameters& p);
// Makes the folders a run writes into when they are missing: the bitmap directory (unless
// nothing goes there) and, for new random expressions written apart, the Tesu directory.
// `made` gets each folder it made, outermost first. False with the folder and the reason when
// one cannot be made.
bool MakeBatchFolders(const BatchParameters& p, std::vector<std::string>& made, std::string& folder,
                      std::string& reason);

// Makes one subfolder that picture files go into, its parent being there. True when it is
// there (`made`: this call made it); false with the reason when it cannot be made, such as a
// file of that name standing in its place.
bool MakeBatchSubfolder(const std::string& folder, bool& made, std::string& reason);

// Whether two paths name one folder (or one file), through links and ".." alike.
bool SameFolder(const std::string& a, const std::string& b);
bool SameFile(const std::string& a, const std::string& b);
// Files mode: whether the copies of the ".tesu" files go into the folder the run reads, named
// by prefix and number.
bool CopiesIntoTheFolderRead(const BatchParameters& p);
// Whether a file name is one the run gives its copies: the prefix, a number text of k + offset
// for some k of 1 or more, and ".tesu".
bool IsCopyName(const BatchParameters& p, const std::string& name);

// Whether picture k belongs to the shard of the parameters.
bool InShard(const BatchParameters& p, std::uint64_t k);
// How many of pictures 1 to n belong to the shard.
std::uint64_t ShardPictureCount(const BatchParameters& p, std::uint64_t n);

// The width and height of the preview, and the margin ratio (false for mode 0), by margin mode.
void PreviewSize(int marginMode, int& width, int& height);

// The time line after picture k of n, `elapsedMs` after the start; `totalMs` is a fresh
// reading for the total time, used when less than a second remains.
std::string TimeEstimateText(std::uint64_t n, std::uint64_t k, std::uint32_t elapsedMs, std::uint32_t totalMs);

// The time line of a run that ended before its last picture: "failed after %d minutes %d
// seconds", with `how` in place of "failed".
std::string EndedText(const char* how, std::uint32_t totalMs);

// The progress lines.
std::string ReadyText();                                              // "0 pictures ready"
std::string ReadyOfText(std::uint64_t done, std::uint64_t n);         // "1 picture of 10 ready (10%)", "2 pictures of..."

// One ".tesu" file of the Tesu directory, with its last-write time in whole seconds.
struct TesuFileEntry {
    std::string path;
    std::int64_t writeTime = 0;
};

// The ".tesu" files of a folder (names ending in ".tesu" in any letter case, folders left
// out) in the order the listing gives them. False with a reason when the folder cannot be read.
bool ListTesuFiles(const std::string& directory, std::vector<TesuFileEntry>& files, std::string& reason);
// Orders by last-write time, oldest first; files of the same second keep their order.
void OrderByWriteTime(std::vector<TesuFileEntry>& files);

// The messages of a run and their captions.
namespace batchtext {
inline constexpr const char* kCaptionApp = "Tesu";
inline constexpr const char* kCaptionBatch = "TESU";
std::string MaximumResolution();                          // "Maximum resolution for x and y is 4096"
std::string MinimumResolution();                          // "Minimum resolution for x and y is 1"
std::string NoTypeSelected();
std::string CannotCreateRandom();                         // "Can not create random expression"
std::string NoTesuFiles();                                // "No Tesu files in directory"
std::string ErrorLoading(const std::string& path);        // "Error loading file "%s""
std::string CannotOpenForReading(const std::string& path);
std::string CannotSaveBitmap(const std::string& path);    // "Can not save bitmap "%s""
std::string CannotOpenForWriting(const std::string& path);   // "Can not open tesu file "%s" for writing"
std::string CannotCalculate(const std::string& path);
std::string CannotMakeFolder(const std::string& path);       // "Can not make the folder "%s""
std::string CannotWriteManifest(const std::string& path);    // "Can not write the manifest "%s
std::string SkippedDull(std::uint64_t count);                // "Skipped 3 dull pictures"
} // namespace batchtext
