// The input picture on the command line.
#include "commandpicture.h"

#include "fileio.h"
#include "expression.h"
#include "picturepath.h"
#include "silencedstderr.h"

bool QuietPictureDecoder::Decode(const std::string& path, int maxWidth, int maxHeight, Raster& picture,
                                 int& fullWidth, int& fullHeight)
{
    const SilencedStandardError silenced;
    return m_decoder.Decode(path, maxWidth, maxHeight, picture, fullWidth, fullHeight);
}

void PictureMessages::ShowMessage(const std::string& text, MessageIcon icon)
{
    m_messages.ShowMessage(icon == MessageIcon::Error ? WithReason(text) : text, icon);
}

bool PictureMessages::AskYesNo(const std::string& text)
{
    return m_messages.AskYesNo(WithReason(text));
}

std::string PictureMessages::WithReason(const std::string& text) const
{
    // The picture messages that ask or report an error follow a failed decoding, whose reason
    // is kept until the next one; the first line is the statement ("Load image X failed.").
    const std::string& reason = m_decoder.FailureReason();
    if (reason.empty())
        return text;
    const auto lineEnd = text.find('\n');
    std::string first = text.substr(0, lineEnd);
    if (!first.empty() && first.back() == '.')
        first.pop_back();
    first += ": " + reason;
    return lineEnd == std::string::npos ? first : first + text.substr(lineEnd);
}

CommandPicture::CommandPicture(MessageSink& messages, int width, int height)
    : m_messages(messages), m_picture(&m_pictureMessages, &m_decoder, nullptr)
{
    m_picture.SetDisplaySize(width, height);
}

bool CommandPicture::LoadRequested(const std::string& file)
{
    if (file.empty())
        return true;
    // A full path, so that expression files name the picture relative to their own folder.
    const std::string path = AbsolutePath(file);
    if (!IsNameablePicturePath(path)) {
        m_messages.ShowMessage("--picture \"" + file + "\": a picture whose path holds \",\" or \"]\" cannot be named "
                               "in a .tesu file, which ends a picture's name there; rename the file or its folder",
                               MessageIcon::Error);
        return false;
    }
    return m_picture.LoadPicture(path, 1) == 0;
}

bool CommandPicture::NamedPictureMissing(const Expression& expression) const
{
    return expression.m_usesPicture && !expression.m_pictureFile.empty() &&
           m_picture.FileName() != expression.m_pictureFile;
}

const Raster* CommandPicture::InputFor(Expression& expression)
{
    if (!expression.m_usesPicture)
        return nullptr;
    if (m_picture.FileName().empty()) {
        if (!m_picture.HasRaster())
            m_picture.MakeBlankPicture();
        if (!expression.m_noPictureWarned) {
            m_messages.ShowMessage("Warning: Picture in expression but no picture loaded (yet)", MessageIcon::Warning);
            expression.m_noPictureWarned = true;
        }
    }
    return &m_picture.Picture();
}
