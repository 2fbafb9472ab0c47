// The input picture of a command: loaded from --picture, from what a ".tesu" file names, or black.
#pragma once

#include "inputpicture.h"
#include "messagesink.h"
#include "qtpicturedecoder.h"

#include <string>

class Expression;

// Qt's decoder with standard error closed while it works: libpng prints its own errors
// there ("libpng error: ..."), past Qt's message handler, and the failure is reported with
// its reason instead.
class QuietPictureDecoder final : public PictureDecoder {
public:
    bool Decode(const std::string& path, int maxWidth, int maxHeight, Raster& picture, int& fullWidth,
                int& fullHeight) override;
    const std::string& FailureReason() const { return m_decoder.FailureReason(); }

private:
    QtPictureDecoder m_decoder;
};

// Passes the input picture's messages on, and adds the decoder's reason to a failed load
// ("Load image /a/p.png failed: No such file or directory").
class PictureMessages final : public MessageSink {
public:
    PictureMessages(MessageSink& messages, const QuietPictureDecoder& decoder) : m_messages(messages), m_decoder(decoder) {}
    void ShowMessage(const std::string& text, MessageIcon icon) override;
    bool AskYesNo(const std::string& text) override;

private:
    std::string WithReason(const std::string& text) const;

    MessageSink& m_messages;
    const QuietPictureDecoder& m_decoder;
};

class CommandPicture {
public:
    // A blank picture has the size of the picture being rendered.
    CommandPicture(MessageSink& messages, int width, int height);

    InputPicture& Picture() { return m_picture; }

    // Loads the file named by --picture, if any; false (with the message shown) when it fails.
    bool LoadRequested(const std::string& file);

    // Whether the expression, as read, names a picture that could not be loaded.
    bool NamedPictureMissing(const Expression& expression) const;

    // The raster a job of this expression reads: none when the tree has no "PIC" node;
    // the loaded picture; or, when none is loaded, a black picture after the warning.
    const Raster* InputFor(Expression& expression);

private:
    MessageSink& m_messages;
    QuietPictureDecoder m_decoder;
    PictureMessages m_pictureMessages{m_messages, m_decoder};
    InputPicture m_picture;
};
