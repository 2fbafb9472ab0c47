// Writing an expression and reading it back, as a file would hold it.
#include "storedform.h"

#include "inputpicturelink.h"
#include "recordingpicture.h"
#include "expression.h"
#include "textarchive.h"

bool SettleToStoredForm(Expression& expression, const std::string& path, std::string& text, std::string& error)
{
    const ExprContext context = expression.Context();
    TextArchiveWriter writer(path);
    expression.m_pictureFileWritten = false;
    expression.Write(writer, expression.GetRoot());
    text = writer.Text();

    // Reading back must neither load nor replace the picture of the program: the name the text
    // holds is the current picture's, recorded only.
    RecordingPictureLink named;
    if (context.picture)
        named.SetFileName(context.picture->FileName());
    expression.SetContext({nullptr, &named, context.settings, context.random});
    TextArchiveReader reader(text, path);
    const bool read = expression.Read(reader, expression.ResetPool()) != nullptr;
    expression.SetContext(context);
    if (!read) {
        error = expression.LastReadFailure().reason;
        return false;
    }
    error.clear();
    return true;
}
