// Picture names in expression files: relative and full names, and the reader's picture step.
#include "inputpicturelink.h"
#include "picturepath.h"
#include "expression.h"
#include "textarchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row feeds picture and expressionFile to RelativePictureFile and holds the expected name and
// flag. A picture in or below the expression file's folder loses that folder, keeps the separator
// and gets backslashes: "/home/art/sub/p.jpg" beside "/home/art/a.tesu" becomes "\sub\p.jpg".
// Other names stay whole and relative is false.
struct StoreCase {
    const char* what;
    const char* picture;
    const char* expressionFile;
    const char* stored;
    bool relative;
};

// The near misses guard the folder comparison. "/home/art2/b.jpg" and "/home/artwork.jpg" both
// begin with "/home/art", but no separator follows there, so a plain prefix test would wrongly
// shorten them. Case counts too: "/home/Art" is another folder than "/home/art". An expression
// file without a folder gives nothing to strip, so the full name is stored.
const StoreCase kStoreCases[] = {
    {"same folder", "/home/art/sunset.jpg", "/home/art/a.tesu", "\\sunset.jpg", true},
    {"subfolder", "/home/art/sub/p.jpg", "/home/art/a.tesu", "\\sub\\p.jpg", true},
    {"two folders down", "/home/art/sub/deeper/p.jpg", "/home/art/a.tesu", "\\sub\\deeper\\p.jpg", true},
    {"folder name is a prefix of another", "/home/art2/b.jpg", "/home/art/a.tesu", "/home/art2/b.jpg", false},
    {"file name starts like the folder", "/home/artwork.jpg", "/home/art/a.tesu", "/home/artwork.jpg", false},
    {"folder differs in case", "/home/Art/pics/p.jpg", "/home/art/a.tesu", "/home/Art/pics/p.jpg", false},
    {"parent folder", "/home/p.jpg", "/home/art/a.tesu", "/home/p.jpg", false},
    {"unrelated folder", "/srv/pictures/p.jpg", "/home/art/a.tesu", "/srv/pictures/p.jpg", false},
    {"no picture loaded", "", "/home/art/a.tesu", "", false},
    {"expression file in the root folder", "/p.jpg", "/a.tesu", "\\p.jpg", true},
    {"expression file without folder", "/home/art/p.jpg", "a.tesu", "/home/art/p.jpg", false},
};

// The reverse direction: stored is the name as found in the text, full the path expected for it,
// and changed tells whether resolving altered the name.
struct ResolveCase {
    const char* what;
    const char* stored;
    const char* expressionFile;
    const char* full;
    bool changed;
};

// A name starting with "/" or with a drive such as "C:\" counts as full and passes through with
// its backslashes intact. Other names are joined to the expression file's folder, with or without
// a leading backslash, and their backslashes become "/". Without a folder, "." stands in: "\p.jpg"
// gives "./p.jpg". An empty name must stay empty, or "no picture" would turn into a folder path.
const ResolveCase kResolveCases[] = {
    {"same folder", "\\sunset.jpg", "/home/art/a.tesu", "/home/art/sunset.jpg", true},
    {"subfolder", "\\sub\\p.jpg", "/home/art/a.tesu", "/home/art/sub/p.jpg", true},
    {"name without a leading separator", "photo.png", "/home/art/a.tesu", "/home/art/photo.png", true},
    {"folder without a leading separator", "2\\b.jpg", "/home/art/a.tesu", "/home/art/2/b.jpg", true},
    {"root folder without a leading separator", "p.jpg", "/a.tesu", "/p.jpg", true},
    {"expression file without folder", "\\p.jpg", "a.tesu", "./p.jpg", true},
    {"bare names without folder", "p.jpg", "a.tesu", "./p.jpg", true},
    {"root folder", "\\p.jpg", "/a.tesu", "/p.jpg", true},
    {"full path", "/srv/pictures/p.jpg", "/home/art/a.tesu", "/srv/pictures/p.jpg", false},
    {"drive name", "C:\\x.jpg", "/home/art/a.tesu", "C:\\x.jpg", false},
    {"drive name with folders", "D:\\pics\\p.jpg", "/home/art/a.tesu", "D:\\pics\\p.jpg", false},
    {"empty name", "", "/home/art/a.tesu", "", false},
};

} // namespace

TEST(RelativePictureFile, StoredNames)
{
    for (const StoreCase& c : kStoreCases) {
        SCOPED_TRACE(c.what);
        // Starting from the opposite of the expected value makes the check fail if the function
        // leaves the flag unwritten.
        bool relative = !c.relative;
        EXPECT_EQ(RelativePictureFile(c.picture, c.expressionFile, &relative), c.stored);
        EXPECT_EQ(relative, c.relative);
        // The flag argument is optional, and leaving it out must not alter the name.
        EXPECT_EQ(RelativePictureFile(c.picture, c.expressionFile), c.stored);
    }
}

TEST(ResolvePictureFile, FullNames)
{
    for (const ResolveCase& c : kResolveCases) {
        SCOPED_TRACE(c.what);
        bool changed = !c.changed;
        EXPECT_EQ(ResolvePictureFile(c.stored, c.expressionFile, &changed), c.full);
        EXPECT_EQ(changed, c.changed);
    }
}

TEST(PictureFileNames, StoredNameReadsBackToThePicture)
{
    for (const StoreCase& c : kStoreCases) {
        if (std::string(c.expressionFile).find('/') == std::string::npos)
            continue;   // a bare file name has no folder to come back to
        SCOPED_TRACE(c.what);
        // Both directions must agree: "/home/art/sub/p.jpg" is stored as "\sub\p.jpg" and resolves
        // to the same path again. Full names and the empty name come through both calls unchanged.
        EXPECT_EQ(ResolvePictureFile(RelativePictureFile(c.picture, c.expressionFile), c.expressionFile),
                  c.picture);
    }
}

// ---------------------------------------------------------------- the reader's picture step

namespace {

// An input picture that records what the reader asks of it.
class FakePicture final : public InputPictureLink {
public:
    // The starting count selects the reader's branch: with 0 it loads at once, with a count above
    // 0 it sets the name and adds one more deferred load.
    FakePicture(std::string name, int deferred) : m_name(std::move(name)), m_deferred(deferred) {}

    const std::string& FileName() const override { return m_name; }
    void SetFileName(const std::string& path) override
    {
        calls.push_back("SetFileName " + path);
        m_name = path;
    }
    int DeferredLoads() const override { return m_deferred; }
    void AddDeferredLoad() override
    {
        calls.push_back("AddDeferredLoad");
        ++m_deferred;
    }
    // A raster is reported at all times, and no expected list contains MakeBlankPicture, so a call
    // to it would show up as an extra entry.
    bool HasRaster() const override { return true; }
    void MakeBlankPicture() override { calls.push_back("MakeBlankPicture"); }
    int LoadPicture(const std::string& path, int mode) override
    {
        calls.push_back("Load " + path + " mode " + std::to_string(mode));
        // Mode 0 refuses the name already held and leaves the state alone. The row whose relative
        // name resolves to the current "/home/art/sunset.jpg" gets this -2, and still expects
        // Notify and the full name in the expression.
        if (mode == 0 && path == m_name)
            return -2;
        m_name = path;
        return 0;
    }
    void StopPictureUsers() override { calls.push_back("Stop"); }
    void NotifyPictureUsers() override { calls.push_back("Notify"); }

    // Entries are appended in call order, so comparing the whole list checks the sequence as well
    // as the arguments.
    std::vector<std::string> calls;

private:
    std::string m_name;
    int m_deferred;
};

// what, text, current and deferred set up the read; calls, pictureFile and deferredAfter are the
// state expected once it is over.
struct ReaderCase {
    const char* what;
    const char* text;
    const char* current;   // the input picture's file name before the read
    int deferred;
    std::vector<std::string> calls;
    const char* pictureFile;   // the expression's picture name afterwards
    int deferredAfter;
};

} // namespace

// The name is resolved against the folder of the expression file before it is compared with the
// current one. A full name equal to the current one causes no calls, whereas a name changed by
// resolving is loaded or deferred even if the result equals the current path.
TEST(ReadPictureStep, ResolvesAndLoadsThePicture)
{
    const char* file = "/home/art/a.tesu";
    const std::vector<std::string> none;
    // In the "failed read" row the bracket of "sin[" is not closed. The picture step is then not
    // carried out: no calls are made and the name stays "\sunset.jpg" as parsed. A tree without
    // PIC leaves the expression's name empty, although the input picture has one.
    const ReaderCase cases[] = {
        {"relative name is loaded", "PIC[\\sunset.jpg]", "", 0,
         {"Stop", "Load /home/art/sunset.jpg mode 0", "Notify"}, "/home/art/sunset.jpg", 0},
        {"subfolder inside a tree", "plus[X[],PIC[\\sub\\p.jpg]]", "/srv/other.jpg", 0,
         {"Stop", "Load /home/art/sub/p.jpg mode 0", "Notify"}, "/home/art/sub/p.jpg", 0},
        {"relative name always differs from the current name", "PIC[\\sunset.jpg]", "/home/art/sunset.jpg", 0,
         {"Stop", "Load /home/art/sunset.jpg mode 0", "Notify"}, "/home/art/sunset.jpg", 0},
        {"another full name", "PIC[/srv/p.jpg]", "/srv/q.jpg", 0,
         {"Stop", "Load /srv/p.jpg mode 0", "Notify"}, "/srv/p.jpg", 0},
        {"drive name is loaded unchanged", "PIC[C:\\x.jpg]", "", 0,
         {"Stop", "Load C:\\x.jpg mode 0", "Notify"}, "C:\\x.jpg", 0},
        {"deferred while several files open", "PIC[\\sunset.jpg]", "", 1,
         {"SetFileName /home/art/sunset.jpg", "AddDeferredLoad"}, "/home/art/sunset.jpg", 2},
        {"deferred counter above one", "sin[PIC[/srv/p.jpg]]", "/srv/q.jpg", 3,
         {"SetFileName /srv/p.jpg", "AddDeferredLoad"}, "/srv/p.jpg", 4},
        {"full name equal to the current one", "PIC[/srv/p.jpg]", "/srv/p.jpg", 0, none, "/srv/p.jpg", 0},
        {"full name equal to the current one while deferred", "PIC[/srv/p.jpg]", "/srv/p.jpg", 1, none,
         "/srv/p.jpg", 1},
        {"no picture in the tree", "rgb[X[],Y[],BW[0]]", "/srv/p.jpg", 0, none, "", 0},
        {"failed read", "sin[PIC[\\sunset.jpg]", "", 0, none, "\\sunset.jpg", 0},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakePicture picture(c.current, c.deferred);
        Expression expression({nullptr, &picture, nullptr, nullptr});
        TextArchiveReader reader(c.text, file);
        // The result is not checked here because the table includes a read that fails. ResetPool
        // supplies the root node that Read fills.
        expression.Read(reader, expression.ResetPool());
        EXPECT_EQ(picture.calls, c.calls);
        EXPECT_EQ(expression.m_pictureFile, c.pictureFile);
        EXPECT_EQ(picture.DeferredLoads(), c.deferredAfter);
    }
}

TEST(ReadPictureStep, FailedLoadDoesNotFailTheRead)
{
    class FailingPicture final : public InputPictureLink {
    public:
        const std::string& FileName() const override { return m_name; }
        void SetFileName(const std::string& path) override { m_name = path; }
        // Zero sends the reader down the immediate branch, so the failing LoadPicture is really
        // reached.
        int DeferredLoads() const override { return 0; }
        void AddDeferredLoad() override {}
        bool HasRaster() const override { return true; }
        void MakeBlankPicture() override {}
        int LoadPicture(const std::string&, int) override
        {
            // Dropping the name on failure shows that the expression's picture name comes from the
            // resolved path and not from the link after the load.
            m_name.clear();
            return -1;
        }
        void StopPictureUsers() override {}
        void NotifyPictureUsers() override {}

    private:
        std::string m_name;
    } picture;

    Expression expression({nullptr, &picture, nullptr, nullptr});
    TextArchiveReader reader("plus[PIC[\\missing.jpg],X[]]", "/home/art/a.tesu");
    // The tree is still returned after LoadPicture gave -1; a missing picture must not cost the
    // user the expression.
    EXPECT_NE(expression.Read(reader, expression.ResetPool()), nullptr);
    EXPECT_TRUE(expression.m_usesPicture);
    EXPECT_EQ(expression.m_pictureFile, "/home/art/missing.jpg");
}

TEST(ReadPictureStep, SavedNextToThePictureAndOpenedElsewhere)
{
    // A file saved beside its picture names it relatively; moved with the picture into
    // another folder, it names the picture there.
    FakePicture saving("/home/art/sunset.jpg", 0);
    Expression expression({nullptr, &saving, nullptr, nullptr});
    ExprNode* root = expression.ResetPool();
    root->kind = K_PIC;
    root->childCount = 0;
    TextArchiveWriter writer("/home/art/a.tesu");
    expression.m_pictureFileWritten = false;
    expression.Write(writer, root);
    // An assertion, since the second half reads this very text back.
    ASSERT_EQ(writer.Text(), "PIC[\\sunset.jpg]");

    FakePicture opening("", 0);
    Expression moved({nullptr, &opening, nullptr, nullptr});
    // The same text is now read under another path, so "\sunset.jpg" joins "/media/usb" instead of
    // "/home/art".
    TextArchiveReader reader(writer.Text(), "/media/usb/a.tesu");
    ASSERT_NE(moved.Read(reader, moved.ResetPool()), nullptr);
    EXPECT_EQ(opening.FileName(), "/media/usb/sunset.jpg");
}

TEST(WritePictureName, TheWrittenNameReadsBackAsThePictureOrNoneIsWritten)
{
    // The reader ends a name at "," or "]" and reads a backslash as a separator; a name that
    // would read back as another path is not written at all.
    const std::string longName = "/home/art/" + std::string(kMaxPictureNameBytes, 'p') + ".jpg";
    // A relative name for "a\b.jpg" would be "\a\b.jpg" and come back as "/home/art/a/b.jpg", so
    // the full path is written, which resolving leaves untouched. The long name exceeds the limit
    // in its relative form too, as the file name alone has kMaxPictureNameBytes letters plus
    // ".jpg".
    struct Case {
        std::string what;
        std::string picture;
        std::string written;   // the name inside PIC[...]
    } cases[] = {
        {"relative", "/home/art/sunset.jpg", "\\sunset.jpg"},
        {"elsewhere", "/srv/p.jpg", "/srv/p.jpg"},
        {"comma in the file name", "/home/art/a,b.jpg", ""},
        {"bracket in a folder name", "/srv/x]y/p.jpg", ""},
        {"comma in a folder above the expression", "/home/p,q/pic.png", ""},
        {"backslash in the file name", "/home/art/a\\b.jpg", "/home/art/a\\b.jpg"},
        {"colon in the file name", "/home/art/a:b.jpg", "/home/art/a:b.jpg"},
        {"longer than the reader takes", longName, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePicture saving(c.picture, 0);
        Expression expression({nullptr, &saving, nullptr, nullptr});
        ExprNode* root = expression.ResetPool();
        root->kind = K_PIC;
        root->childCount = 0;
        TextArchiveWriter writer("/home/art/a.tesu");
        expression.m_pictureFileWritten = false;
        expression.Write(writer, root);
        EXPECT_EQ(writer.Text(), "PIC[" + c.written + "]");

        // The file reads back, naming the picture itself or none.
        FakePicture opening("", 0);
        Expression read({nullptr, &opening, nullptr, nullptr});
        TextArchiveReader reader(writer.Text(), "/home/art/a.tesu");
        // This covers "PIC[]" as well: a PIC node without a name must remain readable.
        ASSERT_NE(read.Read(reader, read.ResetPool()), nullptr);
        // With nothing written, the opening picture keeps its initial empty name.
        EXPECT_EQ(opening.FileName(), c.written.empty() ? std::string() : c.picture);
    }
}

// The check covers the whole path, folders included. An opening bracket alone is harmless, as
// "p[1.jpg" shows; "p q[1].jpg" fails because of its closing bracket.
TEST(WritePictureName, OnlyPathsWithoutCommaOrBracketCanBeNamed)
{
    const std::pair<const char*, bool> cases[] = {
        {"/home/art/p.jpg", true}, {"/home/art/p q[1].jpg", false}, {"/home/p,q/pic.png", false},
        {"/a]b.png", false},       {"/home/art/p[1.jpg", true},
    };
    for (const auto& [path, nameable] : cases)
        EXPECT_EQ(IsNameablePicturePath(path), nameable) << path;
}
