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
    const Raster* m_pRaster = nullptr;
    const std::vector<ImageFormat>* m_pFormats = nullptr;
    std::string m_strPicture;
    bool m_bWritePicture = false;
    std::string m_strTesu;
    std::string m_strTesuText;
    bool m_bWriteTesu = false;

    int Run() override;

    // Results, read once the worker has ended.
    bool m_bPictureWritten = false;
    bool m_bTesuWritten = false;
    Failure m_failure = Failure::None;
    std::string m_strReason;

protected:
    JobWorker& Worker() override { return m_worker; }

private:
    JobWorker m_worker{*this};
};
