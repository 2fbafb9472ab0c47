// Pictures that carry their expression: render and random --render write it, show prints it,
// render draws it again; pictures and other files without one are named for what they are.
#include "clirunner.h"

#include "filetesting.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace filetesting;

// Brings pictures of different stored formats to one, so that == compares colours; text kept in
// the file plays no part in it. Two unreadable files both give null images, which are equal, so
// the round-trip test checks sizes as well.
QImage Pixels(const std::string& path)
{
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

// What `tesu-cli show` prints for a file; fails the test when it fails.
std::string Shown(const std::string& file)
{
    const CliResult result = RunCli({"show", file});
    // ASSERT_EQ cannot stand in a function that returns a value, so a failure is recorded and the
    // caller goes on with whatever was printed.
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
}

// Google Test builds a new object for each test, so the files of one test are not seen by the
// next.
class PictureExpression : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests may use Path without
    // checking the folder again.
    void SetUp() override { ASSERT_FALSE(m_folder.Path().empty()); }
    std::string Path(const std::string& name) const { return m_folder.File(name); }

    TempFolder m_folder;
};

// One expression is followed through a picture written by random, one written by render, and one
// rendered from the picture itself. The text must stay the same at each stage, whatever the size.
TEST_F(PictureExpression, PicturesOfTypesWithTextRoundTrip)
{
    // JPEG loses detail when it is saved, yet it belongs here: the program draws anew from the
    // expression in the file, not from the decoded pixels.
    for (const std::string extension : {"png", "jpg", "jpeg", "PNG", "tif", "tiff"}) {
        SCOPED_TRACE(extension);
        const std::string tesu = Path("a.tesu");
        const std::string picture = Path("a." + extension);
        // The fixed seed makes the same expression in each round, although a.tesu is written again
        // every time.
        const CliResult made = RunCli({"random", "--seed", "17", "--default-settings", "-o", tesu, "--render", picture,
                                       "--size", "64x48"});
        ASSERT_EQ(made.status, 0) << made.err;

        // The picture carries the expression as the ".tesu" file holds it.
        const std::string expression = Shown(tesu);
        EXPECT_EQ(Shown(picture), expression);
        // So does a picture that render makes of the file.
        const std::string rendered = Path("r." + extension);
        // A size other than that of the first picture shows that the expression carried does not
        // depend on it.
        ASSERT_EQ(RunCli({"render", tesu, "-o", rendered, "--size", "30x20"}).status, 0);
        EXPECT_EQ(Shown(rendered), expression);

        // Rendered again from the picture at the same size: the same pixels.
        const std::string again = Path("again." + extension);
        // The picture stands where an expression file is usually given.
        const CliResult redrawn = RunCli({"render", picture, "-o", again, "--size", "64x48"});
        ASSERT_EQ(redrawn.status, 0) << redrawn.err;
        const QImage original = Pixels(picture);
        // Must hold before the comparison below, which two unreadable pictures would pass.
        ASSERT_EQ(original.size(), QSize(64, 48));
        // Holds for JPEG too, as both files are encoded from the same drawing with the same type
        // and size.
        EXPECT_EQ(Pixels(again), original);
        EXPECT_EQ(Shown(again), expression);

        // At another size the picture draws what its expression draws.
        ASSERT_EQ(RunCli({"render", picture, "-o", Path("big.png"), "--size", "90x70"}).status, 0);
        // Both enlarged pictures are PNG whatever the extension under test, so no loss in encoding
        // can blur the comparison.
        ASSERT_EQ(RunCli({"render", tesu, "-o", Path("bigtesu.png"), "--size", "90x70"}).status, 0);
        EXPECT_EQ(Pixels(Path("big.png")), Pixels(Path("bigtesu.png")));
        EXPECT_EQ(Pixels(Path("big.png")).size(), QSize(90, 70));
    }
}

TEST_F(PictureExpression, StandardOutputAndStandardInputCarryIt)
{
    const std::string tesu = Path("a.tesu");
    WriteFile(tesu, "rgb[X[],sin[Y[]],BW[0.25]]");
    for (const std::string type : {"png", "tiff"}) {
        SCOPED_TRACE(type);
        // The encoded picture holds zero bytes, so it has to travel to the next command with its
        // length, as std::string does, and not as a C string.
        const CliResult encoded = RunCli({"render", tesu, "-o", "-", "--type", type, "--size", "16x16"});
        ASSERT_EQ(encoded.status, 0) << encoded.err;
        const CliResult shown = RunCli({"show", "-"}, encoded.out);
        EXPECT_EQ(shown.status, 0) << shown.err;
        // The constant was written as 0.25 and comes back with six decimals, which is how show
        // prints parameters.
        EXPECT_EQ(shown.out, "rgb[X[],sin[Y[]],BW[0.250000]]\n");
    }
}

// A picture may be named in the expression or given by --picture. Either way the result carries
// the bare file name, and a later render looks for that file in the folder of the picture it
// reads.
TEST_F(PictureExpression, TheInputPictureIsNamedByItsFileNameAndFoundBesideThePicture)
{
    ASSERT_TRUE(fs::create_directories(Path("photos/holiday")));
    ASSERT_TRUE(fs::create_directories(Path("work")));
    ASSERT_TRUE(fs::create_directories(Path("shared")));
    // With 24 columns and rows the products stay in range: 23 * 10 = 230 for red and green. Blue
    // is reduced, so 23 * 23 = 529 becomes 17. No two pixels are alike, so sampling the wrong
    // place changes the result.
    QImage photo(24, 24, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x * 10, y * 10, (x * y) % 256));
    // Two blanks in a row must survive in the name, although blanks elsewhere in an expression are
    // skipped.
    const std::string photoPath = Path("photos/holiday/sea  side.png");
    ASSERT_TRUE(photo.save(QString::fromStdString(photoPath)));
    // The folders photos/holiday are gone and the newline is the one that show adds.
    const std::string expected = "plus[PIC[sea  side.png],times[X[],Y[]]]\n";

    // The picture named in the file, and the picture given with --picture.
    const std::string named = Path("work/named.tesu");
    WriteFile(named, "plus[PIC[" + photoPath + "],times[X[],Y[]]]");
    const std::string other = Path("work/other.tesu");
    // The empty PIC[] leaves the picture to the --picture option.
    WriteFile(other, "plus[PIC[],times[X[],Y[]]]");
    const std::vector<std::string> renders[] = {
        {"render", named, "-o", Path("work/out.png"), "--size", "40x30"},
        {"render", other, "-o", Path("work/out.png"), "--size", "40x30", "--picture", photoPath},
    };
    for (const std::vector<std::string>& render : renders) {
        // Element 1 is the expression file, the part by which the two rounds can be told apart.
        SCOPED_TRACE(render[1]);
        const CliResult result = RunCli(render);
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string text = Shown(Path("work/out.png"));
        EXPECT_EQ(text, expected);
        EXPECT_EQ(text.find("photos"), std::string::npos);

        // Shared with the picture it samples, it draws the same picture elsewhere.
        fs::copy_file(Path("work/out.png"), Path("shared/out.png"), fs::copy_options::overwrite_existing);
        // The expression now holds a bare name, so the photo must lie beside the copied picture.
        // Overwriting is allowed because the second round finds the copies of the first, where
        // copy_file would otherwise throw.
        fs::copy_file(photoPath, Path("shared/sea  side.png"), fs::copy_options::overwrite_existing);
        // No --picture is given, so the photo can only be found through the name in the picture.
        const CliResult again = RunCli({"render", Path("shared/out.png"), "-o", Path("shared/again.png"), "--size", "40x30"});
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(Pixels(Path("shared/again.png")), Pixels(Path("work/out.png")));
    }
}

TEST_F(PictureExpression, PicturesWithoutOneSaySo)
{
    const std::string tesu = Path("a.tesu");
    WriteFile(tesu, "rgb[X[],Y[],BW[0.5]]");
    struct Case {
        std::string file;
        std::string what;
    };
    const Case cases[] = {
        {"a.bmp", "a BMP picture, a type that carries no Tesu expression"},
        {"a.ppm", "a Portable Pixmap picture, a type that carries no Tesu expression"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string picture = Path(c.file);
        // Saved as before, without the text.
        const CliResult rendered = RunCli({"render", tesu, "-o", picture, "--size", "20x10"});
        ASSERT_EQ(rendered.status, 0) << rendered.err;
        EXPECT_EQ(Pixels(picture).size(), QSize(20, 10));
        // Both commands that read an expression must refuse the picture with the same words. For
        // render an output is named too, so that its absence can be checked afterwards.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"show", picture}, std::vector<std::string>{"render", picture, "-o", Path("x.png")}}) {
            const CliResult result = RunCli(args);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err, "tesu-cli: Error loading TESU function: \"" + picture + "\" is " + c.what + "\n");
            EXPECT_EQ(result.out, "");
        }
        EXPECT_FALSE(fs::exists(Path("x.png")));
    }

    // Pictures of types that carry text, saved by another program.
    QImage plain(8, 8, QImage::Format_RGB32);
    // Drawn and saved by Qt directly, so the file is a valid picture of a type that could carry an
    // expression but has none.
    plain.fill(Qt::red);
    // The second member is the type name as the message spells it, not the file extension.
    for (const auto& [name, type] : {std::pair{"plain.png", "PNG"}, std::pair{"plain.tif", "TIFF"}}) {
        SCOPED_TRACE(name);
        const std::string picture = Path(name);
        ASSERT_TRUE(plain.save(QString::fromStdString(picture)));
        const CliResult shown = RunCli({"show", picture});
        EXPECT_EQ(shown.status, 1);
        EXPECT_EQ(shown.err, "tesu-cli: Error loading TESU function: \"" + picture + "\" is a " + type +
                                 " picture that carries no Tesu expression\n");
    }
}

TEST_F(PictureExpression, OtherFilesSayWhatTheyAre)
{
    struct Case {
        // A std::string, since several samples contain zero bytes.
        std::string bytes;
        std::string what;
    };
    // A tar header is one block of 512 bytes with the member name at offset 0 and the mark "ustar"
    // at offset 257. Both replacements keep the length. The mark ends in a zero byte, hence its
    // explicit length of 6.
    std::string tar(512, '\0');
    tar.replace(0, 6, "a.tesu");
    tar.replace(257, 6, std::string("ustar\0", 6));
    // Samples with zero bytes give their length, as the literal would otherwise end at the first
    // one. "\x7F" and "ELF" are separate literals because E is a hexadecimal digit and would be
    // drawn into the escape. The last sample fits no known signature and is called binary data.
    const Case cases[] = {
        {std::string("PK\x03\x04\x14\0\0\0", 8), "a ZIP archive"},
        {std::string("\x1f\x8b\x08\0\0\0\0\0", 8), "gzip-compressed data"},
        {"%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", "a PDF document"},
        {std::string("\x7F" "ELF\x02\x01\x01\0", 8), "a program (ELF)"},
        {tar, "a tar archive"},
        {std::string("\x01\x02\x03\x04", 4), "binary data"},
    };
    // Without an extension, the contents are all the program has to go by.
    const std::string file = Path("thing");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(file, c.bytes);
        const CliResult result = RunCli({"show", file});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "tesu-cli: Error loading TESU function: \"" + file + "\" is " + c.what +
                                  ", not a Tesu expression file: it holds no expression\n");
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(PictureExpression, BatchPicturesCarryTheExpressionOfTheirFiles)
{
    for (const std::string type : {"png", "tif"}) {
        SCOPED_TRACE(type);
        // The type also names the folder, which the test does not create beforehand. --save-copy
        // puts a ".tesu" file beside each picture, and that file is the reference below.
        const CliResult run = RunCli({"batch", "--count", "2", "--seed", "5", "--type", type, "--size", "24x24",
                                      "--bitmap-dir", Path(type), "--save-copy", "--default-settings", "-q"});
        ASSERT_EQ(run.status, 0) << run.err;
        // Numbering starts at 1 and is padded to six digits, so a count of 2 ends at 000002.
        for (const std::string number : {"000001", "000002"}) {
            SCOPED_TRACE(number);
            const std::string picture = Path(type + "/TesuPic" + number + "." + type);
            EXPECT_EQ(Shown(picture), Shown(Path(type + "/TesuPic" + number + ".tesu")));
            // The second picture is PNG even for the tif round; pixels are compared, not files.
            ASSERT_EQ(RunCli({"render", picture, "-o", Path("again.png"), "--size", "24x24"}).status, 0);
            EXPECT_EQ(Pixels(Path("again.png")), Pixels(picture));
        }
    }
}

} // namespace
