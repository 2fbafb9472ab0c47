// The calculation job: sample points, byte conversion, failures, thumbnails, aborts and its messages.
#include "recordingsink_support.h"
#include "renderhelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// ---------------------------------------------------------------------------------------
// Trees written as nested sketches and laid out in pre-order in an expression's pool.

struct Sketch {
    // A sketch left as it is made stands for a grey constant of 0, because the kind starts as K_BW
    // and the parameters as zeros.
    NodeKind kind = K_BW;
    double p[3] = {0, 0, 0};
    std::vector<Sketch> kids;
    bool absent = false;   // a child link left empty
};

// Builds a node from its kind and children. The parameters stay 0, so a kind that reads them, such
// as K_RGB, has them set on the returned sketch afterwards.
Sketch N(NodeKind kind, std::vector<Sketch> kids = {})
{
    Sketch s;
    s.kind = kind;
    s.kids = std::move(kids);
    return s;
}

// A leaf of one constant grey, held in the first parameter. Bw(0.5) renders as byte 191 in every
// channel.
Sketch Bw(double value)
{
    Sketch s = N(K_BW);
    s.p[0] = value;
    return s;
}

// Takes a place among the children without giving a node: Fill counts it but leaves its link null.
Sketch Absent()
{
    Sketch s;
    s.absent = true;
    return s;
}

// Owns the expression whose pool holds the nodes. The pointers that Root and PreOrder hand out are
// only good while the Tree lives, so the tests keep it in scope for as long as a job may read
// them.
class Tree {
public:
    explicit Tree(const Sketch& sketch)
    {
        // The node that ResetPool returns is filled as the root, and Root later asks the
        // expression for it again through GetRoot.
        Fill(m_expression.ResetPool(), sketch);
    }

    const ExprNode* Root() const { return m_expression.GetRoot(); }

    // Every node in pre-order, children in order; empty links are skipped.
    std::vector<const ExprNode*> PreOrder() const
    {
        // Walk does not test the node it is given, so the root must exist; null links further down
        // are left out before the recursion.
        std::vector<const ExprNode*> nodes;
        Walk(Root(), nodes);
        return nodes;
    }

private:
    // Copies a sketch into a node and then its children, depth first. Each child is taken from the
    // pool just before its own subtree is filled, so the nodes are requested in pre-order: for
    // plus[X, sin[Y]] that is plus, X, sin, Y.
    void Fill(ExprNode* node, const Sketch& sketch)
    {
        node->kind = sketch.kind;
        for (int k = 0; k < 3; ++k)
            node->param[k] = sketch.p[k];
        // Absent children are counted too. N(K_PLUS, {N(K_X), Absent()}) gets a count of 2 and a
        // null second link, which is the broken tree that the failure tests need.
        node->childCount = static_cast<int>(sketch.kids.size());
        for (std::size_t i = 0; i < sketch.kids.size(); ++i) {
            if (sketch.kids[i].absent) {
                node->child[i] = nullptr;
                continue;
            }
            ExprNode* child = m_expression.NewNode();
            node->child[i] = child;
            Fill(child, sketch.kids[i]);
        }
    }

    static void Walk(const ExprNode* node, std::vector<const ExprNode*>& out)
    {
        out.push_back(node);
        for (int i = 0; i < node->childCount; ++i)
            if (node->child[i])
                Walk(node->child[i], out);
    }

    Expression m_expression;
};

// ---------------------------------------------------------------------------------------
// The documented sampling and conversion rules, written out independently of the job.

constexpr double kAaDx[4] = {0.33333, 0.666666, 0.33333, 0.66666};
// Read together with kAaDx, the four points go left to right in the upper third line and then in
// the lower one. The uneven last digits matter: the model is compared with the job pixel for
// pixel, and rounding them could move a value across a byte boundary.
constexpr double kAaDy[4] = {0.333331, 0.333331, 0.666661, 0.666661};
// The single sample lies a little left of the pixel's centre and, by kOneDy, a little below it. So
// the middle column of an odd width still has a negative x, which several expected pixel counts
// further down rely on.
constexpr double kOneDx = 0.499999;
constexpr double kOneDy = 0.50001;

double Coord(int i, double d, int size)
{
    return (i + d) / size * 2 - 1;
}

// (v + 1) / 2 * 255 truncated toward zero; not finite or outside 32 bits: -2^31.
std::int32_t ToInt(double v)
{
    // Worked values: 0 gives 127.5 and so 127, and -2 gives -127.5 and so -127. The test for
    // finite values and range has to come before the cast, because converting a double that does
    // not fit into 32 bits is undefined in C++.
    const double t = std::trunc((v + 1) / 2 * 255);
    if (!std::isfinite(t) || t < -2147483648.0 || t > 2147483647.0)
        return INT32_MIN;
    return static_cast<std::int32_t>(t);
}

// Keeps the low eight bits, so values outside 0 to 255 wrap instead of being clamped: 318 becomes
// 62 and -127 becomes 129. INT32_MIN has a low byte of 0, which turns NaN into black. The top byte
// of the pixel stays 0.
std::uint32_t Grey(std::int32_t n)
{
    const std::uint32_t byte = static_cast<std::uint32_t>(n) & 255u;
    return byte << 16 | byte << 8 | byte;
}

using GreyFn = std::function<double(double x, double y)>;

// The points of pixel (i, j) of a w x h grid, in evaluation order.
std::vector<std::pair<double, double>> SamplePoints(int i, int j, int w, int h, bool antialias)
{
    // The list holds one point without antialiasing and four with it. The two arrays are read with
    // the same index, so the first two points share a row and the last two share the next.
    if (!antialias)
        return {{Coord(i, kOneDx, w), Coord(j, kOneDy, h)}};
    std::vector<std::pair<double, double>> points;
    for (int k = 0; k < 4; ++k)
        points.emplace_back(Coord(i, kAaDx[k], w), Coord(j, kAaDy[k], h));
    return points;
}

// The pixel that a tree of one grey value f(x, y) gives at (i, j).
std::uint32_t ModelPixel(const GreyFn& f, int i, int j, int w, int h, bool antialias)
{
    const auto points = SamplePoints(i, j, w, h, antialias);
    if (!antialias)
        return Grey(ToInt(f(points[0].first, points[0].second)));
    // The sum is unsigned because it may pass 32 bits, and signed overflow is undefined. Four
    // times INT32_MIN wraps to 0, for example. It is made signed again before the shift so that
    // negative sums keep their sign: four times -127 is -508, and shifted by two it is -127 again,
    // byte 129.
    std::uint32_t sum = 0;
    for (const auto& [x, y] : points)
        sum += static_cast<std::uint32_t>(ToInt(f(x, y)));
    return Grey(static_cast<std::int32_t>(sum) >> 2);
}

const GreyFn kFnX = [](double x, double) { return x; };
const GreyFn kFnY = [](double, double y) { return y; };

// A fill that no grey result can equal.
constexpr std::uint32_t kFill = 0x00123456;

::testing::AssertionResult SameRaster(const Raster& a, const Raster& b)
{
    // The sizes are compared first because the loops below run over a's size and use the same
    // indices on b.
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return ::testing::AssertionFailure() << "sizes differ: " << a.Width() << "x" << a.Height() << " vs "
                                             << b.Width() << "x" << b.Height();
    // Goes column by column from the top down, the order in which the failure tests expect a
    // raster to be written, so the difference reported is the earliest one in that order.
    for (int i = 0; i < a.Width(); ++i)
        for (int j = 0; j < a.Height(); ++j)
            if (a.Pixel(i, j) != b.Pixel(i, j))
                return ::testing::AssertionFailure() << "first difference at pixel (" << i << ", " << j << "): "
                                                     << std::hex << a.Pixel(i, j) << " vs " << b.Pixel(i, j);
    return ::testing::AssertionSuccess();
}

// Same size, same pixels everywhere but possibly at (0, 0).
::testing::AssertionResult SameExceptFirstPixel(const Raster& a, const Raster& b)
{
    // Works on copies, so that the first pixel can be made equal without changing the caller's
    // rasters. A null raster has no pixel to reach, in which case the plain comparison decides.
    Raster left = a;
    Raster right = b;
    if (!left.IsNull() && !right.IsNull())
        left.Pixel(0, 0) = right.Pixel(0, 0);
    return SameRaster(left, right);
}

// ---------------------------------------------------------------------------------------
// Both engines, the fast one with one and with two threads.

struct EngineCase {
    CalcEngine engine;
    int threads;
    const char* name;
};

// Each test of a fixture instantiated with this table runs once per row. The expectations are the
// same for all rows, so a result that depends on the engine or on the number of threads fails
// under the name of its row.
const EngineCase kEngines[] = {
    {CalcEngine::Fast, 1, "FastOneThread"},
    {CalcEngine::Fast, 2, "FastTwoThreads"},
    {CalcEngine::Reference, 1, "Reference"},
};

// GoogleTest finds this function through the argument's namespace and uses it for the parameter in
// its messages; without it the struct would be printed as raw bytes.
void PrintTo(const EngineCase& c, std::ostream* os)
{
    *os << c.name;
}

// The name becomes part of the test's name, for which GoogleTest wants unique names of letters and
// digits. That is why the table's names have no spaces.
std::string EngineName(const ::testing::TestParamInfo<EngineCase>& info)
{
    return info.param.name;
}

class CalcJobTest : public ::testing::TestWithParam<EngineCase> {
protected:
    // Options for RenderTree with the engine and thread count of the current row. The fill is
    // kFill unless another is given, whose three channels differ, so a pixel that was never
    // written can be told from any grey result.
    RenderOptions Options(int width, int height, bool antialias = false, std::uint32_t fill = kFill) const
    {
        RenderOptions o;
        o.width = width;
        o.height = height;
        o.antialias = antialias;
        o.engine = GetParam().engine;
        o.threads = GetParam().threads;
        o.fill = fill;
        return o;
    }

    // A job of this engine over `target`, not started.
    void Prepare(CalcJob& job, const ExprNode* root, Raster& target, bool antialias = false) const
    {
        // The job is handed bare pointers to the tree and the raster and writes into the raster in
        // place. Both must outlive the worker, so the tests declare them before the job, whose
        // destructor then runs first.
        job.m_root = root;
        job.m_target = &target;
        job.m_antialias = antialias;
        job.m_engine = GetParam().engine;
        job.m_threads = GetParam().threads;
    }

    // Checks every pixel of a w x h render of a grey tree against the model.
    void ExpectModel(const Raster& r, const GreyFn& f, bool antialias, const char* what) const
    {
        // The first wrong pixel ends the check, as ASSERT_EQ returns from this function. It does
        // not end the calling test, which goes on with its next statement.
        for (int i = 0; i < r.Width(); ++i)
            for (int j = 0; j < r.Height(); ++j)
                ASSERT_EQ(r.Pixel(i, j), ModelPixel(f, i, j, r.Width(), r.Height(), antialias))
                    << what << " at (" << i << ", " << j << ")";
    }
};

// The prefix and the row names make up the full test names. CalcJobMessagesTest needs its own
// instantiation further down, as GoogleTest registers rows for a fixture by its name.
INSTANTIATE_TEST_SUITE_P(BothEngines, CalcJobTest, ::testing::ValuesIn(kEngines), EngineName);

// ---------------------------------------------------------------------------------------
// Where a raster is sampled and how values become bytes.

TEST_P(CalcJobTest, OneByOneRasterSamplesTheDocumentedPoints)
{
    // Scaling the coordinate by 10^7 turns the few millionths by which the sample point
    // lies off the centre into a byte far from the centre's 127.
    Sketch xScaled = N(K_TIMES, {N(K_X), Bw(1e7)});
    Sketch yScaled = N(K_TIMES, {N(K_Y), Bw(1e7)});
    struct Case {
        const char* what;
        Sketch tree;
        GreyFn model;
    } cases[] = {
        {"X", N(K_X), kFnX},
        {"Y", N(K_Y), kFnY},
        {"X * 1e7", xScaled, [](double x, double) { return x * 1e7; }},
        {"Y * 1e7", yScaled, [](double, double y) { return y * 1e7; }},
    };
    for (const Case& c : cases) {
        // The tree is built anew for each case and lives through both renders, which read its
        // nodes through the root pointer.
        Tree tree(c.tree);
        for (bool antialias : {false, true}) {
            bool finished = false;
            const Raster r = RenderTree(tree.Root(), Options(1, 1, antialias), &finished);
            EXPECT_TRUE(finished) << c.what;
            EXPECT_EQ(r.Pixel(0, 0), ModelPixel(c.model, 0, 0, 1, 1, antialias))
                << c.what << " antialias " << antialias;
        }
    }
    // The single sample is at x = -0.000002, y = 0.00002, not at the centre (0, 0).
    Tree x(xScaled);
    // Worked out: -0.000002 times 1e7 is -20, which converts to -2422 and byte 138. 0.00002 times
    // 1e7 is 200, which converts to 25627 and byte 27. A sample at the exact centre would give 0
    // and so 127 for both.
    Tree y(yScaled);
    EXPECT_NE(RenderTree(x.Root(), Options(1, 1)).Pixel(0, 0), Grey(127));
    EXPECT_NE(RenderTree(y.Root(), Options(1, 1)).Pixel(0, 0), Grey(127));
    EXPECT_EQ(RenderTree(x.Root(), Options(1, 1)).Pixel(0, 0), Grey(ToInt(-0.000002 * 1e7)));
    EXPECT_EQ(RenderTree(y.Root(), Options(1, 1)).Pixel(0, 0), Grey(ToInt(0.00002 * 1e7)));
}

// Column 0 has x = -0.500001, which converts to 63.7499 and is cut to 63. Column 1 has x =
// 0.499999, which converts to 191.2499 and is cut to 191.
TEST_P(CalcJobTest, TwoByOneXTreeGivesTheTwoDocumentedGreys)
{
    Tree tree(N(K_X));
    bool finished = false;
    const Raster r = RenderTree(tree.Root(), Options(2, 1), &finished);
    EXPECT_TRUE(finished);
    EXPECT_EQ(r.Pixel(0, 0), PackRgb(63, 63, 63));
    EXPECT_EQ(r.Pixel(1, 0), PackRgb(191, 191, 191));
}

TEST_P(CalcJobTest, YTreeIsDarkAtTheTopAndLightAtTheBottom)
{
    Tree tree(N(K_Y));
    for (bool antialias : {false, true}) {
        // Three columns by eight rows: row 0 lies near y = -0.875 and gives 15, row 7 lies near
        // 0.875 and gives 239, or 238 with antialiasing. The bounds 32 and 223 leave room around
        // these, while ExpectModel checks the exact bytes.
        const Raster r = RenderTree(tree.Root(), Options(3, 8, antialias));
        ExpectModel(r, kFnY, antialias, "Y");
        for (int i = 0; i < 3; ++i) {
            EXPECT_LT(RedOf(r.Pixel(i, 0)), 32) << "top row, antialias " << antialias;
            EXPECT_GT(RedOf(r.Pixel(i, 7)), 223) << "bottom row, antialias " << antialias;
            for (int j = 1; j < 8; ++j)
                EXPECT_GT(RedOf(r.Pixel(i, j)), RedOf(r.Pixel(i, j - 1))) << "row " << j;
        }
    }
}

TEST_P(CalcJobTest, ConstantGreysConvertAndWrapAsDocumented)
{
    struct Case {
        double p1;
        int byte;
    } cases[] = {
        {1.0, 255},   // 2 / 2 * 255
        {-1.0, 0},
        {0.0, 127},   // 127.5 truncated
        {1.5, 62},    // 318.75 -> 318, low byte 62
        {-2.0, 129},  // -127.5 -> -127, low byte 129
        {0.5, 191},   // 191.25
    };
    for (const Case& c : cases) {
        Tree tree(Bw(c.p1));
        // Four equal samples must give the same byte as one. For -2 the sum is four times -127, or
        // -508, and the shift brings back -127, so the sign has to survive the averaging.
        for (bool antialias : {false, true}) {
            bool finished = false;
            const Raster r = RenderTree(tree.Root(), Options(3, 2, antialias), &finished);
            EXPECT_TRUE(finished);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 2; ++j)
                    ASSERT_EQ(r.Pixel(i, j), PackRgb(c.byte, c.byte, c.byte))
                        << "BW " << c.p1 << " antialias " << antialias << " at (" << i << ", " << j << ")";
        }
    }
}

TEST_P(CalcJobTest, ColourChannelsLandInTheirBytes)
{
    // Three different bytes, so that swapped channels show: with red and blue exchanged the pixel
    // would be 0x007F00FF.
    Sketch rgb = N(K_RGB);
    rgb.p[0] = 1.0;    // red 255
    rgb.p[1] = -1.0;   // green 0
    rgb.p[2] = 0.0;    // blue 127
    Tree tree(rgb);
    const Raster r = RenderTree(tree.Root(), Options(2, 2));
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ(r.Pixel(i, j), 0x00FF007Fu);
}

TEST_P(CalcJobTest, OneByOneSamplesCombineAsDocumented)
{
    // On a 1 x 1 raster x + y is negative at the first three antialias points
    // ((-0.33334, -0.333338), (0.333332, -0.333338), (-0.33334, 0.333322)) and positive
    // at the fourth (0.33332, 0.333322); the single point (-0.000002, 0.00002) is positive.
    // "ln" of -2 is NaN.
    const Sketch sign = N(K_PLUS, {N(K_X), N(K_Y)});
    // NaN converts to INT32_MIN. Three of them and one 255 sum to -2147483393 after wrapping;
    // shifted by two, the low byte is 63. Three 255s and one NaN give 191 in the same way. So a
    // NaN sample counts as black in the average instead of spoiling the pixel.
    const Sketch nan = N(K_LN, {Bw(-2.0)});
    struct Case {
        const char* what;
        Sketch tree;
        bool antialias;
        int byte;
    } cases[] = {
        {"255, 255, 255, 0", N(K_IF, {sign, Bw(-1.0), Bw(1.0)}), true, 191},   // 765 >> 2
        {"single sample takes the first branch", N(K_IF, {sign, Bw(-1.0), Bw(1.0)}), false, 0},
        {"0, 0, 0, 255", N(K_IF, {sign, Bw(1.0), Bw(-1.0)}), true, 63},        // 255 >> 2
        {"NaN alone", nan, false, 0},
        {"NaN in all four", nan, true, 0},
        {"ln below its domain", N(K_LN, {Bw(-1.32)}), false, 0},
        {"255, 255, 255, NaN", N(K_IF, {sign, nan, Bw(1.0)}), true, 191},   // NaN adds nothing to the low byte
        {"NaN, NaN, NaN, 255", N(K_IF, {sign, Bw(1.0), nan}), true, 63},
    };
    for (const Case& c : cases) {
        Tree tree(c.tree);
        bool finished = false;
        const Raster r = RenderTree(tree.Root(), Options(1, 1, c.antialias), &finished);
        EXPECT_TRUE(finished) << c.what;
        EXPECT_EQ(r.Pixel(0, 0), PackRgb(c.byte, c.byte, c.byte)) << c.what;
    }
}

// One raster is too wide and the other too high, with X and Y as trees, so that the long side is
// also the one along which the value changes.
TEST_P(CalcJobTest, SidesBeyond4096AreComputedOnlyIn4096)
{
    struct Case {
        int width, height;
        Sketch tree;
        GreyFn model;
    } cases[] = {
        {5000, 10, N(K_X), kFnX},
        {10, 5000, N(K_Y), kFnY},
    };
    for (const Case& c : cases) {
        Tree tree(c.tree);
        bool finished = false;
        const Raster r = RenderTree(tree.Root(), Options(c.width, c.height), &finished);
        EXPECT_TRUE(finished);
        // The model gets the clipped size, as the coordinates are spread over the computed part
        // and not over the whole raster.
        const int w = std::min(c.width, 4096);
        const int h = std::min(c.height, 4096);
        for (int i = 0; i < c.width; ++i)
            for (int j = 0; j < c.height; ++j) {
                // Outside the first 4096 columns and rows the pixels must still hold the fill that
                // the raster was made with.
                const std::uint32_t expected = i < 4096 && j < 4096 ? ModelPixel(c.model, i, j, w, h, false) : kFill;
                ASSERT_EQ(r.Pixel(i, j), expected) << c.width << "x" << c.height << " at (" << i << ", " << j << ")";
            }
        // The last computed column or row is light: the whole range is spread over 4096.
        const std::uint32_t lastComputed = c.width > 4096 ? r.Pixel(4095, 0) : r.Pixel(0, 4095);
        // Index 4095 of 4096 converts to 254. Had the range been spread over all 5000, the value
        // there would be only about 208.
        EXPECT_GE(RedOf(lastComputed), 250);
    }
}

TEST_P(CalcJobTest, PictureTreeReproducesTheInputInBlocks)
{
    // The four pixels differ in every channel and include 0 and 255, so a swapped channel, a
    // flipped axis or a wrapped end of the range shows up.
    Raster input(2, 2);
    input.Pixel(0, 0) = PackRgb(0, 255, 128);
    input.Pixel(1, 0) = PackRgb(37, 200, 1);
    input.Pixel(0, 1) = PackRgb(254, 100, 64);
    input.Pixel(1, 1) = PackRgb(90, 3, 170);
    Tree tree(N(K_PIC));
    for (bool antialias : {false, true}) {
        RenderOptions o = Options(4, 4, antialias);
        // Only the address of the picture is stored in the options, so it has to live until the
        // render is done.
        o.input = &input;
        bool finished = false;
        const Raster r = RenderTree(tree.Root(), o, &finished);
        EXPECT_TRUE(finished);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                // Each input pixel covers a block of 2 x 2 output pixels, so halving the output
                // position finds its source: column 3 reads input column 1.
                const std::uint32_t in = input.Pixel(i / 2, j / 2);
                const std::uint32_t out = r.Pixel(i, j);
                EXPECT_EQ(out >> 24, 0u);
                // A byte goes to a value and back again, and the truncation at the end may leave
                // it one lower. It must not come out higher, so the tolerance goes only one way.
                const int pairs[3][2] = {{RedOf(in), RedOf(out)}, {GreenOf(in), GreenOf(out)},
                                         {BlueOf(in), BlueOf(out)}};
                for (const auto& p : pairs)
                    EXPECT_TRUE(p[1] == p[0] || p[1] == p[0] - 1)
                        << "input " << p[0] << " became " << p[1] << " at (" << i << ", " << j << ") antialias "
                        << antialias;
            }
        // Each 2 x 2 block is one colour.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_EQ(r.Pixel(i, j), r.Pixel(i & ~1, j & ~1));
    }
}

// ---------------------------------------------------------------------------------------
// Failures: the raster stops at the first failing pixel.

TEST_P(CalcJobTest, MissingChildLeavesTheTargetUntouched)
{
    const Sketch cases[] = {
        N(K_PLUS, {N(K_X), Absent()}),
        N(K_PLUS, {Absent(), N(K_X)}),
        N(K_SIN, {Absent()}),
        N(K_IF3, {N(K_X), N(K_Y), Absent()}),
    };
    for (const Sketch& sketch : cases) {
        Tree tree(sketch);
        for (bool antialias : {false, true}) {
            // Starts as true so that the check below proves that the render reported its failure;
            // a flag left alone would fail the test. The tests that expect success start it as
            // false for the same reason.
            bool finished = true;
            const Raster r = RenderTree(tree.Root(), Options(6, 5, antialias), &finished);
            EXPECT_FALSE(finished) << KindName[sketch.kind];
            EXPECT_TRUE(SameRaster(r, Raster(6, 5, kFill))) << KindName[sketch.kind];
        }
    }
}

// The numbers 34, -1 and 200 are used as kinds that no node has, both at the root and below a
// known kind. In either place the failure comes at the first sample, before any pixel is written.
TEST_P(CalcJobTest, UnknownKindFailsAtTheFirstPixel)
{
    const Sketch cases[] = {
        N(34),
        N(-1),
        N(K_PLUS, {N(K_X), N(34)}),
        N(K_NEG, {N(200)}),
    };
    for (const Sketch& sketch : cases) {
        Tree tree(sketch);
        bool finished = true;
        const Raster r = RenderTree(tree.Root(), Options(5, 4), &finished);
        // Prints the number of the kind and not its name, as the other tests do, because these
        // numbers must not be used as an index into KindName.
        EXPECT_FALSE(finished) << sketch.kind;
        EXPECT_TRUE(SameRaster(r, Raster(5, 4, kFill))) << sketch.kind;
    }
}

TEST_P(CalcJobTest, FailingBranchStopsTheRasterAtItsFirstPixel)
{
    // if[test, <missing>, Y[]]: every pixel before the first one that has a sample where
    // the test's sum is >= 0 shows Y; that pixel and all after it keep the fill.
    struct Condition {
        const char* what;
        Sketch tree;
        // Mirrors the decision of the "if" node: the same value in three channels, added up and
        // compared with 0. For plus[X, Y] the value is the mean of both, so it is halved first.
        std::function<double(double, double)> sum;
    } conditions[] = {
        {"X", N(K_X), [](double x, double) { return x + x + x; }},
        {"plus[X, Y]", N(K_PLUS, {N(K_X), N(K_Y)}),
         [](double x, double y) {
             const double c = (x + y) / 2;
             return c + c + c;
         }},
    };
    // How many pixels each render writes, worked out from the sample points by hand.
    struct Case {
        int condition;
        int w, h;
        bool antialias;
        // Counted in writing order, columns from the left and each from the top. A product such as
        // 4 * 7 means four whole columns of seven rows; 3 + 2 means one whole column of three and
        // two pixels of the next.
        int written;
    } cases[] = {
        {0, 7, 7, false, 4 * 7},   // x of column 3 is -0.000000286, of column 4 positive
        {0, 7, 7, true, 3 * 7},    // column 3 reaches x >= 0 at its second sample
        {0, 8, 3, false, 4 * 3},
        {0, 8, 3, true, 4 * 3},
        {0, 25, 4, false, 13 * 4},
        {0, 25, 4, true, 12 * 4},
        {0, 1, 1, false, 1},       // x = -0.000002
        {0, 1, 1, true, 0},
        {1, 7, 7, false, 6},       // fails at (0, 6): x = -0.857143, y = 0.857146
        {1, 7, 7, true, 6},
        {1, 8, 3, false, 3 + 2},   // fails at (1, 2): x = -0.625, y = 0.666673
        {1, 1, 1, false, 0},
        {1, 1, 1, true, 0},
    };
    for (const Case& c : cases) {
        const Condition& cond = conditions[c.condition];
        Tree tree(N(K_IF, {cond.tree, Absent(), N(K_Y)}));
        bool finished = true;
        const Raster r = RenderTree(tree.Root(), Options(c.w, c.h, c.antialias), &finished);
        // Once set, the flag stays set for the rest of the raster, so later pixels must hold the
        // fill even where their own samples would have evaluated without trouble.
        bool failed = false;
        int written = 0;
        for (int i = 0; i < c.w; ++i)
            for (int j = 0; j < c.h; ++j) {
                // With antialiasing one failing sample out of four is enough to leave the whole
                // pixel unwritten. In 7 columns, column 3 has a negative x at its first sample and
                // a positive one at its second, so only three columns are written instead of four.
                if (!failed)
                    for (const auto& [x, y] : SamplePoints(i, j, c.w, c.h, c.antialias))
                        failed = failed || cond.sum(x, y) >= 0;
                const std::uint32_t expected = failed ? kFill : ModelPixel(kFnY, i, j, c.w, c.h, c.antialias);
                written += failed ? 0 : 1;
                ASSERT_EQ(r.Pixel(i, j), expected) << cond.what << " " << c.w << "x" << c.h << " antialias "
                                                   << c.antialias << " at (" << i << ", " << j << ")";
            }
        // Checks the model itself against the hand count, so a mistake shared by the model and the
        // render does not pass unseen.
        EXPECT_EQ(written, c.written) << cond.what << " " << c.w << "x" << c.h << " antialias " << c.antialias;
        EXPECT_EQ(finished, !failed) << cond.what << " " << c.w << "x" << c.h;
    }
}

TEST_P(CalcJobTest, UnchosenMissingBranchDoesNotFail)
{
    // The test value -0.5 is negative at every sample, so the third child is chosen and the empty
    // link is never evaluated. A check of all links before rendering would break this.
    Tree tree(N(K_IF, {Bw(-0.5), Absent(), N(K_X)}));
    for (bool antialias : {false, true}) {
        bool finished = false;
        const Raster r = RenderTree(tree.Root(), Options(9, 4, antialias), &finished);
        EXPECT_TRUE(finished);
        ExpectModel(r, kFnX, antialias, "if with its second child missing");
    }
}

// ---------------------------------------------------------------------------------------
// Thumbnails.

TEST_P(CalcJobTest, ThumbnailsAreTheSubtreeRendersInPreOrder)
{
    const Sketch trees[] = {
        N(K_RGB3, {N(K_X), N(K_NEG, {N(K_Y)}), Bw(0.25)}),
        N(K_IF, {N(K_X), N(K_Y), N(K_SIN, {N(K_R)})}),
    };
    for (const Sketch& sketch : trees) {
        Tree tree(sketch);
        const std::vector<const ExprNode*> nodes = tree.PreOrder();
        ASSERT_EQ(nodes.size(), 5u);
        for (bool antialias : {false, true}) {
            const RenderOptions o = Options(13, 9, antialias);
            Raster finalTarget;
            // The images are collected by RenderThumbs, which also hands out the raster that the
            // job left behind. That raster must match the last image, since the nodes are rendered
            // into one target, one after the other.
            const std::vector<Raster> images = RenderThumbs(tree.Root(), o, &finalTarget);
            ASSERT_EQ(images.size(), nodes.size());
            for (std::size_t k = 0; k < nodes.size(); ++k) {
                // Thumbnails take one sample per pixel, whatever the job's antialias flag.
                EXPECT_TRUE(SameRaster(images[k], RenderTree(nodes[k], Options(13, 9, false))))
                    << KindName[sketch.kind] << " image " << k << " antialias " << antialias;
                if (k > 0) {
                    // Guards the test itself: if neighbouring nodes looked alike, an image copied
                    // too early or too late would go unnoticed.
                    EXPECT_FALSE(SameRaster(images[k], images[k - 1])) << "image " << k;
                }
            }
            EXPECT_TRUE(SameRaster(finalTarget, images.back()));
        }
    }
}

// The target is not cleared between nodes, so what a failing node did not write still shows the
// node before it. The expected images are built by rendering each node over the previous result.
TEST_P(CalcJobTest, ThumbnailsOfAFailingSubtreeFollowTheNodeWalk)
{
    // Pre-order: plus, Y, if, X, <kind 34>, BW. "plus" and "if" fail at the first column
    // where x >= 0, the unknown kind at its first pixel.
    Tree tree(N(K_PLUS, {N(K_Y), N(K_IF, {N(K_X), N(34), Bw(0.5)})}));
    const std::vector<const ExprNode*> nodes = tree.PreOrder();
    ASSERT_EQ(nodes.size(), 6u);
    const int w = 11, h = 6;
    const RenderOptions o = Options(w, h);
    const std::vector<Raster> images = RenderThumbs(tree.Root(), o);
    ASSERT_EQ(images.size(), nodes.size());

    // Each image is the one before it, overwritten by that node's render as far as it got.
    Raster previous(w, h, kFill);
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        CalcJob single;
        Prepare(single, nodes[k], previous);
        // The return value is left unused, because some of these nodes are meant to fail and only
        // the pixels that they wrote count here.
        single.CalcRaster(nodes[k]);
        EXPECT_TRUE(SameRaster(images[k], previous)) << "image " << k;
    }

    int failColumn = 0;
    // Finds the first column with x >= 0 from the sampling rule. For a width of 11 it is column 6,
    // where the "if" turns to the unknown kind.
    while (Coord(failColumn, kOneDx, w) < 0)
        ++failColumn;
    ASSERT_EQ(failColumn, 6);   // x of column 5 is -0.000000182
    for (int i = 0; i < w; ++i)
        for (int j = 0; j < h; ++j) {
            if (i < failColumn) {
                EXPECT_NE(images[0].Pixel(i, j), kFill);
                // Left of the failing column the "if" takes its third child, the grey 0.5, which
                // is byte 191.
                EXPECT_EQ(images[2].Pixel(i, j), PackRgb(191, 191, 191));
            } else {
                EXPECT_EQ(images[0].Pixel(i, j), kFill);
                // From the failing column on, the image of the "if" keeps the picture of Y, the
                // node rendered before it. The root's image has no predecessor and shows the fill
                // there.
                EXPECT_EQ(images[2].Pixel(i, j), images[1].Pixel(i, j));
            }
            EXPECT_EQ(images[1].Pixel(i, j), ModelPixel(kFnY, i, j, w, h, false));
            EXPECT_EQ(images[3].Pixel(i, j), ModelPixel(kFnX, i, j, w, h, false));
            EXPECT_EQ(images[5].Pixel(i, j), PackRgb(191, 191, 191));
        }
    // The unknown kind writes nothing at all, so its image is a plain repeat of the one for X.
    EXPECT_TRUE(SameRaster(images[4], images[3]));
}

// ---------------------------------------------------------------------------------------
// Abort seen by the raster loop, made deterministic by setting the flag beforehand.

TEST_P(CalcJobTest, AbortBeforeTheRasterWritesOnlyTheFirstPixel)
{
    Tree tree(N(K_SIN, {N(K_PLUS, {N(K_X), N(K_Y)})}));
    for (bool antialias : {false, true}) {
        // A noisy background instead of a flat fill, so that a write to any other pixel stands
        // out.
        const Raster before = NoisePicture(40, 30, 7);
        Raster target = before;
        CalcJob job;
        Prepare(job, tree.Root(), target, antialias);
        // Set by hand and followed by CalcRaster directly. Going through Start would not do, as it
        // clears the flag.
        job.SetAbort(true);
        EXPECT_FALSE(job.CalcRaster(tree.Root()));
        EXPECT_TRUE(SameExceptFirstPixel(target, before));
        EXPECT_EQ(target.Pixel(0, 0), RenderTree(tree.Root(), Options(40, 30, antialias)).Pixel(0, 0))
            << "the first pixel is computed before the flag is seen";
    }
}

// The abort flag stays set through all six nodes. Each raster stops after its first pixel, yet the
// walk goes on and stores an image for every node, so the list matches the tree in length, and
// CalcThumbnails still returns true.
TEST_P(CalcJobTest, AbortedThumbnailsStillGiveOneImagePerNode)
{
    Tree tree(N(K_PLUS, {N(K_SIN, {N(K_X)}), N(K_MINUS, {N(K_Y), Bw(0.3)})}));
    const std::vector<const ExprNode*> nodes = tree.PreOrder();
    ASSERT_EQ(nodes.size(), 6u);
    for (bool antialias : {false, true}) {
        const Raster before = NoisePicture(17, 12, 3);
        Raster target = before;
        std::vector<Raster> images;
        CalcJob job;
        Prepare(job, tree.Root(), target, antialias);
        // The list belongs to the test. The job only points at it, so it has to outlive the call.
        job.m_imageList = &images;
        job.SetAbort(true);
        EXPECT_TRUE(job.CalcThumbnails(tree.Root()));
        ASSERT_EQ(images.size(), nodes.size());
        EXPECT_TRUE(SameExceptFirstPixel(images[0], before)) << "antialias " << antialias;
        for (std::size_t k = 1; k < images.size(); ++k)
            EXPECT_TRUE(SameExceptFirstPixel(images[k], images[k - 1])) << "image " << k;
        // Each node's own render got as far as its first pixel.
        for (std::size_t k = 0; k < images.size(); ++k)
            EXPECT_EQ(images[k].Pixel(0, 0), RenderTree(nodes[k], Options(17, 12, false)).Pixel(0, 0))
                << "image " << k << " antialias " << antialias;
        EXPECT_TRUE(SameRaster(target, images.back()));
    }
}

// ---------------------------------------------------------------------------------------
// The job on its worker thread, and its messages.

class CalcJobMessagesTest : public CalcJobTest {
protected:
    // The progress values expected for a number of finished columns: one before every tenth
    // column, counted from 1. 25 columns give 1, 11, 21; 13 give 1, 11; 10 give only 1.
    static std::vector<std::intptr_t> ProgressOf(int columns)
    {
        std::vector<std::intptr_t> values;
        for (int i = 0; i < columns; ++i)
            if (i % 10 == 0)
                values.push_back(i + 1);
        return values;
    }

    // Progress values strictly increasing, each 1 + a multiple of 10 and within the width,
    // then exactly one end message, which is `end`.
    static void ExpectProgressThenEnd(const std::vector<PostedMessage>& messages, int width, std::intptr_t end)
    {
        // Must stop here when there is no message, as back() on an empty vector is undefined.
        ASSERT_FALSE(messages.empty());
        for (std::size_t k = 0; k < messages.size(); ++k)
            EXPECT_EQ(messages[k].call, k + 1 < messages.size() ? PostedMessage::Call::Progress : PostedMessage::Call::Ended)
                << "call " << k;
        EXPECT_EQ(messages.back().value, end);
        std::intptr_t last = 0;
        // Leaves out the last message, which is the end. Starting from 0 makes the first progress
        // value at least 1, so progress can never be confused with an end value of 0 or -1.
        for (std::size_t k = 0; k + 1 < messages.size(); ++k) {
            const std::intptr_t v = messages[k].value;
            EXPECT_GT(v, last) << "message " << k;
            EXPECT_LE(v, width);
            EXPECT_EQ((v - 1) % 10, 0) << v;
            last = v;
        }
    }
};

INSTANTIATE_TEST_SUITE_P(BothEngines, CalcJobMessagesTest, ::testing::ValuesIn(kEngines), EngineName);

TEST_P(CalcJobMessagesTest, RasterPostsProgressEveryTenColumnsThenItsEnd)
{
    Tree tree(N(K_SIN, {N(K_TIMES, {N(K_X), N(K_Y)})}));
    // The widths lie on both sides of a step: 10 columns still give only the value 1, while 11 add
    // a second one, and 31 end with a progress value for their very last column.
    for (int width : {1, 10, 11, 25, 31}) {
        Raster target(width, 6, kFill);
        auto sink = std::make_shared<RecordingSink>();
        CalcJob job;
        Prepare(job, tree.Root(), target);
        ASSERT_TRUE(job.Start(sink));
        // Join returns after the worker has ended, so the log is complete and the raster can be
        // read without any further waiting.
        job.Join();
        EXPECT_FALSE(job.IsRunning());
        EXPECT_EQ(job.Result(), 0);
        std::vector<std::intptr_t> expected = ProgressOf(width);
        expected.push_back(0);
        EXPECT_EQ(sink->Log()->Values(), expected) << "width " << width;
        ExpectProgressThenEnd(sink->Log()->Messages(), width, 0);
        EXPECT_TRUE(SameRaster(target, RenderTree(tree.Root(), Options(width, 6)))) << "width " << width;
    }
}

TEST_P(CalcJobMessagesTest, LargeRasterPostsEveryTenColumnsInOrderWhateverTheThreads)
{
    // Enough tiles for every worker thread to take some: progress still comes from the left,
    // each value once.
    Tree tree(N(K_SIN, {N(K_PLUS, {N(K_X), N(K_TIMES, {N(K_Y), N(K_R)})})}));
    for (bool antialias : {false, true}) {
        // 257 columns give 26 progress values, from 1 to 251, and then the end. With two threads,
        // parts of the raster may be finished out of order, but the values must still come in
        // rising order and without repeats.
        Raster target(257, 160, kFill);
        auto sink = std::make_shared<RecordingSink>();
        CalcJob job;
        Prepare(job, tree.Root(), target, antialias);
        ASSERT_TRUE(job.Start(sink));
        job.Join();
        std::vector<std::intptr_t> expected = ProgressOf(257);
        expected.push_back(0);
        EXPECT_EQ(sink->Log()->Values(), expected) << "antialias " << antialias;
        EXPECT_TRUE(SameRaster(target, RenderTree(tree.Root(), Options(257, 160, antialias))));
    }
}

TEST_P(CalcJobMessagesTest, TwentyFiveColumnsPost1And11And21ThenZero)
{
    Tree tree(N(K_X));
    for (bool antialias : {false, true}) {
        Raster target(25, 3, kFill);
        auto sink = std::make_shared<RecordingSink>();
        CalcJob job;
        Prepare(job, tree.Root(), target, antialias);
        ASSERT_TRUE(job.Start(sink));
        job.Join();
        // Compares the kind of each call as well as its value, so an end sent as a progress
        // message of 0 would fail here although Values() would look right.
        const std::vector<PostedMessage> expected = {
            {PostedMessage::Call::Progress, 1}, {PostedMessage::Call::Progress, 11}, {PostedMessage::Call::Progress, 21}, {PostedMessage::Call::Ended, 0}};
        EXPECT_EQ(sink->Log()->Messages(), expected);
    }
}

TEST_P(CalcJobMessagesTest, FailedEvaluationEndsWithZeroAfterTheFinishedColumns)
{
    // Column 13 of 25 is the first with x >= 0, where the missing branch is chosen.
    Tree tree(N(K_IF, {N(K_X), Absent(), N(K_Y)}));
    Raster target(25, 4, kFill);
    auto sink = std::make_shared<RecordingSink>();
    CalcJob job;
    Prepare(job, tree.Root(), target);
    ASSERT_TRUE(job.Start(sink));
    job.Join();
    int failColumn = 0;
    while (Coord(failColumn, kOneDx, 25) < 0)
        ++failColumn;
    // The failing column is 13, so the values are 1 and 11. The end is 0 as for a complete raster:
    // a failed evaluation is not an abort, which would end with -1.
    std::vector<std::intptr_t> expected = ProgressOf(failColumn);
    expected.push_back(0);
    EXPECT_EQ(sink->Log()->Values(), expected);
    EXPECT_EQ(target.Pixel(failColumn, 0), kFill);
    // The last pixel of the column before the failure must be written, while the first one of the
    // failing column must not. Together they place the stop exactly.
    EXPECT_NE(target.Pixel(failColumn - 1, 3), kFill);
}

TEST_P(CalcJobMessagesTest, ThumbnailsPostOneEndAfterAllNodes)
{
    Tree tree(N(K_RGB3, {N(K_X), N(K_NEG, {N(K_Y)}), Bw(0.25)}));
    // Five nodes with three progress values each make 15 messages, followed by a single end for
    // the whole job.
    const std::size_t count = tree.PreOrder().size();
    Raster target(25, 4, kFill);
    std::vector<Raster> images;
    auto sink = std::make_shared<RecordingSink>();
    CalcJob job;
    Prepare(job, tree.Root(), target);
    job.m_imageList = &images;
    ASSERT_TRUE(job.Start(sink));
    job.Join();
    EXPECT_EQ(images.size(), count);
    std::vector<std::intptr_t> expected;
    for (std::size_t k = 0; k < count; ++k)
        for (std::intptr_t v : ProgressOf(25))
            expected.push_back(v);   // every node counts its columns from 1 again
    expected.push_back(0);
    EXPECT_EQ(sink->Log()->Values(), expected);
}

TEST_P(CalcJobMessagesTest, AbortRightAfterStartEndsWithMinusOne)
{
    Tree tree(N(K_SIN, {N(K_TIMES, {N(K_X), N(K_COS, {N(K_Y)})})}));
    // Four million pixels with four samples each are meant to keep the worker busy well past the
    // call of Stop, so that the abort meets a job that is still running.
    Raster target(2000, 2000, kFill);
    auto sink = std::make_shared<RecordingSink>();
    CalcJob job;
    Prepare(job, tree.Root(), target, true);
    ASSERT_TRUE(job.Start(sink));
    const bool stopped = job.Stop();
    EXPECT_TRUE(stopped);
    // If Stop gave up waiting, the worker could still be writing into the target, so it is waited
    // for before the raster is looked at.
    if (!stopped)
        job.Join();
    EXPECT_FALSE(job.IsRunning());
    EXPECT_TRUE(job.IsAborted());
    ExpectProgressThenEnd(sink->Log()->Messages(), 2000, -1);
    // The last column must still hold the fill, which shows that the raster was cut off and not
    // merely reported as aborted.
    for (int j = 0; j < 2000; ++j)
        ASSERT_EQ(target.Pixel(1999, j), kFill) << "row " << j;
}

TEST_P(CalcJobMessagesTest, JobWithoutAReachableSinkRunsAndPostsNothing)
{
    Tree tree(N(K_X));
    // The log is separate from the sink and outlives it, so a message that wrongly reached the
    // expired sink would still be recorded here.
    auto log = std::make_shared<MessageLog>();
    std::weak_ptr<JobSink> expired;
    {
        // The only strong reference ends with this block, which leaves the weak pointer expired
        // before any job starts.
        auto gone = std::make_shared<RecordingSink>(log);
        expired = gone;
    }
    struct Case {
        const char* what;
        std::weak_ptr<JobSink> sink;
    } cases[] = {
        {"empty", std::weak_ptr<JobSink>()},
        {"expired", expired},
    };
    for (const Case& c : cases) {
        Raster target(23, 5, kFill);
        CalcJob job;
        Prepare(job, tree.Root(), target);
        ASSERT_TRUE(job.Start(c.sink)) << c.what;
        job.Join();
        EXPECT_FALSE(job.IsRunning()) << c.what;
        EXPECT_EQ(job.Result(), 0) << c.what;
        ExpectModel(target, kFnX, false, c.what);
    }
    EXPECT_TRUE(log->Messages().empty());
}

// The job holds its sink weakly between messages. When the test lets go of it during the first
// message, the sink dies once that message is done. The later values 11, 21 and 31 and the end
// then have no receiver, but the raster is still completed.
TEST_P(CalcJobMessagesTest, SinkDroppedWhileTheJobRunsGetsNothingMore)
{
    Tree tree(N(K_X));
    Raster target(40, 40, kFill);
    auto log = std::make_shared<MessageLog>();
    auto sink = std::make_shared<RecordingSink>(log);
    CalcJob job;
    Prepare(job, tree.Root(), target);
    // Closed before the start, so that the very first message is held. Closing it afterwards would
    // race with the worker.
    log->CloseGate();
    ASSERT_TRUE(job.Start(sink));
    ASSERT_TRUE(log->WaitForHeldPoster(60s)) << "no progress message arrived";
    sink.reset();   // the worker now holds the last reference, inside its first message
    log->OpenGate();
    job.Join();
    EXPECT_FALSE(job.IsRunning());
    const std::vector<PostedMessage> expected = {{PostedMessage::Call::Progress, 1}};
    EXPECT_EQ(log->Messages(), expected);
    ExpectModel(target, kFnX, false, "raster of a job whose sink went away");
}

TEST_P(CalcJobMessagesTest, StartIsRefusedWhileTheWorkerRuns)
{
    Tree tree(N(K_Y));
    Raster target(40, 8, kFill);
    auto first = std::make_shared<RecordingSink>();
    auto second = std::make_shared<RecordingSink>();
    CalcJob job;
    Prepare(job, tree.Root(), target);
    first->Log()->CloseGate();
    ASSERT_TRUE(job.Start(first));
    // From here on the worker is known to be inside a message, which makes the refusal of the
    // second start certain and not a matter of timing.
    ASSERT_TRUE(first->Log()->WaitForHeldPoster(60s));
    EXPECT_TRUE(job.IsRunning());
    EXPECT_FALSE(job.Start(second));
    EXPECT_TRUE(job.IsRunning());
    // The gate has to open before Join, since a worker held inside its message could never end.
    first->Log()->OpenGate();
    job.Join();
    EXPECT_FALSE(job.IsRunning());
    std::vector<std::intptr_t> expected = ProgressOf(40);
    expected.push_back(0);
    EXPECT_EQ(first->Log()->Values(), expected);
    // The refused start must not have replaced the sink: the messages all go to the first one and
    // none to the second.
    EXPECT_TRUE(second->Log()->Messages().empty());
    ExpectModel(target, kFnY, false, "Y");
}

TEST_P(CalcJobMessagesTest, JobCanBeStartedAgainAfterItEnded)
{
    Tree xTree(N(K_X));
    Tree yTree(N(K_Y));
    Raster target(12, 7, kFill);
    auto sink = std::make_shared<RecordingSink>();
    CalcJob job;
    Prepare(job, xTree.Root(), target);
    ASSERT_TRUE(job.Start(sink));
    job.Join();
    ExpectModel(target, kFnX, false, "first run");

    job.m_root = yTree.Root();
    // A flag left over from an earlier stop must not end the new run, so the second raster has to
    // be complete and the job not aborted.
    job.SetAbort(true);   // Start clears it
    ASSERT_TRUE(job.Start(sink));
    job.Join();
    EXPECT_FALSE(job.IsRunning());
    EXPECT_FALSE(job.IsAborted());
    ExpectModel(target, kFnY, false, "second run");
    // Twelve columns give 1 and 11, then the end, once for each run.
    const std::vector<std::intptr_t> expected = {1, 11, 0, 1, 11, 0};
    EXPECT_EQ(sink->Log()->Values(), expected);
}

// Checked both for a job never started and for one that has ended. Stop reports success in either
// case and leaves the abort flag alone, so an ended job does not look as if it had been cut short,
// and no second end message follows.
TEST_P(CalcJobMessagesTest, StopOnAnIdleJobReturnsAtOnceWithoutAborting)
{
    CalcJob fresh;
    EXPECT_FALSE(fresh.IsRunning());
    EXPECT_TRUE(fresh.Stop());
    EXPECT_FALSE(fresh.IsAborted());

    Tree tree(N(K_X));
    Raster target(15, 3, kFill);
    auto sink = std::make_shared<RecordingSink>();
    CalcJob ended;
    Prepare(ended, tree.Root(), target);
    ASSERT_TRUE(ended.Start(sink));
    ended.Join();
    EXPECT_TRUE(ended.Stop());
    EXPECT_FALSE(ended.IsAborted());
    EXPECT_EQ(sink->Log()->Values().back(), 0);
}

TEST_P(CalcJobMessagesTest, TinyJobsEndNotRunningEveryTime)
{
    // A worker that may well end before Start returns must not leave the job marked running.
    Tree tree(Bw(0.5));
    Raster target(1, 1, kFill);
    auto sink = std::make_shared<RecordingSink>();
    CalcJob job;
    Prepare(job, tree.Root(), target);
    for (int run = 0; run < 50; ++run) {
        ASSERT_TRUE(job.Start(sink));
        job.Join();
        ASSERT_FALSE(job.IsRunning()) << "run " << run;
    }
    const std::vector<std::intptr_t> values = sink->Log()->Values();
    // Fifty runs with two messages each: the progress value 1 for the only column and the end
    // value 0, in turn.
    ASSERT_EQ(values.size(), 100u);
    for (std::size_t k = 0; k < values.size(); ++k)
        EXPECT_EQ(values[k], k % 2 == 0 ? 1 : 0) << "message " << k;
    EXPECT_EQ(target.Pixel(0, 0), PackRgb(191, 191, 191));
}

TEST_P(CalcJobMessagesTest, DestroyingARunningJobWaitsForItsWorker)
{
    Tree tree(N(K_X));
    Raster target(64, 16, kFill);
    auto sink = std::make_shared<RecordingSink>();
    auto job = std::make_unique<CalcJob>();
    Prepare(*job, tree.Root(), target);
    sink->Log()->CloseGate();
    ASSERT_TRUE(job->Start(sink));
    ASSERT_TRUE(sink->Log()->WaitForHeldPoster(60s));

    // The destructor runs on another thread, because here it would block this one, and then nobody
    // could open the gate that it is waiting for.
    auto destroyed = std::async(std::launch::async, [&job] { job.reset(); });
    // The worker is held inside its first message: the destructor cannot have finished.
    EXPECT_EQ(destroyed.wait_for(100ms), std::future_status::timeout);
    // Reached even when the check above fails, as EXPECT does not return. Leaving earlier would
    // keep the worker held, and the future's destructor would then wait for it without end.
    sink->Log()->OpenGate();
    ASSERT_EQ(destroyed.wait_for(60s), std::future_status::ready);
    destroyed.get();

    // The worker ended before the destructor returned: its end message is there.
    const std::vector<std::intptr_t> values = sink->Log()->Values();
    ASSERT_FALSE(values.empty());
    EXPECT_LE(values.back(), 0);
    // Progress values start at 1, so counting the values of 0 or less counts the end messages.
    // Whether the end is 0 or -1 is left open, since it depends on how far the worker got.
    EXPECT_EQ(std::count_if(values.begin(), values.end(), [](std::intptr_t v) { return v <= 0; }), 1);
}

TEST_P(CalcJobMessagesTest, DestroyingAJobRightAfterStartDoesNotCrash)
{
    Tree tree(N(K_SIN, {N(K_PLUS, {N(K_X), N(K_R)})}));
    Raster target(2000, 2000, kFill);
    auto sink = std::make_shared<RecordingSink>();
    {
        // The inner scope destroys the job while the target and the sink are still there, so the
        // worker can write and post until the destructor has waited for it.
        CalcJob job;
        Prepare(job, tree.Root(), target, true);
        ASSERT_TRUE(job.Start(sink));
    }
    // The worker ended with the job: exactly one end message, after any progress.
    const std::vector<std::intptr_t> values = sink->Log()->Values();
    ASSERT_FALSE(values.empty());
    EXPECT_LE(values.back(), 0);
    EXPECT_EQ(std::count_if(values.begin(), values.end(), [](std::intptr_t v) { return v <= 0; }), 1);
}

} // namespace
