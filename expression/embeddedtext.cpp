// Writing an expression for a picture file's metadata.
#include "embeddedtext.h"

#include "expression.h"
#include "inputpicturelink.h"
#include "recordingpicture.h"
#include "textarchive.h"

std::string EmbeddedExpressionText(Expression& expression, const std::string& picturePath)
{
    // A writer without a file of its own stores the picture's name as given: the part after
    // the last "/" is that name without its folders.
    const std::size_t slash = picturePath.rfind('/');
    RecordingPictureLink named;
    named.SetFileName(slash == std::string::npos ? picturePath : picturePath.substr(slash + 1));
    const ExprContext context = expression.Context();
    expression.SetContext({nullptr, &named, context.settings, context.random});
    TextArchiveWriter writer{std::string()};
    expression.m_pictureFileWritten = false;
    expression.Write(writer, expression.GetRoot());
    expression.SetContext(context);
    return writer.Text();
}

std::string EmbeddedExpressionText(Expression& expression)
{
    const InputPictureLink* picture = expression.Context().picture;
    return EmbeddedExpressionText(expression, picture ? picture->FileName() : std::string());
}
