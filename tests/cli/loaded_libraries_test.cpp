// What tesu-cli loads: commands that read no picture and write none but PNG (which Tesu encodes
// itself) load nothing of Qt (not even QtCore, with ICU) or the window system; the others load
// the image codecs and still read and write pictures.
#include "clirunner.h"
#include "filetesting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using filetesting::TempFolder;

// The shared objects the run loaded, as the dynamic linker reports them (LD_DEBUG=files): every
// line that names a file it opened.
std::string LoadedObjects(const std::vector<std::string>& args, CliResult& result)
{
    setenv("LD_DEBUG", "files", 1);
    result = RunCli(args);
    unsetenv("LD_DEBUG");
    std::istringstream lines(result.err);
    std::string line, loaded;
    while (std::getline(lines, line))
        if (line.find("file=") != std::string::npos)
            loaded += line + "\n";
    return loaded;
}

// Libraries of Qt and of the window system that its GUI module brings along.
const char* const kQtAndWindowSystem[] = {"libQt6Core", "libicu", "libQt6Gui", "libX11", "libxcb", "libEGL", "libGLX", "libOpenGL",
                                     "libfontconfig", "libfreetype", "libharfbuzz", "libxkbcommon"};

} // namespace

TEST(LoadedLibraries, OnlyCommandsWithPicturesOtherThanPngLoadTheImageCodecs)
{
    TempFolder folder;
    const std::string tesu = folder.File("a.tesu");
    ASSERT_EQ(RunCli({"random", "--seed", "5", "--default-settings", "-o", tesu}).status, 0);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool codecs;   // reads a picture, or writes one of a type other than PNG
    };
    const Case cases[] = {
        {"a new expression", {"random", "--seed", "1", "--default-settings"}, false},
        {"a new expression saved", {"random", "--seed", "2", "--default-settings", "-o", folder.File("b.tesu")}, false},
        {"an expression shown", {"show", tesu, "--tree"}, false},
        {"a picture rendered", {"render", tesu, "-o", folder.File("a.bmp"), "--size", "16x12"}, true},
        {"a new expression and its picture",
         {"random", "--seed", "3", "--default-settings", "-o", folder.File("c.tesu"), "--render", folder.File("c.jpg")},
         true},
        {"the types listed", {"formats"}, true},
        {"a PNG rendered", {"render", tesu, "-o", folder.File("a.png"), "--size", "16x12"}, false},
        {"a PNG on standard output", {"render", tesu, "-o", "-", "--size", "16x12"}, false},
        {"a new expression and its PNG",
         {"random", "--seed", "4", "--default-settings", "-o", folder.File("d.tesu"), "--render", folder.File("d.png")},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CliResult result;
        const std::string loaded = LoadedObjects(c.args, result);
        ASSERT_EQ(result.status, 0) << result.err;
        ASSERT_NE(loaded.find("libstdc++"), std::string::npos) << "the dynamic linker reported nothing";
        EXPECT_EQ(loaded.find("tesu_qtimagecodecs") != std::string::npos, c.codecs);
        if (!c.codecs) {
            for (const char* library : kQtAndWindowSystem)
                EXPECT_EQ(loaded.find(library), std::string::npos) << library;
        }
    }
    // The pictures are there, read back with the expressions they carry.
    EXPECT_EQ(RunCli({"show", folder.File("c.jpg")}).out, RunCli({"show", folder.File("c.tesu")}).out);
    EXPECT_EQ(RunCli({"show", folder.File("d.png")}).out, RunCli({"show", folder.File("d.tesu")}).out);
    EXPECT_EQ(RunCli({"show", folder.File("a.png")}).out, RunCli({"show", tesu}).out);
    EXPECT_TRUE(std::filesystem::exists(folder.File("a.bmp")));
}
