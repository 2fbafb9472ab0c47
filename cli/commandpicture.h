// The input picture of a command: loaded from --picture, from what a ".tesu" file names, or black.
#pragma once

#include "inputpicture.h"
#include "qtpicturedecoder.h"

#include <string>

class CTesuExpression;
class MessageSink;

class CommandPicture {
public:
    // A blank picture has the size of the picture being rendered.
    CommandPicture(MessageSink& messages, int width, int height);

    InputPicture& Picture() { return m_picture; }

    // Loads the file named by --picture, if any; false (with the message shown) when it fails.
    bool LoadRequested(const std::string& file);

    // The raster a job of this expression reads: none when the tree has no "PIC" node;
    // the loaded picture; or, when none is loaded, a black picture after the warning.
    const Raster* InputFor(CTesuExpression& expression);

private:
    MessageSink& m_messages;
    QtPictureDecoder m_decoder;
    InputPicture m_picture;
};
