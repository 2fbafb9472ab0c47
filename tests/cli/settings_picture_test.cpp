// tesu-cli and the stored generation settings and the input picture.
#include "clirunner.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs tesu-cli through RunCli on settings, expression and picture files made for each test, and
// checks the exit status, the exact messages and the files or pixels that result. SetUp makes a
// fresh folder under /tmp, WriteText and WritePicture fill it, and TearDown deletes it. The user
// store is the one piece of state outside that folder: it lies below CliConfigHome(), so a test
// that writes it affects later runs until TearDown removes it. Tests of refusals also check that
// no output was left behind.
class CliSettingsPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tesu-cli-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        // With an error_code, remove_all reports a failure instead of throwing, so a failed
        // cleanup does not fail the test.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
        // The store is not inside m_dir and needs its own removal; settings left there would be
        // read by the next "random" run without --settings or --default-settings.
        fs::remove_all(UserStoreFile().parent_path(), ec);
    }

    std::string Path(const std::string& name) const { return (m_dir / name).string(); }
    void WriteText(const fs::path& path, const std::string& text) const
    {
        // Lets callers pass names such as "tesu/a.tesu" without making the folder first; a folder
        // that exists already is no error.
        fs::create_directories(path.parent_path());
        // Binary mode keeps line ends and NUL bytes as given. The temporary stream closes at the
        // end of the statement, so the file is complete before a following RunCli reads it.
        std::ofstream(path, std::ios::binary) << text;
    }
    static fs::path UserStoreFile() { return fs::path(CliConfigHome()) / "OstrelArtPrograms" / "Tesu.ini"; }

    // A 2 x 2 picture with four distinct colours.
    std::string WritePicture(const std::string& name) const
    {
        // With four different colours, swapped rows, columns or channels show up as wrong pixels.
        // PNG is lossless, so reading the file back gives exactly these values.
        QImage image(2, 2, QImage::Format_RGB32);
        image.setPixel(0, 0, qRgb(200, 10, 30));
        image.setPixel(1, 0, qRgb(20, 220, 40));
        image.setPixel(0, 1, qRgb(60, 70, 240));
        image.setPixel(1, 1, qRgb(250, 250, 0));
        const std::string path = Path(name);
        // ASSERT_TRUE would not compile here, because it returns without a value and this method
        // returns a string. The folder must exist already, as save does not create it.
        EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        return path;
    }

    fs::path m_dir;
};

// Every terminal weight on "X", every terminal kind in use and a tree of one level: the tree is one "X" node.
const char* const kOnlyX = "[Prob]\nX=10000\nBW=0\nRGB=0\nY=0\nR=0\nR2=0\nR2C=0\nPHI=0\nXYM=0\nCIR=0\nSPIR=0\nSPIRC=0\n"
                           "PIC=0\nMaxlevel=0\nUseRandConst=0\nNumConsts=13\n";

// Each channel of `got` equals that of `expected` or is 1 below, the loss of the way to
// -1 ... +1 and back through the truncating conversion.
void ExpectNearlyColour(QRgb got, QRgb expected, int x, int y)
{
    // The positions of red, green and blue in a QRgb. Alpha is not compared.
    const int shifts[] = {16, 8, 0};
    for (int shift : shifts) {
        // Both channels become int before the subtraction, so that a result that is too bright
        // gives a negative number. For an expected 200, a got of 199 gives 1 and passes, while 201
        // gives -1 and fails.
        const int d = static_cast<int>((expected >> shift) & 255) - static_cast<int>((got >> shift) & 255);
        EXPECT_TRUE(d == 0 || d == 1) << "pixel " << x << "," << y;
    }
}

} // namespace

TEST_F(CliSettingsPicture, RandomUsesTheSettingsFileItIsGiven)
{
    const std::string settings = Path("shape.ini");
    WriteText(settings, kOnlyX);
    // Several seeds show that the weights decide the result and not the luck of one seed.
    for (int seed = 0; seed < 5; ++seed) {
        const CliResult r = RunCli({"random", "--seed", std::to_string(seed), "--settings", settings});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "X[]\n");
    }
}

TEST_F(CliSettingsPicture, RandomReadsTheUserStoreUnlessToldNotTo)
{
    const CliResult before = RunCli({"random", "--seed", "11"});
    ASSERT_EQ(before.status, 0) << before.err;
    // If seed 11 gave "X[]" by default, the runs below could not tell the stored settings from the
    // defaults.
    ASSERT_NE(before.out, "X[]\n");

    // The seed and the command stay the same from here on, so a changed result can come only from
    // the store.
    WriteText(UserStoreFile(), kOnlyX);
    const CliResult stored = RunCli({"random", "--seed", "11"});
    EXPECT_EQ(stored.out, "X[]\n");
    const CliResult defaults = RunCli({"random", "--seed", "11", "--default-settings"});
    // The store still exists at this point; equality with the first run shows that
    // --default-settings leaves it out of account.
    EXPECT_EQ(defaults.out, before.out);
}

TEST_F(CliSettingsPicture, RefusesAMissingSettingsFileAndConflictingOptions)
{
    // A missing file has to be an error, not a silent return to the defaults.
    EXPECT_NE(RunCli({"random", "--settings", Path("missing.ini")}).status, 0);
    const std::string settings = Path("shape.ini");
    // The file is valid, so the failure below comes from giving both options together.
    WriteText(settings, kOnlyX);
    EXPECT_NE(RunCli({"random", "--settings", settings, "--default-settings"}).status, 0);
}

TEST_F(CliSettingsPicture, ABinaryFileIsNoSettingsFile)
{
    const std::string settings = Path("picture.ini");
    // The length is needed because the bytes hold NULs: without it the string would end after the
    // first 8 of the 16 bytes.
    WriteText(settings, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    const std::vector<std::string> commands[] = {
        {"random", "--settings", settings, "-o", Path("out.tesu")},
        {"batch", "--count", "1", "--settings", settings, "--bitmap-dir", Path("out")},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args.front());
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "tesu-cli: \"" + settings + "\" is not a settings file: " + settings +
                             ":2:1: binary data, not text (byte 0x1A)\n");
        EXPECT_EQ(r.out, "");
        // The refusal has to come before any output, so neither the expression file nor the bitmap
        // folder may appear.
        EXPECT_FALSE(fs::exists(Path("out.tesu")));
        EXPECT_FALSE(fs::exists(Path("out")));
    }
}

TEST_F(CliSettingsPicture, BatchStopsAtAFileWhosePictureCannotBeLoaded)
{
    // Without the picture it names, a file would be drawn with the picture of the file before it.
    WritePicture("p1.png");
    // The name is taken from the folder of the expression file: "\..\p1.png" in tesu/a.tesu leads
    // to tesu/../p1.png, which is the picture written above.
    WriteText(Path("tesu/a.tesu"), "rgb[PIC[\\..\\p1.png],X[],Y[]]");
    WriteText(Path("tesu/b.tesu"), "rgb[PIC[\\..\\missing.png],X[],Y[]]");
    // Two files written in quick succession can carry the same time. Five seconds between them
    // make b.tesu clearly the later one, and the checks below take its picture to be number 2.
    fs::last_write_time(Path("tesu/b.tesu"), fs::last_write_time(Path("tesu/a.tesu")) + std::chrono::seconds(5));
    const std::vector<std::string> run = {"batch", "--mode", "files", "--tesu-dir", Path("tesu"), "--bitmap-dir",
                                          Path("out"), "--size", "4x4", "--jobs", "1", "-q"};
    const CliResult stopped = RunCli(run);
    EXPECT_EQ(stopped.status, 1);
    EXPECT_NE(stopped.err.find("Error loading file \"" + Path("tesu/b.tesu") + "\": the picture it names, \"" +
                               Path("tesu/../missing.png") + "\", cannot be loaded"),
              std::string::npos)
        << stopped.err;
    EXPECT_FALSE(fs::exists(Path("out/TesuPic000002.bmp")));

    std::vector<std::string> allowed = run;
    allowed.push_back("--allow-missing-picture");
    // The second run writes into the same folder, where the stopped run can have left the picture
    // of a.tesu.
    allowed.push_back("--overwrite");
    const CliResult done = RunCli(allowed);
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_TRUE(fs::exists(Path("out/TesuPic000002.bmp")));
}

TEST_F(CliSettingsPicture, RenderSamplesThePictureGivenOnTheCommandLine)
{
    const std::string picture = WritePicture("in.png");
    WriteText(Path("pic.tesu"), "PIC[]");
    const CliResult r = RunCli({"render", Path("pic.tesu"), "-o", Path("out.png"), "--size", "4x4", "--picture", picture, "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    const QImage in(QString::fromStdString(picture)), out(QString::fromStdString(Path("out.png")));
    ASSERT_EQ(out.size(), QSize(4, 4));
    // Each input pixel covers a block of 2 x 2 output pixels. Integer division finds it: output
    // (3,1) has to show input (1,0).
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            ExpectNearlyColour(out.pixel(x, y), in.pixel(x / 2, y / 2), x, y);
}

TEST_F(CliSettingsPicture, RenderLoadsThePictureTheFileNamesBesideIt)
{
    const std::string picture = WritePicture("beside.png");
    // Two negations cancel out, so the plain picture is expected back, while PIC sits two levels
    // below the root and its name has to be found there.
    WriteText(Path("named.tesu"), "neg[neg[PIC[\\beside.png]]]");
    const CliResult r = RunCli({"render", Path("named.tesu"), "-o", Path("out.bmp"), "--size", "2x2", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    // An empty error stream shows that the picture was found without any warning.
    EXPECT_EQ(r.err, "");
    const QImage in(QString::fromStdString(picture)), out(QString::fromStdString(Path("out.bmp")));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            ExpectNearlyColour(out.pixel(x, y), in.pixel(x, y), x, y);
}

TEST_F(CliSettingsPicture, APictureTheFileNamesThatCannotBeLoadedStopsTheRender)
{
    WriteText(Path("named.tesu"), "PIC[\\not-there.png]");
    // The reason is taken from strerror, so the expected text follows the C library of the
    // platform.
    const std::string loadFailed = "tesu-cli: Load image " + Path("not-there.png") + " failed: " + std::strerror(ENOENT) + "\n";
    const CliResult r = RunCli({"render", Path("named.tesu"), "-o", Path("out.png"), "--size", "3x2", "-q"});
    EXPECT_EQ(r.status, 1);
    // Two messages are expected in this order: why the loading failed, then which expression file
    // cannot be rendered. Both appear in spite of -q.
    EXPECT_EQ(r.err, loadFailed + "tesu-cli: cannot render \"" + Path("named.tesu") + "\": the picture it names, \"" +
                         Path("not-there.png") +
                         "\", cannot be loaded; nothing is written (--picture FILE gives another, "
                         "--allow-missing-picture renders black in its place)\n");
    EXPECT_FALSE(fs::exists(Path("out.png")));
    // The way out is in the help of both commands that read pictures from files.
    for (const char* command : {"render", "batch"})
        EXPECT_NE(RunCli({command, "--help"}).out.find("--allow-missing-picture"), std::string::npos) << command;
}

TEST_F(CliSettingsPicture, WithoutAPictureThePictureIsBlackAfterAWarning)
{
    // Asked for, a picture that cannot be loaded is black; a file that names none is black too.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"PIC[\\not-there.png]", {"--allow-missing-picture"}},
        {"PIC[]", {}},
    };
    for (const auto& [text, options] : cases) {
        SCOPED_TRACE(text);
        WriteText(Path("named.tesu"), text);
        std::vector<std::string> args = {"render", Path("named.tesu"), "-o", Path("out.png"), "--size", "3x2", "-q"};
        args.insert(args.end(), options.begin(), options.end());
        const CliResult r = RunCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // Compares two truth values: the load failure has to be reported in the case with options,
        // which names a file, and must be absent for "PIC[]", where there is nothing to load.
        EXPECT_EQ(r.err.find("Load image " + Path("not-there.png") + " failed: " + std::strerror(ENOENT) + "\n") !=
                      std::string::npos,
                  !options.empty())
            << r.err;
        EXPECT_NE(r.err.find("Warning: Picture in expression but no picture loaded (yet)"), std::string::npos) << r.err;
        const QImage out(QString::fromStdString(Path("out.png")));
        ASSERT_EQ(out.size(), QSize(3, 2));
        // The mask in the check drops alpha, because an opaque black pixel is 0xFF000000 and not
        // 0.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(out.pixel(x, y) & 0xFFFFFF, 0u);
    }
}

TEST_F(CliSettingsPicture, APictureThatCannotBeLoadedStopsTheRender)
{
    WriteText(Path("pic.tesu"), "PIC[]");
    // The name ends in ".png" but the content is text, so the content has to decide.
    WriteText(Path("broken.png"), "not a picture at all");
    fs::create_directory(m_dir / "folder.png");
    // Each failure says why: missing, or there but not a picture.
    const std::pair<std::string, std::string> cases[] = {
        {Path("broken.png"), "not a picture, or of a type that cannot be read"},
        {Path("missing.png"), std::strerror(ENOENT)},
        {Path("folder.png"), std::strerror(EISDIR)},
    };
    for (const auto& [picture, reason] : cases) {
        SCOPED_TRACE(picture);
        const CliResult r = RunCli({"render", Path("pic.tesu"), "-o", Path("out.png"), "--picture", picture, "-q"});
        EXPECT_EQ(r.status, 1);
        // A picture from the command line gives this single line. The second message, which names
        // the expression file, belongs to pictures that the file itself names.
        EXPECT_EQ(r.err, "tesu-cli: Load image " + picture + " failed: " + reason + "\n");
        EXPECT_FALSE(fs::exists(Path("out.png")));
    }
}

TEST_F(CliSettingsPicture, RandomStoresThePictureRelativeToTheExpression)
{
    WritePicture("in.png");
    // All the weight on PIC and a tree of one level make the expression a single PIC node.
    WriteText(Path("pic.ini"), "[Prob]\nPIC=10000\nBW=0\nRGB=0\nX=0\nY=0\nR=0\nR2=0\nR2C=0\nPHI=0\nXYM=0\nCIR=0\nSPIR=0\n"
                               "SPIRC=0\nMaxlevel=0\n");
    const fs::path cwd = fs::current_path();
    // The command below gets relative names only, and the process it starts inherits this folder.
    fs::current_path(m_dir);
    const CliResult r = RunCli({"random", "--settings", "pic.ini", "--picture", "in.png", "-o", "e.tesu", "--render",
                                "a.png", "--size", "5x4", "-q"});
    // Restored before the first assertion: a failing ASSERT leaves the test at once and would keep
    // the process in a folder that TearDown deletes.
    fs::current_path(cwd);
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream saved(Path("e.tesu"));
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "PIC[\\in.png]");
    // Runs from the former folder and without --picture, so the picture can be found only through
    // the name stored in e.tesu.
    const CliResult again = RunCli({"render", Path("e.tesu"), "-o", Path("b.png"), "--size", "5x4", "-q"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(QImage(QString::fromStdString(Path("a.png"))), QImage(QString::fromStdString(Path("b.png"))));
}

TEST_F(CliSettingsPicture, APictureWhosePathCannotBeNamedInAFileIsRefused)
{
    // A ".tesu" file ends a picture's name at "," or "]": such a picture would be saved under
    // a name that reads back as another file.
    WriteText(Path("pic.tesu"), "PIC[]");
    // The folders have to exist before WritePicture saves into them. They put the forbidden
    // character in the folder part, while "a,b.png" has it in the file name, so the whole path is
    // tested.
    fs::create_directories(m_dir / "p,q");
    fs::create_directories(m_dir / "r]s");
    fs::create_directories(m_dir / "tesu");
    WriteText(Path("tesu/one.tesu"), "PIC[]");
    for (const std::string& picture : {WritePicture("p,q/pic.png"), WritePicture("r]s/pic.png"), WritePicture("a,b.png")}) {
        const std::vector<std::string> commands[] = {
            {"render", Path("pic.tesu"), "-o", Path("out.png"), "--picture", picture},
            {"random", "-o", Path("out.tesu"), "--render", Path("out.png"), "--picture", picture},
            {"batch", "--count", "2", "--bitmap-dir", Path("out"), "--tesu-dir", Path("tesu-out"), "--picture", picture},
            {"batch", "--mode", "files", "--tesu-dir", Path("tesu"), "--bitmap-dir", Path("out"), "--picture", picture},
        };
        for (const auto& args : commands) {
            SCOPED_TRACE(args.front() + " " + picture);
            const CliResult r = RunCli(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "tesu-cli: --picture \"" + picture +
                                 "\": a picture whose path holds \",\" or \"]\" cannot be named in a .tesu file, "
                                 "which ends a picture's name there; rename the file or its folder\n");
            // None of the four commands may leave a file or create an output folder before it
            // refuses.
            EXPECT_FALSE(fs::exists(Path("out.png")));
            EXPECT_FALSE(fs::exists(Path("out.tesu")));
            EXPECT_FALSE(fs::exists(Path("out")));
            EXPECT_FALSE(fs::exists(Path("tesu-out")));
        }
    }
}
