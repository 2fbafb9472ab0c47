// The writing of one finished batch picture and its ".tesu" file, on a worker thread.
#pragma once

#include "imageformats.h"
#include "raster.h"
#include "threadjob.h"

#include <string>
#include <vector>

// Encodes and writes the picture, then the ".tesu" text. Both files are written by the
// atomic writer, so each is either complete or not there (a former file stays as it was).
// The ".tesu" file is written only once the picture is: a picture that could not be saved
// loses its ".tesu" file too. An abort before the work begins writes nothing; once the picture
// is written the ".tesu" file follows, so that the two always go together.
class BatchSaveJob final : public ThreadJob {
public:
    enum class Failure { None, Picture, Tesu };

    // Inputs, set before Start and left alone while the job runs.
    const Raster* m_raster = nullptr;
    const std::vector<ImageFormat>* m_formats = nullptr;
    std::string m_picture;
    std::string m_pictureText;   // the expression's text that the picture carries
    bool m_writePicture = false;
    std::string m_tesu;
    std::string m_tesuText;
    bool m_writeTesu = false;

    int Run() override;

    // Results, read once the worker has ended.
    bool m_pictureWritten = false;
    bool m_tesuWritten = false;
    Failure m_failure = Failure::None;
    std::string m_reason;

protected:
    JobWorker& Worker() override { return m_worker; }

private:
    JobWorker m_worker{*this};
};
