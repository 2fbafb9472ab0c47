// The manifest of a batch run: one tab-separated line per picture written, appended beside the pictures.
#pragma once

#include <string>

struct BatchPictureRecord;

class BatchManifest {
public:
    static constexpr const char* kFileName = "tesu-manifest.tsv";
    static constexpr const char* kHeader = "number\tpicture\ttesu\tseed\tsize\tantialias\tmargins\tseconds\n";

    BatchManifest() = default;
    ~BatchManifest();
    BatchManifest(const BatchManifest&) = delete;
    BatchManifest& operator=(const BatchManifest&) = delete;

    // Opens the manifest for appending; a new one is made complete with its header line, so
    // that processes starting at once (the shards of one run) agree on one header. False with
    // a reason when it can be neither made nor opened.
    bool Open(const std::string& path, std::string& error);

    // The columns of a run that do not change from picture to picture.
    void SetRun(std::string seed, std::string size, bool antialias, std::string margins);

    // Appends the picture's line with one write, so that lines of processes writing at once do
    // not mix. False with a reason when it could not be written.
    bool Append(const BatchPictureRecord& record, std::string& error);

    const std::string& Path() const { return m_path; }

private:
    int m_fd = -1;
    std::string m_path;
    std::string m_seed;
    std::string m_size;
    bool m_antialias = false;
    std::string m_margins;
};
