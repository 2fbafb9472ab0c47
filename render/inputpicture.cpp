// Loading, blanking and announcing the input picture.
#include "inputpicture.h"

#include "messagesink.h"
#include "picturedecoder.h"
#include "pictureside.h"
#include "pictureusers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {


// The top-left width x height pixels of a picture.
bool CutTopLeft(Raster& picture, int width, int height)
{
    Raster cut;
    if (!cut.Create(width, height))
        return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(cut.Row(y), picture.Row(y), static_cast<std::size_t>(width) * sizeof(std::uint32_t));
    picture = std::move(cut);
    return true;
}

}  // namespace

InputPicture::InputPicture(MessageSink* messages, PictureDecoder* decoder, PictureUsers* users)
    : m_messages(messages), m_decoder(decoder), m_users(users)
{
}

void InputPicture::MakeBlankPicture()
{
    auto blank = std::make_shared<Raster>();
    blank->Create(m_displayX, m_displayY, 0);
    m_input = std::move(blank);
}

int InputPicture::LoadPicture(const std::string& path, int mode)
{
    if (path.empty())
        return 0;
    if (mode == 0 && path == m_inputFile)
        return -2;

    // A new raster: calculations that still hold the old one keep reading it undisturbed. It
    // replaces the current picture only once it has loaded; a picture that fails to load
    // leaves the loaded one, and what the documents refer to, as they were.
    auto loaded = std::make_shared<Raster>();
    Raster& picture = *loaded;
    int fullWidth = 0;
    int fullHeight = 0;
    bool decoded =
        m_decoder && m_decoder->Decode(path, Raster::kMaxSide, Raster::kMaxSide, picture, fullWidth, fullHeight);
    // A decoder that gave more than it was asked for is cut here as well.
    const bool oversized = picture.Width() > Raster::kMaxSide || picture.Height() > Raster::kMaxSide;
    if (decoded && oversized)
        decoded = CutTopLeft(picture, std::min(picture.Width(), Raster::kMaxSide),
                             std::min(picture.Height(), Raster::kMaxSide));
    if (!decoded || picture.IsNull()) {
        ReportFailure(path, mode);
        // Calculations always find a picture: black when none was there before.
        if (!HasRaster())
            MakeBlankPicture();
        return -1;
    }
    m_input = std::move(loaded);

    if (oversized || fullWidth > Raster::kMaxSide || fullHeight > Raster::kMaxSide) {
        if (m_messages)
            m_messages->ShowMessage(MaximumResolutionText(Raster::kMaxSide), MessageIcon::Warning);
    }

    m_inputFile = path;
    SetStatus();
    return 0;
}

void InputPicture::ReportFailure(const std::string& path, int mode)
{
    if (!m_messages)
        return;
    if (mode != 0) {
        m_messages->ShowMessage(LoadFailedText(path), MessageIcon::Error);
        return;
    }
    if (m_quietLoadErrors)
        return;
    if (!m_messages->AskYesNo(LoadFailedQuestion(path)))
        m_quietLoadErrors = true;
}

void InputPicture::StopPictureUsers()
{
    if (m_users)
        m_users->StopPictureUsers();
}

void InputPicture::NotifyPictureUsers()
{
    if (m_users)
        m_users->NotifyPictureUsers(m_input->Width(), m_input->Height());
}

void InputPicture::UnloadPicture()
{
    StopPictureUsers();
    MakeBlankPicture();
    m_inputFile.clear();
    SetStatus();
    NotifyPictureUsers();
}

void InputPicture::SetDisplaySize(int width, int height)
{
    m_displayX = LimitPictureSide(width);
    m_displayY = LimitPictureSide(height);
}

std::string InputPicture::StatusText() const
{
    return m_inputFile.empty() ? std::string(kNoPictureText) : m_inputFile;
}

void InputPicture::SetStatus()
{
    if (m_users)
        m_users->PictureStatusChanged(StatusText());
}

std::string InputPicture::LoadFailedText(const std::string& path)
{
    return "Load image " + path + " failed.\n";
}

std::string InputPicture::LoadFailedQuestion(const std::string& path)
{
    return "Load image " + path + " failed.\nReport further lod image errors?";
}

std::string InputPicture::MaximumResolutionText(int limit)
{
    return "Maximum resolution for x and y is " + std::to_string(limit);
}
