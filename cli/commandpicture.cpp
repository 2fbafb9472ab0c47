// The input picture on the command line.
#include "commandpicture.h"

#include "fileio.h"
#include "messagesink.h"
#include "tesuexpression.h"

CommandPicture::CommandPicture(MessageSink& messages, int width, int height)
    : m_messages(messages), m_picture(&messages, &m_decoder, nullptr)
{
    m_picture.SetDisplaySize(width, height);
}

bool CommandPicture::LoadRequested(const std::string& file)
{
    // A full path, so that expression files name the picture relative to their own folder.
    return file.empty() || m_picture.LoadPicture(AbsolutePath(file), 1) == 0;
}

const Raster* CommandPicture::InputFor(CTesuExpression& expression)
{
    if (!expression.m_bUsesPicture)
        return nullptr;
    if (m_picture.FileName().empty()) {
        if (!m_picture.HasRaster())
            m_picture.MakeBlankPicture();
        if (!expression.m_bNoPictureWarned) {
            m_messages.ShowMessage("Warning: Picture in expression but no picture loaded (yet)", MessageIcon::Warning);
            expression.m_bNoPictureWarned = 1;
        }
    }
    return &m_picture.Picture();
}
