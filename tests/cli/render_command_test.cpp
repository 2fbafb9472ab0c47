// tesu-cli render, random --render and formats, run as a separate process on files in a temporary folder.
#include "clirunner.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

#include "filetesting.h"

namespace {

using namespace filetesting;


// Used for trace labels: the words are set apart by single blanks and nothing is quoted.
std::string Join(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// A written picture read back as 0xffRRGGBB words; null when it cannot be read.
QImage LoadPicture(const std::string& path)
{
    QImage image(QString::fromStdString(path));
    if (image.isNull())
        return image;
    // One common format for palette, grey and colour files, so the tests can read pixels without
    // caring how a type stores them.
    return image.convertToFormat(QImage::Format_RGB32);
}

// Channels are kept as int so that they print as numbers and take the results of XByte and YByte
// without a cast.
struct Rgb {
    int r, g, b;
    // In C++20 this also provides !=, which the loops over whole pictures use.
    bool operator==(const Rgb&) const = default;
};

// Google Test finds this through the namespace of Rgb and prints colours as (r, g, b) in failure
// messages; without it the raw bytes would be shown.
std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << '(' << c.r << ", " << c.g << ", " << c.b << ')';
}

// x and y must lie inside the image. Alpha is dropped, so only the three colour channels take part
// in comparisons.
Rgb PixelAt(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p)};
}

// The byte that an "X" tree gives column i of a raster w wide: one sample at 0.499999 within
// the pixel, x = (i + dx) / w * 2 - 1, then (x + 1) / 2 * 255 truncated.
int XByte(int i, int w)
{
    // For column 150 of 300: 150.499999 / 300 * 2 - 1 is about 0.00333, and 1.00333 / 2 * 255 is
    // about 127.9, so the byte is 127. The steps are kept separate because a shortened formula
    // could round differently close to a whole number.
    const double x = (i + 0.499999) / w * 2 - 1;
    // For i from 0 to w - 1 the value stays below 255, so the cast cuts it to at most 254 and the
    // mask changes nothing.
    return static_cast<int>((x + 1) / 2 * 255) & 0xff;
}

// The same for a "Y" tree and row j of a raster h high; the sample lies at 0.50001.
int YByte(int j, int h)
{
    // The offset lies just above one half, where the one for columns lies just below. In the
    // middle row of an odd height y is therefore slightly positive: row 1 of 3 gives about
    // 0.000007, and the byte 127.
    const double y = (j + 0.50001) / h * 2 - 1;
    return static_cast<int>((y + 1) / 2 * 255) & 0xff;
}

// Both pictures have the same size and the same colour in every pixel.
::testing::AssertionResult SamePixels(const QImage& a, const QImage& b)
{
    // Comes first because two null images have equal sizes and no pixels, and would otherwise pass
    // as the same.
    if (a.isNull() || b.isNull())
        return ::testing::AssertionFailure() << "a picture could not be read";
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes " << a.width() << "x" << a.height() << " and " << b.width()
                                             << "x" << b.height();
    // Only the low 24 bits are compared, so a different alpha byte is no difference. The search
    // ends at the first mismatch and reports its place with both colours.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff))
                return ::testing::AssertionFailure() << "first difference at (" << x << ", " << y << "): "
                                                     << PixelAt(a, x, y) << " and " << PixelAt(b, x, y);
    return ::testing::AssertionSuccess();
}

// The formats that `tesu-cli formats` lists: the patterns of every entry, per section.
struct FormatList {
    // Entries as printed, including any that do not fit the expected pattern, so that a test can
    // complain about them.
    std::vector<std::string> readableLines, writableLines;
    std::set<std::string> readableExtensions, writableExtensions;   // ".bmp", lower case
};

// Reads the listing from top to bottom; a heading switches the two pointers to its section and the
// lines that follow are stored there. An entry such as "JPEG (*.jpg;*.jpeg)" adds one line and the
// extensions ".jpg" and ".jpeg".
FormatList ParseFormats(const std::string& out)
{
    FormatList list;
    // Null until the first heading has been met; lines before it are passed over.
    std::vector<std::string>* lines = nullptr;
    std::set<std::string>* extensions = nullptr;
    for (const std::string& line : Lines(out)) {
        if (line == "Readable:") {
            lines = &list.readableLines;
            extensions = &list.readableExtensions;
            continue;
        }
        if (line == "Writable:") {
            lines = &list.writableLines;
            extensions = &list.writableExtensions;
            continue;
        }
        if (lines == nullptr)
            continue;
        // Stored before the brackets are looked for, so a malformed entry still counts as a line
        // of its section.
        lines->push_back(line);
        // The last pair of brackets is taken, since the name of a type may contain brackets of its
        // own. Requiring close to lie after open keeps the length given to substr from wrapping
        // around.
        const auto open = line.rfind('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            continue;
        std::istringstream patterns(line.substr(open + 1, close - open - 1));
        for (std::string pattern; std::getline(patterns, pattern, ';');) {
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix. Patterns of another form are skipped.
            if (pattern.rfind("*.", 0) != 0)
                continue;
            // Drops the star and keeps the dot, so that "*.BMP" ends up as ".bmp" and can be
            // appended to a file name as it is.
            std::string extension = pattern.substr(1);
            // The parameter is unsigned char because std::tolower is undefined for negative values
            // other than EOF, which a plain char may hold.
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            extensions->insert(extension);
        }
    }
    return list;
}

} // namespace

// Neither --size nor --margins is given, so the 300 by 300 result comes from the defaults.
TEST(RenderCommand, DefaultSizeIs300By300WithXAcrossAndYDown)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string tree = folder.File("xy.tesu");
    // Red depends on the column alone, green on the row alone, and blue is 0 throughout, so
    // swapped axes or a flipped picture show up at once.
    WriteFile(tree, "rgb[X[],Y[],BW[-1]]");
    const std::string out = folder.File("xy.png");

    const CliResult result = RunCli({"render", tree, "-o", out, "-q"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    const QImage image = LoadPicture(out);
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.width(), 300);
    ASSERT_EQ(image.height(), 300);

    // Worked by hand: column or row k gives (k + 0.5) * 255 / 300 truncated, x growing to the
    // right and y growing downwards.
    const struct {
        int x, y;
        Rgb expected;
    } anchors[] = {
        {0, 0, {0, 0, 0}},       {1, 0, {1, 0, 0}},        {0, 1, {0, 1, 0}},         {100, 200, {85, 170, 0}},
        {150, 150, {127, 127, 0}}, {299, 0, {254, 0, 0}},  {0, 299, {0, 254, 0}},     {299, 299, {254, 254, 0}},
    };
    // These figures do not come from XByte and YByte, so a mistake shared by those helpers and the
    // program would still be noticed. One of them: column 100 gives 100.5 * 255 / 300 = 85.4, thus
    // 85.
    for (const auto& a : anchors)
        EXPECT_EQ(PixelAt(image, a.x, a.y), a.expected) << "at (" << a.x << ", " << a.y << ")";

    // All 90000 pixels are compared, but only the first five faults are printed. The counter rises
    // only on a mismatch, because && skips its right side otherwise.
    int wrong = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            if (PixelAt(image, x, y) != Rgb{XByte(x, 300), YByte(y, 300), 0} && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << PixelAt(image, x, y);
    EXPECT_EQ(wrong, 0);
}

TEST(RenderCommand, PixelsHoldTheConvertedChannels)
{
    // Colours of every pixel, row by row from the top, worked out by hand from the sample
    // positions (0.499999, 0.50001) and the conversion (v + 1) / 2 * 255 truncated.
    const struct {
        // The expression, written to in.tesu anew for each case.
        const char* text;
        const char* size;
        const char* extension;
        // Row by row from the top, left to right; its length must equal width times height.
        std::vector<Rgb> pixels;
    } cases[] = {
        // x = -0.500001 and 0.499999: 63.75 and 191.25.
        {"X[]", "2x1", ".png", {{63, 63, 63}, {191, 191, 191}}},
        {"X[]", "2x1", ".bmp", {{63, 63, 63}, {191, 191, 191}}},
        {"X[]", "2x1", ".BMP", {{63, 63, 63}, {191, 191, 191}}},
        // The top row is dark, the bottom one light.
        {"Y[]", "1x2", ".png", {{63, 63, 63}, {191, 191, 191}}},
        {"neg[X[]]", "2x1", ".png", {{191, 191, 191}, {63, 63, 63}}},
        {"BW[1.0]", "3x2", ".bmp", std::vector<Rgb>(6, {255, 255, 255})},
        {"BW[-1]", "2x2", ".png", std::vector<Rgb>(4, {0, 0, 0})},
        // 0.5 * 255 = 127.5, truncated.
        {"BW[0]", "2x1", ".png", {{127, 127, 127}, {127, 127, 127}}},
        {"RGB[1,0,-1]", "1x1", ".png", {{255, 127, 0}}},
        {"rgb[X[],Y[],BW[-1]]", "2x2", ".bmp", {{63, 63, 0}, {191, 63, 0}, {63, 191, 0}, {191, 191, 0}}},
        {"rgb[BW[0.5],neg[Y[]],X[]]", "2x1", ".png", {{191, 127, 63}, {191, 127, 191}}},
    };
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    // The last case traced: BW[0.5] gives 1.5 / 2 * 255 = 191.25, thus 191. The single row has y =
    // 0.00002, negated and converted to 127.497, thus 127. X gives 63 and 191 in the two columns.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + c.size + " as " + c.extension);
        const std::string tree = folder.File("in.tesu");
        WriteFile(tree, c.text);
        const std::string out = folder.File(std::string("out") + c.extension);
        const CliResult result = RunCli({"render", tree, "-o", out, "--size", c.size, "-q"});
        ASSERT_EQ(result.status, 0) << result.err;
        const QImage image = LoadPicture(out);
        ASSERT_FALSE(image.isNull());
        // Guards the indexing below. Pixel (x, y) is entry y * width + x, so in a picture 2 wide
        // (0, 1) is entry 2.
        ASSERT_EQ(static_cast<std::size_t>(image.width() * image.height()), c.pixels.size());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                EXPECT_EQ(PixelAt(image, x, y), c.pixels[static_cast<std::size_t>(y * image.width() + x)])
                    << "at (" << x << ", " << y << ")";
        // The next case may use the same name; if its render wrote nothing, the old picture must
        // not be there to be read instead.
        fs::remove(out);
    }
}

TEST(RenderCommand, AntialiasAveragesFourSamples)
{
    // Grey values of every pixel, row by row, without and with --antialias. The four samples
    // lie at (0.33333, 0.333331), (0.666666, 0.333331), (0.33333, 0.666661), (0.66666, 0.666661);
    // their converted values are summed and shifted right by 2.
    const struct {
        const char* text;
        const char* size;
        // Two lists of the same length, one grey value per pixel, since these expressions give the
        // same value to all three channels.
        std::vector<int> plain, antialiased;
    } cases[] = {
        // Column 1: 169 + 212 + 169 + 212 = 762, / 4 = 190 (191 from the single sample).
        // Column 0: 42 + 84 + 42 + 84 = 252, / 4 = 63.
        {"X[]", "2x1", {63, 191}, {63, 190}},
        // The middle column straddles x = 0: the single sample falls just left of it, two of
        // the four fall right of it: (0 + 255 + 0 + 255) / 4 = 127.
        {"if[X[],BW[1],BW[-1]]", "3x1", {0, 0, 255}, {0, 127, 255}},
        // The middle row straddles y = 0: the single sample falls just below it.
        {"if[Y[],BW[1],BW[-1]]", "1x3", {0, 255, 255}, {0, 127, 255}},
        // Only the upper left sample has both coordinates negative: (0 + 3 * 255) / 4 = 191.
        {"if[max[X[],Y[]],BW[1],BW[-1]]", "1x1", {255}, {191}},
        // Uniform pictures are not changed.
        {"BW[1]", "2x2", {255, 255, 255, 255}, {255, 255, 255, 255}},
        {"BW[0]", "1x1", {127}, {127}},
    };
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    for (const auto& c : cases) {
        const std::string tree = folder.File("in.tesu");
        WriteFile(tree, c.text);
        // The same file is rendered both ways, so a difference in the result comes from
        // --antialias alone.
        for (const bool antialias : {false, true}) {
            SCOPED_TRACE(std::string(c.text) + " at " + c.size + (antialias ? " antialiased" : " plain"));
            const std::string out = folder.File("out.png");
            std::vector<std::string> args{"render", tree, "-o", out, "--size", c.size, "-q"};
            if (antialias)
                args.push_back("--antialias");
            const CliResult result = RunCli(args);
            ASSERT_EQ(result.status, 0) << result.err;
            const QImage image = LoadPicture(out);
            ASSERT_FALSE(image.isNull());
            // Refers to one of the two lists without copying it; the size check that follows has
            // to pass before it is indexed.
            const std::vector<int>& expected = antialias ? c.antialiased : c.plain;
            ASSERT_EQ(static_cast<std::size_t>(image.width() * image.height()), expected.size());
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const int grey = expected[static_cast<std::size_t>(y * image.width() + x)];
                    EXPECT_EQ(PixelAt(image, x, y), (Rgb{grey, grey, grey})) << "at (" << x << ", " << y << ")";
                }
            // Both modes write to out.png, so the plain picture must be gone before the
            // antialiased one is made.
            fs::remove(out);
        }
    }
}

// Ten comparisons, five random expressions with and without antialiasing, and no tolerance: the
// two engines must agree in each pixel.
TEST(RenderCommand, EnginesWriteIdenticalPixels)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    for (const char* seed : {"1", "7", "23", "99", "2024"}) {
        const std::string tree = folder.File(std::string("seed") + seed + ".tesu");
        // Made once per seed and kept in a file, so both engines get exactly the same expression.
        const CliResult made = RunCli({"random", "--seed", seed, "-o", tree});
        ASSERT_EQ(made.status, 0) << made.err;
        for (const bool antialias : {false, true}) {
            SCOPED_TRACE(std::string("seed ") + seed + (antialias ? " antialiased" : " plain"));
            QImage pictures[2];
            const char* engines[2] = {"reference", "fast"};
            for (int e = 0; e < 2; ++e) {
                // BMP keeps the colours as they were calculated, so a difference points to the
                // engine and not to the encoding.
                const std::string out = folder.File(std::string(engines[e]) + ".bmp");
                // Both sides are odd, so an engine that worked through columns or rows in
                // even-sized groups would have a remainder to handle.
                std::vector<std::string> args{"render", tree, "-o", out, "--size", "61x47", "--engine", engines[e], "-q"};
                if (antialias)
                    args.push_back("--antialias");
                const CliResult result = RunCli(args);
                ASSERT_EQ(result.status, 0) << engines[e] << ": " << result.err;
                pictures[e] = LoadPicture(out);
                // Stops at an unreadable picture or a wrong size and names the engine, before the
                // two are compared.
                ASSERT_EQ(pictures[e].size(), QSize(61, 47)) << engines[e];
            }
            EXPECT_TRUE(SamePixels(pictures[0], pictures[1]));
        }
    }
}

// The picture keeps its calculated size and black bands are added on two opposite sides until the
// paper shape is reached. Where the spare rows or columns are odd in number, the extra one goes
// below or to the right.
TEST(RenderCommand, MarginsFrameThePictureInBlack)
{
    const struct {
        const char* margins;
        const char* size;
        int width, height;       // the picture as calculated
        int outWidth, outHeight; // the written file
        // Half of the spare space, truncated: for 533 columns around 500 that is 33 / 2 = 16.
        int left, top;           // where the picture lies in it
    } cases[] = {
        {"normal", "300x300", 300, 300, 300, 300, 0, 0},
        // Bands of 75 rows above and below.
        {"portrait-2:3", "300x300", 300, 300, 300, 450, 0, 75},
        {"portrait-3:4", "300x300", 300, 300, 300, 400, 0, 50},
        {"landscape-3:2", "300x300", 300, 300, 450, 300, 75, 0},
        // 1600 / 3 = 533 truncated; 16 black columns on the left and 17 on the right.
        {"landscape-4:3", "500x400", 500, 400, 533, 400, 16, 0},
        // 903 / 2 = 451 truncated; 75 black rows above and 76 below.
        {"portrait-2:3", "301x300", 301, 300, 301, 451, 0, 75},
        // Already 4:3: nothing added.
        {"landscape-4:3", "400x300", 400, 300, 400, 300, 0, 0},
    };
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string tree = folder.File("in.tesu");
    // Blue marks the picture; red and green tell where within it a pixel lies.
    WriteFile(tree, "rgb[X[],Y[],BW[1]]");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.margins) + " on " + c.size);
        const std::string out = folder.File("framed.png");
        const CliResult result = RunCli({"render", tree, "-o", out, "--size", c.size, "--margins", c.margins, "-q"});
        ASSERT_EQ(result.status, 0) << result.err;
        const QImage image = LoadPicture(out);
        ASSERT_FALSE(image.isNull());
        ASSERT_EQ(image.width(), c.outWidth);
        ASSERT_EQ(image.height(), c.outHeight);
        int wrong = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // The right and lower limits are exclusive: with top 75 and height 300, row 374
                // still belongs to the picture and row 375 is black.
                const bool inside = x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height;
                // Colours follow from the position within the picture and its own size, not the
                // size of the framed file. The expression must not be stretched over the bands.
                const Rgb expected = inside ? Rgb{XByte(x - c.left, c.width), YByte(y - c.top, c.height), 255}
                                            : Rgb{0, 0, 0};
                if (PixelAt(image, x, y) != expected && ++wrong <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << PixelAt(image, x, y) << ", not "
                                  << expected;
            }
        EXPECT_EQ(wrong, 0);
        // All cases write framed.png, so each must start without the picture of the one before.
        fs::remove(out);
    }
}

// The limit is tried in one direction at a time, with the other side a single pixel, which reaches
// the largest size without a large picture. The smallest size, 1x1, is included.
TEST(RenderCommand, SizesUpTo4096AreAccepted)
{
    const struct {
        const char* text;
        const char* size;
        int width, height;
        bool across;   // the grey values run along the row (X) or down the column (Y)
    } cases[] = {
        {"X[]", "4096x1", 4096, 1, true},
        {"Y[]", "1x4096", 1, 4096, false},
        {"X[]", "1x1", 1, 1, true},
    };
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + c.size);
        const std::string tree = folder.File("in.tesu");
        WriteFile(tree, c.text);
        const std::string out = folder.File("big.png");
        const CliResult result = RunCli({"render", tree, "-o", out, "--size", c.size, "-q"});
        ASSERT_EQ(result.status, 0) << result.err;
        const QImage image = LoadPicture(out);
        ASSERT_FALSE(image.isNull());
        ASSERT_EQ(image.width(), c.width);
        ASSERT_EQ(image.height(), c.height);
        const bool across = c.across;
        // The other side is 1, so one index k walks through the whole picture.
        const int length = across ? c.width : c.height;
        // The whole range -1 to 1 is spread over the pixels: first 0, last 254, middle 127.
        if (length == 4096) {
            EXPECT_EQ(PixelAt(image, 0, 0).r, 0);
            // Worked out: 2048.5 / 4096 * 255 = 127.53, truncated to 127. The anchors are fixed
            // numbers, independent of XByte and YByte.
            EXPECT_EQ(across ? PixelAt(image, 2048, 0).r : PixelAt(image, 0, 2048).r, 127);
            EXPECT_EQ(across ? PixelAt(image, 4095, 0).r : PixelAt(image, 0, 4095).r, 254);
        }
        int wrong = 0;
        for (int k = 0; k < length; ++k) {
            // For the 1x1 case the single sample lies next to 0 and the expected grey is 127.
            const int grey = across ? XByte(k, length) : YByte(k, length);
            const Rgb got = across ? PixelAt(image, k, 0) : PixelAt(image, 0, k);
            if (got != Rgb{grey, grey, grey} && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << k << " is " << got << ", not " << grey;
        }
        EXPECT_EQ(wrong, 0);
        fs::remove(out);
    }
}

// Both the refusal and its wording matter: a size that is too large must be told apart from one
// that is zero or cannot be read, and no output file may appear.
TEST(RenderCommand, BadSizesAndOptionsAreRefusedBeforeAnythingIsWritten)
{
    // Also marks the group of a case: where it is the expected message the size is too large,
    // elsewhere it must not be mentioned.
    const std::string kTooLarge = "Maximum resolution for x and y is 4096";
    const struct {
        std::vector<std::string> options;
        // Alternatives, of which one is enough. Apart from kTooLarge they are lower-case words,
        // because the exact wording is left open.
        std::vector<std::string> message;   // the message on standard error holds one of these
    } cases[] = {
        {{"--size", "4097x10"}, {kTooLarge}},
        {{"--size", "10x5000"}, {kTooLarge}},
        {{"--size", "4097x4097"}, {kTooLarge}},
        {{"--size", "99999999999x10"}, {kTooLarge}},
        // Otherwise the message speaks of the size or of pixels.
        {{"--size", "0x10"}, {"size", "pixel"}},
        {{"--size", "10x0"}, {"size", "pixel"}},
        {{"--size", "abc"}, {"size", "pixel"}},
        {{"--size", "10x"}, {"size", "pixel"}},
        {{"--size", "x10"}, {"size", "pixel"}},
        {{"--size", "10x10x10"}, {"size", "pixel"}},
        {{"--size", "1.5x10"}, {"size", "pixel"}},
        {{"--size", ""}, {"size", "pixel"}},
        {{"--size=-1x10"}, {"size", "pixel"}},
        {{"--margins", "square"}, {"margins"}},
        {{"--engine", "slow"}, {"engine"}},
    };
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string tree = folder.File("in.tesu");
    WriteFile(tree, "X[]");
    // 99999999999 does not fit a 32-bit integer, yet it must be reported as too large and not wrap
    // round to some other size. The negative size is joined to its option by "=", as a separate
    // word starting with "-" could be taken for an option.
    for (const auto& c : cases) {
        SCOPED_TRACE(Join(c.options));
        for (const char* extension : {".png", ".bmp"}) {
            const std::string out = folder.File(std::string("out") + extension);
            std::vector<std::string> args{"render", tree, "-o", out, "-q"};
            args.insert(args.end(), c.options.begin(), c.options.end());
            const CliResult result = RunCli(args);
            EXPECT_NE(result.status, 0);
            // A status of -1 stands for a program that did not end normally. It also differs from
            // 0, so without this check a crash would count as a refusal.
            EXPECT_NE(result.status, -1) << "the program did not end normally";
            std::string lower = result.err;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
            // The text is searched as printed and in lower case. The first finds kTooLarge with
            // its capital letter, the second finds "size" at the start of a sentence written
            // "Size".
            const bool told = std::any_of(c.message.begin(), c.message.end(), [&](const std::string& part) {
                return result.err.find(part) != std::string::npos || lower.find(part) != std::string::npos;
            });
            EXPECT_TRUE(told) << result.err;
            // Telling someone who typed "10x" about the maximum would send them the wrong way.
            if (c.message.front() != kTooLarge) {
                EXPECT_EQ(result.err.find(kTooLarge), std::string::npos) << "misleading message: " << result.err;
            }
            // The input must be the only file left, so neither an output nor a temporary file was
            // created.
            EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"in.tesu"});
        }
    }
}

TEST(RenderCommand, ExtensionChoosesTheImageType)
{
    // The type follows the last extension of the file's own name, whatever its letter case.
    const struct {
        const char* name;
        // The first bytes of a file of that type. Its own length decides how much of the output is
        // compared.
        std::string magic;
    } cases[] = {
        {"upper.BMP", "BM"},
        {"lower.bmp", "BM"},
        {"mixed.PnG", "\x89PNG"},
        {"archive.tar.jpg", "\xff\xd8\xff"},
        {"photo.jpeg", "\xff\xd8\xff"},
        {"photo.JPG", "\xff\xd8\xff"},
        {"wrong.png.bmp", "BM"},
        {"dotted.folder/inside.png", "\x89PNG"},
    };
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    // The folder's name contains a dot, so a search for the extension over the whole path rather
    // than the file name could go astray.
    fs::create_directory(folder.Path() / "dotted.folder");
    const std::string tree = folder.File("in.tesu");
    WriteFile(tree, "rgb[X[],Y[],BW[0]]");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = folder.File(c.name);
        const CliResult result = RunCli({"render", tree, "-o", out, "--size", "8x6", "-q"});
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string bytes = ReadFile(out);
        // The contents are checked, not just the name: "wrong.png.bmp" must start like a BMP file,
        // so the last extension wins.
        EXPECT_EQ(bytes.substr(0, c.magic.size()), c.magic);
        const QImage image = LoadPicture(out);
        // A correct signature does not prove a complete picture, so the file is decoded as well.
        EXPECT_EQ(image.size(), QSize(8, 6));
        fs::remove(out);
    }
}

TEST(RenderCommand, NameWithoutWritableTypeWritesNothing)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    // A folder named like a picture. The case "pics.png/picture" has no extension of its own and
    // must not borrow the one of its folder.
    fs::create_directory(folder.Path() / "pics.png");
    const std::string tree = folder.File("in.tesu");
    WriteFile(tree, "X[]");
    // An earlier file of an unknown type stays as it was.
    const std::string kept = folder.File("kept.foo");
    WriteFile(kept, "not a picture");
    // Lists the input, the kept file and the folder, the state to which each failed run is
    // compared.
    const std::vector<std::string> before = FolderEntries(folder.Path());

    // An unknown extension, none at all, an unknown one after a known one, a dot with nothing
    // after it, and a name that already exists.
    const char* names[] = {
        "picture.foo", "picture", "picture.png.foo", "picture.", "kept.foo",
        // A dot in a folder name is no extension.
        "pics.png/picture",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string out = folder.File(name);
        const CliResult result = RunCli({"render", tree, "-o", out, "--size", "4x4", "-q"});
        EXPECT_NE(result.status, 0);
        // The message must quote the path as it was given, so that the user can see which name was
        // turned down.
        EXPECT_NE(result.err.find("Can not save bitmap \"" + out + "\""), std::string::npos) << result.err;
        EXPECT_EQ(FolderEntries(folder.Path()), before);
        // The listing of the outer folder does not show what lies inside pics.png, so that folder
        // is looked at separately.
        EXPECT_TRUE(FolderEntries(folder.Path() / "pics.png").empty());
        // Content is compared as well as presence: an output opened for writing before its type
        // was checked would have been emptied.
        EXPECT_EQ(ReadFile(kept), "not a picture");
    }
}

TEST(RenderCommand, OutputThatCannotBeWrittenLeavesEverythingAsItWas)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string tree = folder.File("in.tesu");
    WriteFile(tree, "BW[1]");
    // A folder in the place of the picture.
    fs::create_directory(folder.Path() / "taken.png");
    // A file inside lets the test see that the folder survives with its contents, not just that
    // something of that name exists.
    WriteFile(folder.File("taken.png/inside.txt"), "keep");
    const std::vector<std::string> before = FolderEntries(folder.Path());

    // Here the types are all writable, unlike in the test before, so the failure comes from the
    // place: a folder already has the name, or one or two levels of folders are missing.
    const std::string names[] = {"taken.png", "missing/out.png", "missing/deeper/out.bmp"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string out = folder.File(name);
        const CliResult result = RunCli({"render", tree, "-o", out, "--size", "4x4", "-q"});
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.status, -1) << "the program did not end normally";
        // Only the path is looked for; the rest of the message is not fixed by this test.
        EXPECT_NE(result.err.find(out), std::string::npos) << result.err;
        // No folder is created and no temporary file is left behind.
        EXPECT_EQ(FolderEntries(folder.Path()), before);
    }
    // A listing gives names alone, and a file put in the folder's place would have the same name.
    // Hence these three checks on the folder itself.
    EXPECT_TRUE(fs::is_directory(folder.Path() / "taken.png"));
    EXPECT_EQ(FolderEntries(folder.Path() / "taken.png"), std::vector<std::string>{"inside.txt"});
    EXPECT_EQ(ReadFile(folder.File("taken.png/inside.txt")), "keep");
}

TEST(RenderCommand, ExistingPictureIsReplacedOnlyBySuccess)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string good = folder.File("good.tesu");
    WriteFile(good, "BW[1]");
    const std::string bad = folder.File("bad.tesu");
    // The third child and the closing bracket are missing, so loading fails.
    WriteFile(bad, "rgb[X[],Y[]");
    const std::string out = folder.File("out.bmp");
    // Plain text and no real BMP, so it cannot be mistaken for the result of a render.
    const std::string former = "an earlier picture";

    // Failures of every kind leave the earlier file intact.
    const std::vector<std::string> failures[] = {
        {"render", bad, "-o", out, "-q"},
        {"render", folder.File("missing.tesu"), "-o", out, "-q"},
        {"render", good, "-o", out, "--size", "5000x10", "-q"},
        {"render", good, "-o", out, "--size", "0x10", "-q"},
        {"render", good, "-o", out, "--margins", "square", "-q"},
    };
    // An expression that does not load, an input that is missing, two sizes that are refused and
    // an unknown margin name. None of them may touch the file at -o.
    for (const auto& args : failures) {
        SCOPED_TRACE(Join(args));
        // Written again for each case, so a file damaged by one failure does not make the next
        // ones fail too.
        WriteFile(out, former);
        const CliResult result = RunCli(args);
        EXPECT_NE(result.status, 0);
        EXPECT_EQ(ReadFile(out), former);
        // Lists the whole folder, so a temporary file left by a failed run is noticed as well.
        EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"bad.tesu", "good.tesu", "out.bmp"}));
    }

    // A successful render replaces it.
    WriteFile(out, former);
    const CliResult result = RunCli({"render", good, "-o", out, "--size", "3x2", "-q"});
    ASSERT_EQ(result.status, 0) << result.err;
    const QImage image = LoadPicture(out);
    ASSERT_EQ(image.size(), QSize(3, 2));
    // The last pixel of the raster is white, as BW[1] demands, so the new picture was written to
    // its end.
    EXPECT_EQ(PixelAt(image, 2, 1), (Rgb{255, 255, 255}));
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"bad.tesu", "good.tesu", "out.bmp"}));
}

TEST(RenderCommand, InputThatDoesNotLoadIsReported)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    // Node names depend on letter case, so "Sin" is unknown where "sin" would do. In the fourth
    // text the blank between "]" and "," is the fault, although blanks are skipped in other
    // places.
    const char* malformed[] = {
        "rgb[X[],Y[]",       // a child missing
        "Sin[X[]]",          // no such node name
        "BW[1.5]",           // a parameter above 1
        "rgb[X[] ,Y[],BW[0]]",
        "",
    };
    for (const char* text : malformed) {
        SCOPED_TRACE(text);
        const std::string tree = folder.File("bad.tesu");
        WriteFile(tree, text);
        // The output name is good, so the expression is the only thing that can be turned down.
        const CliResult result = RunCli({"render", tree, "-o", folder.File("out.png"), "--size", "4x4"});
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.err.find("Error loading TESU function"), std::string::npos) << result.err;
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"bad.tesu"});
    }

    // A file that is not there, and a folder in its place: said so, without a loading error.
    fs::create_directory(folder.Path() / "folder.tesu");
    // These inputs fail before there is any text to parse, and the message should not suggest a
    // fault in the expression.
    for (const std::string name : {"missing.tesu", "folder.tesu"}) {
        SCOPED_TRACE(name);
        const std::string tree = folder.File(name);
        const CliResult result = RunCli({"render", tree, "-o", folder.File("out.png"), "--size", "4x4"});
        EXPECT_NE(result.status, 0);
        // The path must appear, so that the user knows which input was meant.
        EXPECT_NE(result.err.find(tree), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("Error loading TESU function"), std::string::npos) << result.err;
        // The listing is the same for both names: folder.tesu was made before the loop and
        // missing.tesu must not come into being.
        EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"bad.tesu", "folder.tesu"}));
    }

    // No output named at all.
    const CliResult result = RunCli({"render", folder.File("bad.tesu")});
    EXPECT_NE(result.status, 0);
    EXPECT_FALSE(result.err.empty());
}

// Three behaviours in turn: silent with -q, silent by default when standard error is not a
// terminal, and plain percentage lines with -v.
TEST(RenderCommand, ProgressOnStandardError)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string tree = folder.File("in.tesu");
    WriteFile(tree, "X[]");
    const std::string out = folder.File("out.png");

    for (const char* quiet : {"-q", "--quiet"}) {
        SCOPED_TRACE(quiet);
        // A large picture, one of 100 pixels, and one of a single pixel, where progress has no
        // steps to report between start and end.
        for (const char* size : {"300x300", "25x4", "1x1"}) {
            // Removed first, so that the check for the file shows that this run wrote it.
            fs::remove(out);
            const CliResult result = RunCli({"render", tree, "-o", out, "--size", size, quiet});
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err, "") << size;
            EXPECT_EQ(result.out, "") << size;
            EXPECT_TRUE(fs::is_regular_file(out)) << size;
        }
    }

    // Standard error is a pipe here: without -v nothing is shown but what goes wrong, as a
    // log of a script wants it; with -v in the random command too.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"render", tree, "-o", out, "--size", "300x300"},
             {"random", "--seed", "5", "-o", folder.File("r.tesu"), "--render", out, "--size", "300x300"}}) {
        // The first word is the command, which is what tells the two rounds apart.
        SCOPED_TRACE(args.front());
        fs::remove(out);
        const CliResult result = RunCli(args);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(fs::is_regular_file(out));
    }

    // With -v: plain lines, each ending in a percentage that never goes back, the last one 100%.
    for (const char* size : {"300x300", "25x4", "1x1"}) {
        SCOPED_TRACE(size);
        fs::remove(out);
        const CliResult result = RunCli({"render", tree, "-o", out, "--size", size, "-v"});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(fs::is_regular_file(out));
        ASSERT_FALSE(result.err.empty());
        EXPECT_EQ(result.err.back(), '\n');
        // A carriage return would redraw one line and an escape would start a terminal control
        // sequence; neither belongs in output read from a pipe or kept in a log.
        EXPECT_EQ(result.err.find('\r'), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
        const std::vector<std::string> lines = Lines(result.err);
        ASSERT_FALSE(lines.empty());
        // Below any percentage, so a first line of 0% is accepted.
        int previous = -1;
        for (const std::string& line : lines) {
            ASSERT_FALSE(line.empty());
            ASSERT_EQ(line.back(), '%') << line;
            // Starts at the character before the "%" and goes back to the last one that is no
            // digit. In "at 42%" the search begins at index 4 and stops at the blank at 2, so the
            // number is the two characters from index 3.
            const std::size_t digits = line.find_last_not_of("0123456789", line.size() - 2);
            // A line made of a number and "%" alone finds no such character and fails: some text
            // has to come before the percentage.
            ASSERT_NE(digits, std::string::npos) << line;
            const std::string number = line.substr(digits + 1, line.size() - digits - 2);
            // Catches a line whose "%" has no digits in front of it, which std::stoi could not
            // convert.
            ASSERT_FALSE(number.empty()) << line;
            const int percent = std::stoi(number);
            // Equal values are allowed, so a percentage may be repeated but must not fall.
            EXPECT_GE(percent, previous) << line;
            EXPECT_LE(percent, 100) << line;
            previous = percent;
        }
        // After the loop this is the percentage of the last line.
        EXPECT_EQ(previous, 100) << result.err;
        // The small pictures may finish too soon to show steps in between, so only the large one
        // has to print at least three lines.
        if (std::string(size) == "300x300") {
            EXPECT_GE(lines.size(), 3u) << "a large picture shows intermediate progress: " << result.err;
        }
    }
}

// One seed is run with the expression printed, with it saved, and with a picture each time. Asking
// for a picture must not change the expression, and both pictures must match a render of that
// expression.
TEST(RandomRender, PictureEqualsRenderOfTheWrittenExpression)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    // The reference for the whole test: seed 7 without a picture.
    const CliResult plain = RunCli({"random", "--seed", "7"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_FALSE(plain.out.empty());

    for (const char* size : {"120x90", "300x300"}) {
        SCOPED_TRACE(size);
        // The expression on standard output.
        const std::string printedPicture = folder.File("printed.png");
        const CliResult printed = RunCli({"random", "--seed", "7", "--render", printedPicture, "--size", size, "-q"});
        ASSERT_EQ(printed.status, 0) << printed.err;
        // Drawing must not use up random numbers that the expression needs, or the same seed would
        // print another tree.
        EXPECT_EQ(printed.out, plain.out);
        EXPECT_EQ(printed.err, "");

        // The expression in a file: nothing on standard output.
        const std::string savedTree = folder.File("saved.tesu");
        const std::string savedPicture = folder.File("saved.bmp");
        const CliResult saved =
            RunCli({"random", "--seed", "7", "-o", savedTree, "--render", savedPicture, "--size", size, "-q"});
        ASSERT_EQ(saved.status, 0) << saved.err;
        EXPECT_EQ(saved.out, "");
        // The saved file ends without a newline, while standard output gets one after the
        // expression.
        EXPECT_EQ(ReadFile(savedTree) + "\n", plain.out);

        // Rendering the expression again gives the same picture.
        const std::string printedTree = folder.File("printed.tesu");
        // Written exactly as printed, newline included, so this also shows that output redirected
        // to a file can be loaded again.
        WriteFile(printedTree, printed.out);
        const std::string again = folder.File("again.png");
        const CliResult rendered = RunCli({"render", printedTree, "-o", again, "--size", size, "-q"});
        ASSERT_EQ(rendered.status, 0) << rendered.err;
        const QImage reference = LoadPicture(again);
        // Compared before the pixels so that a wrong size is reported as such; an unreadable
        // picture is caught by SamePixels.
        ASSERT_EQ(reference.size(), LoadPicture(printedPicture).size());
        EXPECT_TRUE(SamePixels(LoadPicture(printedPicture), reference));
        // One file is BMP and the other PNG, so their pixels are compared and not their bytes.
        EXPECT_TRUE(SamePixels(LoadPicture(savedPicture), reference));
    }

    // The render options apply to random --render as well.
    const std::string framed = folder.File("framed.png");
    const CliResult result = RunCli({"random", "--seed", "7", "--render", framed, "--size", "300x300", "--margins",
                                     "portrait-2:3", "--antialias", "-q"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string again = folder.File("framed-again.png");
    // printed.tesu was left by the loop above. Both of its rounds used seed 7, so it holds the
    // expression drawn here.
    const CliResult rendered = RunCli({"render", folder.File("printed.tesu"), "-o", again, "--size", "300x300",
                                       "--margins", "portrait-2:3", "--antialias", "-q"});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    const QImage picture = LoadPicture(framed);
    // Portrait 2:3 turns 300 columns into 300 * 3 / 2 = 450 rows, so the margins were applied and
    // not just accepted.
    EXPECT_EQ(picture.size(), QSize(300, 450));
    EXPECT_TRUE(SamePixels(picture, LoadPicture(again)));
}

TEST(RandomRender, PictureThatCannotBeSavedFails)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    // An extension that stands for no image type.
    const std::string out = folder.File("picture.foo");
    const CliResult result = RunCli({"random", "--seed", "7", "--render", out, "-q"});
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find("Can not save bitmap \"" + out + "\""), std::string::npos) << result.err;
    // Nothing may be written in place of the picture, neither under its name nor under a temporary
    // one.
    EXPECT_TRUE(FolderEntries(folder.Path()).empty());
}

TEST(FormatsCommand, ListsReadableAndWritableTypes)
{
    const CliResult result = RunCli({"formats"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    const auto readable = std::find(lines.begin(), lines.end(), "Readable:");
    const auto writable = std::find(lines.begin(), lines.end(), "Writable:");
    ASSERT_NE(readable, lines.end()) << result.out;
    ASSERT_NE(writable, lines.end()) << result.out;
    // The order of the sections is part of the output. Both iterators are known to point at real
    // lines by now, so comparing them says which heading comes first.
    EXPECT_LT(readable, writable);

    const FormatList list = ParseFormats(result.out);
    ASSERT_FALSE(list.readableLines.empty());
    ASSERT_FALSE(list.writableLines.empty());
    // Every entry names its type and its patterns.
    for (const auto* section : {&list.readableLines, &list.writableLines})
        for (const std::string& line : *section) {
            // The bracket follows the name after a blank and opens with a "*." pattern, the form
            // on which ParseFormats relies.
            EXPECT_NE(line.find(" (*."), std::string::npos) << line;
            EXPECT_EQ(line.back(), ')') << line;
        }
    // Name and pattern must stand on the same line, so "*.bmp" listed under another type would not
    // count.
    auto listed = [](const std::vector<std::string>& section, const std::string& name, const std::string& pattern) {
        return std::any_of(section.begin(), section.end(), [&](const std::string& line) {
            return line.find(name) != std::string::npos && line.find(pattern) != std::string::npos;
        });
    };
    // BMP and JPEG are asked for by name in both sections; the rest of the list may vary with the
    // image plugins that Qt finds.
    EXPECT_TRUE(listed(list.writableLines, "BMP", "*.bmp")) << result.out;
    EXPECT_TRUE(listed(list.writableLines, "JPEG", "*.jpg")) << result.out;
    EXPECT_TRUE(listed(list.readableLines, "BMP", "*.bmp")) << result.out;
    EXPECT_TRUE(listed(list.readableLines, "JPEG", "*.jpg")) << result.out;
}

// The listing is held against what render really does: writable extensions must produce a file,
// and extensions found only among the readable ones must be refused.
TEST(FormatsCommand, ListedTypesAreTheOnesThatSave)
{
    const CliResult listing = RunCli({"formats"});
    ASSERT_EQ(listing.status, 0) << listing.err;
    const FormatList list = ParseFormats(listing.out);
    // With an empty set the loop below would check nothing and the test would pass without having
    // shown anything.
    ASSERT_FALSE(list.writableExtensions.empty()) << listing.out;

    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string tree = folder.File("in.tesu");
    WriteFile(tree, "rgb[X[],Y[],BW[0]]");

    // Every writable type writes a picture.
    for (const std::string& extension : list.writableExtensions) {
        SCOPED_TRACE(extension);
        // The extension already begins with its dot, for example ".bmp".
        const std::string out = folder.File("picture" + extension);
        const CliResult result = RunCli({"render", tree, "-o", out, "--size", "16x16", "-q"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(fs::is_regular_file(out));
        // file_size throws for a missing file, so existence is asked first and a missing picture
        // counts as 0 bytes, which fails the check.
        EXPECT_GT(fs::exists(out) ? fs::file_size(out) : 0u, 0u);
        // Keeps the folder down to in.tesu, which the exact listing in the second loop depends on.
        fs::remove(out);
    }

    // A type that can only be read is refused like an unknown one.
    for (const std::string& extension : list.readableExtensions) {
        // Types that can also be written were covered by the first loop.
        if (list.writableExtensions.count(extension) != 0)
            continue;
        SCOPED_TRACE(extension);
        const std::string out = folder.File("picture" + extension);
        const CliResult result = RunCli({"render", tree, "-o", out, "--size", "16x16", "-q"});
        EXPECT_NE(result.status, 0);
        // The wording is the one used for an unknown extension: for saving, a type that can only
        // be read is no better than none.
        EXPECT_NE(result.err.find("Can not save bitmap \"" + out + "\""), std::string::npos) << result.err;
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"in.tesu"});
    }
}
