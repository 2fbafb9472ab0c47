// The save step of a batch picture.
#include "batchsavejob.h"

#include "fileio.h"
#include "imagefile.h"

int BatchSaveJob::Run()
{
    m_bPictureWritten = false;
    m_bTesuWritten = false;
    m_failure = Failure::None;
    m_strReason.clear();
    if (!IsAborted()) {
        if (m_bWritePicture) {
            const std::vector<ImageFormat> none;
            if (!m_pRaster || SaveImageFile(*m_pRaster, m_strPicture, m_pFormats ? *m_pFormats : none, m_strReason) !=
                                  kSaveOk) {
                if (m_strReason.empty())
                    m_strReason = "there is no picture";
                m_failure = Failure::Picture;
            } else {
                m_bPictureWritten = true;
            }
        }
        if (m_failure == Failure::None && m_bWriteTesu) {
            if (WriteFileAtomically(m_strTesu, m_strTesuText, m_strReason))
                m_bTesuWritten = true;
            else
                m_failure = Failure::Tesu;
        }
    }
    NotifyOwner(0, 0);
    return 0;
}
