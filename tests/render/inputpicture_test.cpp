// The input picture's logic over a fake decoder: skips, failures and their questions, the 4096 limit, blank pictures.
#include "inputpicture.h"
#include "messagesink.h"
#include "picturedecoder.h"
#include "pictureusers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

// What the message sink and the picture users were told, in order, in one list.
using EventLog = std::vector<std::string>;

// Writes each message into the shared log with a prefix for its kind, "show:" or "ask:", so that
// one comparison checks the text, the kind and the order against the events of the picture users.
// The icon is not recorded.
class RecordingMessages final : public MessageSink {
public:
    explicit RecordingMessages(EventLog& log) : m_log(log) {}

    void ShowMessage(const std::string& text, MessageIcon) override { m_log.push_back("show:" + text); }
    bool AskYesNo(const std::string& text) override
    {
        m_log.push_back("ask:" + text);
        if (answers.empty())
            return true;
        // Answers are used up from the front, one per question, so a test can script a sequence.
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<bool> answers;   // the answers to the next questions; Yes once they run out

private:
    EventLog& m_log;
};

// Shares its log with the message sink, which lets a test see whether a message came before or
// after a stop, a status change or a notification.
class RecordingUsers final : public PictureUsers {
public:
    explicit RecordingUsers(EventLog& log) : m_log(log) {}

    void StopPictureUsers() override { m_log.push_back("stop"); }
    void NotifyPictureUsers(int width, int height) override
    {
        m_log.push_back("notify:" + std::to_string(width) + "x" + std::to_string(height));
    }
    void PictureStatusChanged(const std::string& text) override { m_log.push_back("status:" + text); }

private:
    EventLog& m_log;
};

// The colour of pixel (x, y) of the fake picture number `seed`: every column and row differs.
std::uint32_t PatternPixel(int x, int y, int seed)
{
    // The first and third components alone would repeat after 256 columns or rows if only their
    // low bytes are kept, so the second carries the higher bits of x and y. With seed 1, columns
    // 44 and 300 of row 0 give 84 and 340, equal in the low byte, but 1 and 9 in the second
    // component.
    return PackRgb(x + seed * 40, (x >> 8) * 8 + (y >> 8) + seed, y * 3 + seed);
}

// One request to the decoder, with the size limits it was given; the length of the list tells
// whether a load was skipped or tried.
struct DecodeCall {
    std::string path;
    int maxWidth;
    int maxHeight;
};

// A decoder over a table of made-up files, each with its full size and pattern; any other path fails.
class FakeDecoder final : public PictureDecoder {
public:
    struct File {
        int width;
        int height;
        int seed;
    };

    bool Decode(const std::string& path, int maxWidth, int maxHeight, Raster& picture, int& fullWidth,
                int& fullHeight) override
    {
        // Recorded before anything can fail, so failed tries count in calls as well.
        calls.push_back({path, maxWidth, maxHeight});
        const auto it = files.find(path);
        if (it == files.end())
            return false;
        if (succeedWithoutPixels) {
            // The raster is emptied and the full size is left unwritten, although the result says
            // success.
            picture.Release();
            return true;
        }
        const File& file = it->second;
        // The full size is reported uncut even when fewer pixels are delivered: a 5000x3000 file
        // asked for within 4096x4096 reports 5000 but fills only 4096 columns.
        fullWidth = file.width;
        fullHeight = file.height;
        const int width = ignoreLimits ? file.width : std::min(file.width, maxWidth);
        const int height = ignoreLimits ? file.height : std::min(file.height, maxHeight);
        // Both loops start at 0 and the pattern depends on the position alone, so a limited
        // picture is the top-left corner of the full one, not a scaled copy.
        picture.Create(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.Pixel(x, y) = PatternPixel(x, y, file.seed);
        return true;
    }

    std::map<std::string, File> files;
    std::vector<DecodeCall> calls;
    bool ignoreLimits = false;          // gives the whole picture whatever it is asked for
    bool succeedWithoutPixels = false;  // claims success but delivers no picture
};

// Builds the picture a test expects from the same formula the decoder uses. Since a pixel does not
// depend on the picture's size, Pattern(4096, 3000, 3) is also the right answer for the top-left
// part of a 5000x3000 file with seed 3.
Raster Pattern(int width, int height, int seed)
{
    Raster raster(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            raster.Pixel(x, y) = PatternPixel(x, y, seed);
    return raster;
}

::testing::AssertionResult IsBlack(const Raster& raster, int width, int height)
{
    // The size is compared first, so a wrong size fails with its own text and the loops below stay
    // within the raster.
    if (raster.Width() != width || raster.Height() != height)
        return ::testing::AssertionFailure() << "size " << raster.Width() << "x" << raster.Height() << ", expected "
                                             << width << "x" << height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (raster.Pixel(x, y) != 0)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                                     << raster.Pixel(x, y);
    return ::testing::AssertionSuccess();
}

const std::string kSunset = "/pics/sunset.png";
// Differs from kSunset only in the case of one letter, which is what the path comparison test
// needs.
const std::string kSunsetUpper = "/pics/Sunset.png";
const std::string kWide = "/pics/wide.png";
// Has no entry in the fixture's decoder table, so decoding it fails.
const std::string kMissing = "/pics/missing.png";
const std::string kNoPicture = "No picture loaded";

// The text expected when a mode 1 load fails; it is shown without a question.
std::string FailedText(const std::string& path)
{
    return "Load image " + path + " failed.\n";
}

// The text expected when a mode 0 load fails. Tests compare it character by character, so any
// change of wording in the picture class must be made here too.
std::string FailedQuestion(const std::string& path)
{
    return "Load image " + path + " failed.\nReport further lod image errors?";
}

// Puts a fresh picture over the fakes for each test. The member order matters: the log comes first
// because messages and users hold references to it, and the picture comes last because it receives
// pointers to the three helpers, so it is also destroyed before them.
class InputPictureTest : public ::testing::Test {
protected:
    InputPictureTest()
    {
        // The three files differ in size and seed, so a test can tell which was loaded. Only kWide
        // exceeds 4096, and only in width.
        decoder.files[kSunset] = {640, 480, 1};
        decoder.files[kSunsetUpper] = {20, 10, 2};
        decoder.files[kWide] = {5000, 3000, 3};
    }

    EventLog log;
    RecordingMessages messages{log};
    RecordingUsers users{log};
    FakeDecoder decoder;
    InputPicture picture{&messages, &decoder, &users};
};

// ---------------------------------------------------------------------------------------
// State before anything happens.

TEST_F(InputPictureTest, StartsWithoutPictureOrName)
{
    EXPECT_FALSE(picture.HasRaster());
    // Picture() may be called before anything is loaded; it then gives a null raster rather than a
    // black one.
    EXPECT_TRUE(picture.Picture().IsNull());
    EXPECT_EQ(picture.FileName(), "");
    EXPECT_EQ(picture.StatusText(), kNoPicture);
    EXPECT_EQ(picture.DeferredLoads(), 0);
    EXPECT_FALSE(picture.QuietLoadErrors());
    EXPECT_EQ(picture.FilterLoad(), 0);
    // This 300x300 default is the size of the black pictures in tests that set no display size.
    EXPECT_EQ(picture.DisplayWidth(), 300);
    EXPECT_EQ(picture.DisplayHeight(), 300);
    EXPECT_TRUE(log.empty());
}

// ---------------------------------------------------------------------------------------
// Loading that works.

class InputPictureModeTest : public InputPictureTest, public ::testing::WithParamInterface<int> {};

// Runs once for each load mode. With no earlier name to match, modes 0 and 1 must behave alike.
TEST_P(InputPictureModeTest, LoadedPictureTakesThePathAndTheDecodedPixels)
{
    EXPECT_EQ(picture.LoadPicture(kSunset, GetParam()), 0);
    EXPECT_EQ(picture.FileName(), kSunset);
    EXPECT_EQ(picture.StatusText(), kSunset);
    EXPECT_TRUE(picture.HasRaster());
    EXPECT_EQ(picture.Picture(), Pattern(640, 480, 1));
    EXPECT_EQ(picture.Width(), 640);
    EXPECT_EQ(picture.Height(), 480);
    ASSERT_EQ(decoder.calls.size(), 1u);
    EXPECT_EQ(decoder.calls[0].path, kSunset);
    // The limit is passed whatever the file's size, here 640x480, because the size is only learned
    // from the decoder.
    EXPECT_EQ(decoder.calls[0].maxWidth, 4096);
    EXPECT_EQ(decoder.calls[0].maxHeight, 4096);
    // A load changes the status but does not notify the users; the caller has to call
    // NotifyPictureUsers itself.
    EXPECT_EQ(log, (EventLog{"status:" + kSunset}));
}

// An empty path gives the same 0 as a successful load, so the return value alone does not prove
// that a picture was loaded.
TEST_P(InputPictureModeTest, EmptyPathReturnsZeroAndChangesNothing)
{
    // Once without any picture, once with a loaded one.
    EXPECT_EQ(picture.LoadPicture("", GetParam()), 0);
    EXPECT_FALSE(picture.HasRaster());
    EXPECT_EQ(picture.FileName(), "");

    ASSERT_EQ(picture.LoadPicture(kSunset, 1), 0);
    log.clear();
    EXPECT_EQ(picture.LoadPicture("", GetParam()), 0);
    EXPECT_EQ(picture.FileName(), kSunset);
    EXPECT_EQ(picture.Picture(), Pattern(640, 480, 1));
    // The one call is from loading kSunset; neither empty path reached the decoder.
    EXPECT_EQ(decoder.calls.size(), 1u);
    EXPECT_TRUE(log.empty());
}

INSTANTIATE_TEST_SUITE_P(BothModes, InputPictureModeTest, ::testing::Values(0, 1),
                         [](const auto& info) { return "Mode" + std::to_string(info.param); });

// The result -2 stands for a skipped load, apart from 0 for success and -1 for failure. The
// decoder is not asked again and nothing is logged.
TEST_F(InputPictureTest, ModeZeroSkipsThePathAlreadyLoaded)
{
    ASSERT_EQ(picture.LoadPicture(kSunset, 1), 0);
    log.clear();
    EXPECT_EQ(picture.LoadPicture(kSunset, 0), -2);
    EXPECT_EQ(decoder.calls.size(), 1u);
    EXPECT_EQ(picture.FileName(), kSunset);
    EXPECT_EQ(picture.Picture(), Pattern(640, 480, 1));
    EXPECT_TRUE(log.empty());
}

// Paths that differ only in letter case count as different files, so the second load decodes and
// replaces the 640x480 picture with the 20x10 one.
TEST_F(InputPictureTest, ModeZeroComparesPathsWithLetterCase)
{
    ASSERT_EQ(picture.LoadPicture(kSunset, 0), 0);
    EXPECT_EQ(picture.LoadPicture(kSunsetUpper, 0), 0);
    EXPECT_EQ(decoder.calls.size(), 2u);
    EXPECT_EQ(picture.FileName(), kSunsetUpper);
    EXPECT_EQ(picture.Picture(), Pattern(20, 10, 2));
}

TEST_F(InputPictureTest, ModeOneDecodesTheSamePathAgain)
{
    ASSERT_EQ(picture.LoadPicture(kSunset, 1), 0);
    // The new size and seed make a fresh decode visible: a kept copy would still be 640x480 with
    // seed 1.
    decoder.files[kSunset] = {32, 16, 7};   // the file changed on disk
    EXPECT_EQ(picture.LoadPicture(kSunset, 1), 0);
    EXPECT_EQ(decoder.calls.size(), 2u);
    EXPECT_EQ(picture.Picture(), Pattern(32, 16, 7));
}

// Mode 0 compares the path with the recorded name, not with what the pixels came from. A name set
// without loading is therefore enough to make it skip, and only mode 1 brings in the picture.
TEST_F(InputPictureTest, NameRecordedDuringADropIsSkippedByModeZeroButLoadedByModeOne)
{
    picture.MakeBlankPicture();
    picture.SetDeferredLoads(1);
    // The reader of each dropped expression records the name and counts.
    picture.SetFileName(kSunset);
    picture.AddDeferredLoad();
    picture.AddDeferredLoad();
    // The count starts at the 1 set above and each of the two calls adds one.
    EXPECT_EQ(picture.DeferredLoads(), 3);
    EXPECT_TRUE(decoder.calls.empty());
    EXPECT_TRUE(IsBlack(picture.Picture(), 300, 300));

    // Skipped although the picture is still the black one, because the name already matches.
    EXPECT_EQ(picture.LoadPicture(kSunset, 0), -2);
    EXPECT_TRUE(decoder.calls.empty());
    EXPECT_EQ(picture.LoadPicture(kSunset, 1), 0);
    EXPECT_EQ(picture.Picture(), Pattern(640, 480, 1));
    picture.SetDeferredLoads(0);
    EXPECT_EQ(picture.DeferredLoads(), 0);
}

// ---------------------------------------------------------------------------------------
// Loading that fails.

// A picture that fails to load leaves the one loaded before as it was: its pixels, its name,
// the status; only the message tells of the failure.
TEST_F(InputPictureTest, ModeOneFailureShowsTheMessageAndKeepsThePicture)
{
    ASSERT_EQ(picture.LoadPicture(kSunset, 1), 0);
    // Keeping the shared pointer lets the check below compare the object itself: the same raster
    // must stay in place, not an equal copy.
    const std::shared_ptr<const Raster> sunset = picture.SharedPicture();
    // A display size unlike the loaded picture's would expose a failure that wrongly replaced it
    // with a blank one, which would be 64x48.
    picture.SetDisplaySize(64, 48);
    log.clear();

    EXPECT_EQ(picture.LoadPicture(kMissing, 1), -1);
    EXPECT_EQ(log, (EventLog{"show:" + FailedText(kMissing)}));
    EXPECT_EQ(picture.FileName(), kSunset);
    EXPECT_EQ(picture.StatusText(), kSunset);
    EXPECT_EQ(picture.SharedPicture(), sunset);
    EXPECT_FALSE(picture.QuietLoadErrors());
}

// Mode 0 asks where mode 1 only shows. The fake answers Yes when no answers are queued, so the
// quiet flag stays off and the second failure asks again.
TEST_F(InputPictureTest, ModeZeroFailureAsksWhetherToReportMore)
{
    EXPECT_EQ(picture.LoadPicture(kMissing, 0), -1);
    EXPECT_EQ(log, (EventLog{"ask:" + FailedQuestion(kMissing)}));
    // Without a picture before, calculations find a black one.
    EXPECT_TRUE(IsBlack(picture.Picture(), 300, 300));
    EXPECT_EQ(picture.FileName(), "");
    EXPECT_FALSE(picture.QuietLoadErrors());

    // Yes keeps reporting.
    log.clear();
    EXPECT_EQ(picture.LoadPicture(kMissing, 0), -1);
    EXPECT_EQ(log, (EventLog{"ask:" + FailedQuestion(kMissing)}));
}

TEST_F(InputPictureTest, AnsweringNoSilencesModeZeroButNotModeOne)
{
    // One queued No; later questions fall back to Yes.
    messages.answers = {false};
    EXPECT_EQ(picture.LoadPicture(kMissing, 0), -1);
    EXPECT_TRUE(picture.QuietLoadErrors());

    const std::string other = "/pics/other.png";
    log.clear();
    EXPECT_EQ(picture.LoadPicture(other, 0), -1);
    EXPECT_EQ(log, EventLog{});
    // Quiet mode drops only the question: the second path was still decoded and still returned -1.
    EXPECT_EQ(decoder.calls.size(), 2u);

    log.clear();
    // Mode 1 shows its message in spite of the quiet flag and leaves the flag set.
    EXPECT_EQ(picture.LoadPicture(other, 1), -1);
    EXPECT_EQ(log, (EventLog{"show:" + FailedText(other)}));
    EXPECT_TRUE(picture.QuietLoadErrors());

    // Clearing the flag (a drop, a batch run) brings the question back.
    picture.SetQuietLoadErrors(false);
    log.clear();
    EXPECT_EQ(picture.LoadPicture(other, 0), -1);
    EXPECT_EQ(log, (EventLog{"ask:" + FailedQuestion(other)}));
}

// A failed path is not recorded as the file name, so mode 0 finds nothing to match and returns -1
// again instead of -2.
TEST_F(InputPictureTest, FailedPathIsForgottenSoTheSamePathIsTriedAgain)
{
    EXPECT_EQ(picture.LoadPicture(kMissing, 0), -1);
    EXPECT_EQ(picture.LoadPicture(kMissing, 0), -1);
    EXPECT_EQ(decoder.calls.size(), 2u);
}

TEST_F(InputPictureTest, MessagesTakeThePathLiterally)
{
    // The percent signs and the backslash would be altered if the path were used as a format
    // string, so the message must take it as plain text.
    const std::string odd = "/pics/100%s %d\\x.png";
    EXPECT_EQ(picture.LoadPicture(odd, 1), -1);
    EXPECT_EQ(picture.LoadPicture(odd, 0), -1);
    EXPECT_EQ(log, (EventLog{"show:Load image /pics/100%s %d\\x.png failed.\n",
                             "ask:Load image /pics/100%s %d\\x.png failed.\nReport further lod image errors?"}));
}

// A true result from the decoder is not enough; the raster must hold pixels too. Otherwise the
// load ends like any failure, with the message, no name and a black picture.
TEST_F(InputPictureTest, SuccessWithoutPixelsCountsAsFailure)
{
    decoder.succeedWithoutPixels = true;
    EXPECT_EQ(picture.LoadPicture(kSunset, 1), -1);
    EXPECT_EQ(log, (EventLog{"show:" + FailedText(kSunset)}));
    EXPECT_TRUE(IsBlack(picture.Picture(), 300, 300));
    EXPECT_EQ(picture.FileName(), "");
}

// Each helper pointer may be null. With no sink there is nobody to ask, so the mode 0 failure
// leaves the quiet flag off; the name set beforehand survives both failures, and a black picture
// is still supplied.
TEST(InputPictureWithoutHelpers, FailsQuietlyAndKeepsWhatWasThere)
{
    InputPicture picture;   // no message sink, no decoder, no users
    picture.SetFileName("/pics/old.png");
    EXPECT_EQ(picture.LoadPicture("/pics/sunset.png", 0), -1);
    EXPECT_EQ(picture.LoadPicture("/pics/sunset.png", 1), -1);
    EXPECT_FALSE(picture.QuietLoadErrors());
    EXPECT_EQ(picture.FileName(), "/pics/old.png");
    EXPECT_TRUE(IsBlack(picture.Picture(), 300, 300));
}

// A missing decoder is treated as a failed load, not as a skipped one, and the message still
// reaches the sink.
TEST(InputPictureWithoutDecoder, ReportsEveryLoadAsFailed)
{
    EventLog log;
    RecordingMessages messages(log);
    InputPicture picture(&messages, nullptr, nullptr);
    EXPECT_EQ(picture.LoadPicture("/pics/a.png", 1), -1);
    EXPECT_EQ(log, (EventLog{"show:" + FailedText("/pics/a.png")}));
}

// ---------------------------------------------------------------------------------------
// The 4096 limit: larger pictures are cut to their top-left corner, with a message.

struct LimitCase {
    // The first pair is the size of the file, the second the size that must remain after the cut.
    int fullWidth;
    int fullHeight;
    int width;
    int height;
    // True when at least one side exceeds 4096, so that a message must precede the status change.
    bool message;
};

// GoogleTest finds this overload through the parameter's namespace and uses it to print the case
// in its output, so it has to stay beside the type.
void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.fullWidth << "x" << c.fullHeight;
}

class InputPictureLimitTest : public InputPictureTest, public ::testing::WithParamInterface<LimitCase> {};

// A cut picture is still a successful load: it returns 0 and takes the path as its name. The
// message comes before the status in the log, and a picture within the limit gives the status
// alone.
TEST_P(InputPictureLimitTest, KeepsTheTopLeftCornerAndTellsWhenCut)
{
    const LimitCase& c = GetParam();
    const std::string path = "/pics/big.png";
    decoder.files[path] = {c.fullWidth, c.fullHeight, 4};
    EXPECT_EQ(picture.LoadPicture(path, 1), 0);
    EXPECT_EQ(picture.Picture(), Pattern(c.width, c.height, 4));
    EventLog expected;
    if (c.message)
        expected.push_back("show:Maximum resolution for x and y is 4096");
    expected.push_back("status:" + path);
    EXPECT_EQ(log, expected);
    EXPECT_EQ(picture.FileName(), path);
}

// The cases sit on both sides of the border, for each side separately: 4096 passes unchanged and
// silently, while 4097 loses one column or row and brings the message.
INSTANTIATE_TEST_SUITE_P(Sizes, InputPictureLimitTest,
                         ::testing::Values(LimitCase{5000, 3000, 4096, 3000, true},
                                           LimitCase{3000, 5000, 3000, 4096, true},
                                           LimitCase{4097, 1, 4096, 1, true},
                                           LimitCase{1, 4097, 1, 4096, true},
                                           LimitCase{4096, 4096, 4096, 4096, false},
                                           LimitCase{4096, 7, 4096, 7, false}));

// The decoder ignores the limits here and delivers all 5000 columns, so the picture class has to
// do the cutting itself. The result and the message must match those for a decoder that obeys.
TEST_F(InputPictureTest, PictureLargerThanAskedForIsCutAsWell)
{
    decoder.ignoreLimits = true;
    EXPECT_EQ(picture.LoadPicture(kWide, 1), 0);
    EXPECT_EQ(picture.Picture(), Pattern(4096, 3000, 3));
    EXPECT_EQ(log, (EventLog{"show:Maximum resolution for x and y is 4096", "status:" + kWide}));
}

// ---------------------------------------------------------------------------------------
// Blank pictures and the display size.

TEST_F(InputPictureTest, BlankPictureHasTheDisplaySizeOfTheMomentItIsMade)
{
    picture.MakeBlankPicture();
    EXPECT_TRUE(picture.HasRaster());
    EXPECT_TRUE(IsBlack(picture.Picture(), 300, 300));

    picture.SetDisplaySize(640, 200);
    EXPECT_TRUE(IsBlack(picture.Picture(), 300, 300)) << "a later display size leaves the blank picture alone";

    // The display size is read when the blank picture is made, so a new size takes effect only
    // through another call. Neither step logs anything.
    picture.MakeBlankPicture();
    EXPECT_TRUE(IsBlack(picture.Picture(), 640, 200));
    EXPECT_TRUE(log.empty());
}

// Only the pixels are replaced. As the name remains, a mode 0 load of the same path would still be
// skipped; mode 1 is needed to get the picture back.
TEST_F(InputPictureTest, BlankingKeepsTheFileName)
{
    ASSERT_EQ(picture.LoadPicture(kSunset, 1), 0);
    picture.MakeBlankPicture();
    EXPECT_TRUE(IsBlack(picture.Picture(), 300, 300));
    EXPECT_EQ(picture.FileName(), kSunset);
}

// The size passed in, then the size that must be kept after limiting.
struct DisplayCase {
    int width;
    int height;
    int expectedWidth;
    int expectedHeight;
};

void PrintTo(const DisplayCase& c, std::ostream* os)
{
    *os << c.width << "x" << c.height;
}

class InputPictureDisplayTest : public InputPictureTest, public ::testing::WithParamInterface<DisplayCase> {};

// Checks the limited size twice, through the getters and through a blank picture made from it.
TEST_P(InputPictureDisplayTest, DisplaySizeIsLimitedLikeEveryRasterSize)
{
    const DisplayCase& c = GetParam();
    picture.SetDisplaySize(c.width, c.height);
    EXPECT_EQ(picture.DisplayWidth(), c.expectedWidth);
    EXPECT_EQ(picture.DisplayHeight(), c.expectedHeight);
    picture.MakeBlankPicture();
    EXPECT_TRUE(IsBlack(picture.Picture(), c.expectedWidth, c.expectedHeight));
}

// Each side is limited by itself: 5000 becomes 4096 while its 300 stays. Zero is raised to 1, but
// a negative value goes to the upper limit, so -1 becomes 4096 and not 1.
INSTANTIATE_TEST_SUITE_P(Sizes, InputPictureDisplayTest,
                         ::testing::Values(DisplayCase{1, 1, 1, 1}, DisplayCase{4095, 2, 4095, 2},
                                           DisplayCase{4096, 3, 4096, 3}, DisplayCase{5000, 300, 4096, 300},
                                           DisplayCase{300, 4097, 300, 4096}, DisplayCase{-1, 10, 4096, 10},
                                           DisplayCase{0, 7, 1, 7}));

// ---------------------------------------------------------------------------------------
// The users of the picture.

TEST_F(InputPictureTest, StopAndNotifyReachTheUsersWithThePictureSize)
{
    // The notification carries the size of the current picture: 300x300 while it is blank, then
    // 640x480 once the file is loaded.
    picture.MakeBlankPicture();
    picture.StopPictureUsers();
    picture.NotifyPictureUsers();
    ASSERT_EQ(picture.LoadPicture(kSunset, 1), 0);
    picture.NotifyPictureUsers();
    EXPECT_EQ(log, (EventLog{"stop", "notify:300x300", "status:" + kSunset, "notify:640x480"}));
}

// The stop must come first and the notification last, when the blank picture is already in place.
// The users are therefore told 50x40, the current display size, and not the 640x480 of the picture
// just dropped.
TEST_F(InputPictureTest, UnloadStopsBlanksForgetsAndNotifies)
{
    ASSERT_EQ(picture.LoadPicture(kSunset, 1), 0);
    picture.SetDisplaySize(50, 40);
    log.clear();
    picture.UnloadPicture();
    EXPECT_EQ(log, (EventLog{"stop", "status:" + kNoPicture, "notify:50x40"}));
    EXPECT_EQ(picture.FileName(), "");
    EXPECT_TRUE(IsBlack(picture.Picture(), 50, 40));
}

}  // namespace
