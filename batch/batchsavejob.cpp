// The save step of a batch picture.
#include "batchsavejob.h"

#include "fileio.h"
#include "imagefile.h"

// Writes the picture and then its text file, leaving the outcome in the result fields and
// reporting the end on every path.
int BatchSaveJob::Run()
{
    m_pictureWritten = false;
    m_tesuWritten = false;
    m_failure = Failure::None;
    m_reason.clear();
    if (!IsAborted()) {
        if (m_writePicture) {
            const std::vector<ImageFormat> none;
            if (!m_raster || SaveImageFile(*m_raster, m_picture, m_formats ? *m_formats : none, m_reason, m_pictureText) !=
                                  kSaveOk) {
                // A null raster skips the save call, so no reason has been filled in yet.
                if (m_reason.empty())
                    m_reason = "there is no picture";
                m_failure = Failure::Picture;
            } else {
                m_pictureWritten = true;
            }
        }
        if (m_failure == Failure::None && m_writeTesu) {
            if (WriteFileAtomically(m_tesu, m_tesuText, m_reason))
                m_tesuWritten = true;
            else
                m_failure = Failure::Tesu;
        }
    }
    // An abort that arrives during the writing is reported as one, though the written flags may be
    // true.
    ReportEnded(IsAborted());
    return 0;
}
