// The maths library's fingerprint: shown by --version, and changed, with the program still
// working, when glibc is told to leave out its FMA implementations of the maths functions.
#include "clirunner.h"

#include "filetesting.h"
#include "mathsfingerprint.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

namespace {

using namespace filetesting;

// What glibc's processor checks are told: AVX2 and FMA are not there.
constexpr const char* kWithoutFma = "glibc.cpu.hwcaps=-AVX2,-FMA,-AVX2_Usable,-FMA_Usable";

// Runs tesu-cli with GLIBC_TUNABLES set to `tunables` (none when empty).
CliResult RunWithTunables(const std::vector<std::string>& args, const std::string& tunables)
{
    const char* before = std::getenv("GLIBC_TUNABLES");
    const std::string saved = before ? before : "";
    if (tunables.empty())
        unsetenv("GLIBC_TUNABLES");
    else
        setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
    CliResult result = RunCli(args);
    if (before)
        setenv("GLIBC_TUNABLES", saved.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
    return result;
}

// The fingerprint that --version shows, or empty.
std::string VersionFingerprint(const CliResult& version)
{
    const std::string label = "maths library fingerprint ";
    const auto at = version.out.find(label);
    if (at == std::string::npos)
        return {};
    return version.out.substr(at + label.size(), 16);
}

TEST(MathsFingerprint, VersionShowsSixteenHexDigitsThatAreThoseOfThisProcess)
{
    const CliResult version = RunWithTunables({"--version"}, "");
    ASSERT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out.rfind("tesu-cli ", 0), 0u) << version.out;
    const std::string fingerprint = VersionFingerprint(version);
    ASSERT_EQ(fingerprint.size(), 16u) << version.out;
    EXPECT_EQ(fingerprint.find_first_not_of("0123456789abcdef"), std::string::npos) << fingerprint;
    // The same library on the same machine: the same calls give the same results.
    EXPECT_EQ(fingerprint, MathsFingerprint());
    EXPECT_EQ(VersionFingerprint(RunWithTunables({"--version"}, "")), fingerprint);
}

TEST(MathsFingerprint, ChangesWithoutGlibcsFmaPathsWhileThePicturesStillRender)
{
    const std::string here = VersionFingerprint(RunWithTunables({"--version"}, ""));
    const CliResult version = RunWithTunables({"--version"}, kWithoutFma);
    ASSERT_EQ(version.status, 0) << version.err;
    const std::string without = VersionFingerprint(version);
    ASSERT_EQ(without.size(), 16u) << version.out;
    if (without == here) {
        __builtin_cpu_init();
        ASSERT_FALSE(__builtin_cpu_supports("fma") && __builtin_cpu_supports("avx2"))
            << "this processor has FMA and AVX2, yet switching them off left the maths library's results alone";
        GTEST_SKIP() << "this processor has no FMA or no AVX2: glibc uses its plain implementations already, so "
                        "the tunables change nothing";
    }

    // The program works as before under the other implementations: a render, and a batch
    // whose manifest records the fingerprint it was made under.
    TempFolder folder{"tesu-cli-fingerprint"};
    const std::string tree = folder.File("in.tesu");
    WriteFile(tree, "rgb[sin[times[X[],BW[0.900000]]],exp[times[X[],Y[]]],ln[plus[Y[],R[]]]]");
    const CliResult render = RunWithTunables({"render", tree, "-o", folder.File("out.png"), "--size", "40x30"}, kWithoutFma);
    ASSERT_EQ(render.status, 0) << render.err;
    EXPECT_EQ(QImage(QString::fromStdString(folder.File("out.png"))).size(), QSize(40, 30));

    const std::string out = folder.File("batch");
    const CliResult batch = RunWithTunables({"batch", "--seed", "9", "--default-settings", "--count", "2", "--size",
                                             "24x24", "--bitmap-dir", out, "--tesu-dir", out, "-q"},
                                            kWithoutFma);
    ASSERT_EQ(batch.status, 0) << batch.err;
    const std::vector<std::string> lines = Lines(ReadFile(out + "/tesu-manifest.tsv"));
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].substr(lines[i].rfind('\t') + 1), without) << lines[i];

    // Resuming here meets pictures of the other fingerprint, and says so.
    const CliResult resumed = RunWithTunables({"batch", "--seed", "9", "--default-settings", "--count", "3", "--size",
                                               "24x24", "--bitmap-dir", out, "--tesu-dir", out, "-q",
                                               "--skip-existing"},
                                              "");
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_NE(resumed.err.find("maths library fingerprint " + without), std::string::npos) << resumed.err;
    EXPECT_NE(resumed.err.find(here), std::string::npos) << resumed.err;
}

} // namespace
