// The text a saved picture carries: the expression as its file holds it, the input picture by
// its file name only, and the expression left as it was.
#include "embeddedtext.h"
#include "expression.h"
#include "picturepath.h"
#include "recordingpicture.h"
#include "textarchive.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool ReadInto(Expression& expression, const std::string& text, const std::string& path)
{
    TextArchiveReader reader(text, path);
    return expression.Read(reader, expression.ResetPool()) != nullptr;
}

std::string Written(Expression& expression, const std::string& path)
{
    TextArchiveWriter writer(path);
    expression.m_pictureFileWritten = false;
    expression.Write(writer, expression.GetRoot());
    return writer.Text();
}

TEST(EmbeddedExpressionText, NamesTheInputPictureByItsFileName)
{
    struct Case {
        std::string picture;   // the loaded input picture
        std::string text;      // the expression as the picture carries it
    };
    const Case cases[] = {
        {"/home/ann/photos/2024/sea.jpg", "plus[PIC[sea.jpg],sin[PIC[]]]"},
        {"/home/ann/sea  side.png", "plus[PIC[sea  side.png],sin[PIC[]]]"},
        {"sea.jpg", "plus[PIC[sea.jpg],sin[PIC[]]]"},
        {"", "plus[PIC[],sin[PIC[]]]"},
        // A name that reads back cut short is not written at all.
        {"/home/ann/a,b.png", "plus[PIC[],sin[PIC[]]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        RecordingPictureLink picture;
        Expression expression({nullptr, &picture, nullptr, nullptr});
        ASSERT_TRUE(ReadInto(expression, "plus[PIC[],sin[PIC[]]]", "/home/ann/work/a.tesu"));
        picture.SetFileName(c.picture);
        EXPECT_EQ(EmbeddedExpressionText(expression), c.text);
        // The picture given instead of the context's.
        EXPECT_EQ(EmbeddedExpressionText(expression, c.picture), c.text);
        // The context and the picture are left alone.
        EXPECT_EQ(expression.Context().picture, &picture);
        EXPECT_EQ(picture.FileName(), c.picture);
    }
}

TEST(EmbeddedExpressionText, ReadBackBesideThePictureItIsTheSameExpression)
{
    RecordingPictureLink picture;
    picture.SetFileName("/home/ann/photos/sea.jpg");
    Expression expression({nullptr, &picture, nullptr, nullptr});
    const std::string file = "rgb[PIC[/home/ann/photos/sea.jpg],SPIRC[0.125,-0.5,0.75],if[X[],R2C[0.1,0.2],Y[]]]";
    ASSERT_TRUE(ReadInto(expression, file, "/home/ann/work/a.tesu"));
    const std::string text = EmbeddedExpressionText(expression);
    EXPECT_EQ(text.find("/home"), std::string::npos) << text;

    // Read from a picture in another folder, its input picture is the one beside it; every
    // other node is as it was.
    RecordingPictureLink elsewhere;
    Expression back({nullptr, &elsewhere, nullptr, nullptr});
    ASSERT_TRUE(ReadInto(back, text, "/srv/shared/out.png"));
    EXPECT_EQ(elsewhere.FileName(), "/srv/shared/sea.jpg");
    EXPECT_EQ(EmbeddedExpressionText(back), text);
    // Apart from the picture's name, the text is the file's.
    std::string named = text;
    const std::string shortName = "PIC[sea.jpg]";
    ASSERT_NE(named.find(shortName), std::string::npos);
    named.replace(named.find(shortName), shortName.size(), "PIC[/home/ann/photos/sea.jpg]");
    EXPECT_EQ(named, Written(expression, std::string()));
}

} // namespace
