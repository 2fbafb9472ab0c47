// Paths that only the fast engine takes: shared angles and logarithms of polar nodes,
// spirals folded to constants, remainders that need the long division, vector tails of odd
// sample counts. Each tree gives the reference picture and thumbnails.
#include "compiler.h"
#include "renderhelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

namespace {

// Every size has an odd number of samples in some tile (vector tails), and the larger
// ones span several tiles and bands.
struct Size {
    int width, height;
} const kSizes[] = {{1, 1}, {3, 5}, {17, 9}, {33, 35}};

void ExpectReferencePictures(const ExprNode* root, const std::string& what)
{
    for (const Size& size : kSizes)
        for (bool antialias : {false, true}) {
            RenderOptions o;
            o.width = size.width;
            o.height = size.height;
            o.antialias = antialias;
            o.engine = CalcEngine::Reference;
            const Raster reference = RenderTree(root, o);
            o.engine = CalcEngine::Fast;
            ForEachVectorWidth([&](const char* width) {
                EXPECT_EQ(RenderTree(root, o), reference)
                    << what << " " << size.width << "x" << size.height << " aa " << antialias << ", " << width << " vectors";
            });
        }
    RenderOptions o;
    o.width = 19;
    o.height = 7;
    o.engine = CalcEngine::Reference;
    const std::vector<Raster> reference = RenderThumbs(root, o);
    o.engine = CalcEngine::Fast;
    ForEachVectorWidth([&](const char* width) {
        const std::vector<Raster> fast = RenderThumbs(root, o);
        ASSERT_EQ(fast.size(), reference.size()) << what;
        for (std::size_t k = 0; k < fast.size(); ++k)
            EXPECT_EQ(fast[k], reference[k]) << what << " thumbnail " << k << ", " << width << " vectors";
    });
}

const char* const kTrees[] = {
    // one angle for PHI and both spirals around the origin, one logarithm for the spirals
    "plus[PHI[],plus[SPIR[0.300000],SPIR[-0.700000]]]",
    // the same centre with other turns, and other centres
    "plus[plus[SPIRC[0.200000,0.100000,0.500000],SPIRC[0.200000,0.100000,-0.250000]],"
    "minus[SPIRC[-0.200000,0.100000,0.500000],SPIR[0.500000]]]",
    // more centres than a block keeps
    "plus[plus[plus[SPIRC[0.1,0,0.5],SPIRC[0.1,0,0.6]],plus[SPIRC[0.2,0,0.5],SPIRC[0.2,0,0.6]]],"
    "plus[plus[SPIRC[0.3,0,0.5],SPIRC[0.3,0,0.6]],plus[plus[SPIRC[0.4,0,0.5],SPIRC[0.4,0,0.6]],"
    "plus[plus[SPIRC[0.5,0,0.5],SPIRC[0.5,0,0.6]],plus[PHI[],SPIR[0.9]]]]]]",
    // polar nodes in both branches of an "if" and beside it
    "plus[if[X[],plus[SPIR[0.300000],PHI[]],times[SPIR[0.400000],PHI[]]],SPIR[0.300000]]",
    // spirals of no turns are 0 everywhere
    "plus[SPIR[0.000000],minus[SPIRC[0.500000,0.500000,0.000000],SPIRC[0.500000,0.500000,-0.000000]]]",
    // remainders and fractions with tiny divisors (long quotients), zero divisors, infinities
    "fmod[BW[0.900000],times[X[],BW[0.000100]]]",
    "plus[fmod[X[],BW[0.000000]],fmod[Y[],minus[X[],Y[]]]]",
    "div1[sin[times[X[],Y[]]],times[R[],BW[0.000010]]]",
    "if3[fmod[Y[],X[]],div1[X[],Y[]],div1[times[X[],BW[0.000001]],R[]]]",
    // channels that no one reads are not computed: shared subtrees read in other channels,
    // colours read whole by "maxg", "ming", "cross" and the test of "if"
    "rgb[sin[XYM[]],cos[sin[XYM[]]],plus[sin[XYM[]],CIR[]]]",
    "rgb[cross[XYM[],exp[CIR[]]],maxg[ln[XYM[]],CIR[]],if[sin[CIR[]],cos[XYM[]],rgb[CIR[],XYM[],sin[XYM[]]]]]",
    "rgb[rgb[XYM[],sin[CIR[]],cos[XYM[]]],if3[CIR[],XYM[],sin[CIR[]]],ming[rgb[sin[XYM[]],X[],Y[]],XYM[]]]",
    "plus[rgb[sin[XYM[]],X[],Y[]],rgb[X[],sin[XYM[]],Y[]]]",
    // channels of x alone, of y alone and constant ones from tables, the others computed
    "plus[sin[XYM[]],cos[CIR[]]]",
    "if[X[],sin[XYM[]],cos[CIR[]]]",
    "cross[sin[CIR[]],exp[XYM[]]]",
    "rgb[ln[XYM[]],sin[XYM[]],times[cos[CIR[]],sin[XYM[]]]]",
    "maxg[sin[XYM[]],fmod[CIR[],XYM[]]]",
    // the costly one-child functions on signed zeros, infinities, NaN and values repeated
    // across channels and neighbours (the arithmetic around their calls is done apart)
    "curt[rgb[neg[minus[X[],X[]]],div1[X[],minus[Y[],Y[]]],cub[cub[div1[X[],BW[0.000001]]]]]]",
    "exp[rgb[div1[Y[],BW[0.01]],neg[div1[Y[],BW[0.01]]],div1[X[],minus[Y[],Y[]]]]]",
    "ln[rgb[neg[BW[1.0]],minus[X[],X[]],fmod[neg[XYM[]],BW[0.0]]]]",
    "plus[curt[XYM[]],sin[rgb[X[],X[],div1[Y[],minus[X[],X[]]]]]]",
    // colours that turn out grey on some tiles or all of them: "maxg", "ming" and "if" taking
    // their grey argument everywhere, in some places, or never, and what is computed from them
    // channel by channel, in the picture's block, in branches and as a block's result
    "sin[maxg[R[],RGB[0.413251,-0.299600,-0.858394]]]",
    "ln[neg[sin[ming[X[],RGB[0.1,0.2,-0.4]]]]]",
    "cross[maxg[R[],RGB[0.1,-0.2,-0.3]],exp[ming[Y[],RGB[0.5,0.6,0.7]]]]",
    "if3[maxg[X[],RGB[0.1,-0.2,-0.3]],curt[maxg[Y[],XYM[]]],fmod[ming[R[],CIR[]],maxg[R2[],RGB[-0.9,0.1,0.2]]]]",
    "if[maxg[X[],RGB[0.1,-0.5,0.2]],maxg[R[],RGB[-0.3,-0.3,-0.3]],cos[maxg[Y[],XYM[]]]]",
    "plus[if[minus[X[],Y[]],ming[R[],RGB[0.9,0.9,0.9]],maxg[R2[],CIR[]]],div1[maxg[R[],XYM[]],BW[0.3]]]",
    "maxg[sin[R[]],RGB[0.2,0.3,-0.4]]",
    // an "if" of thumbnails that takes its grey branch everywhere, while channels of its
    // coloured one read one coordinate or none (they come from tables)
    "if[BW[0.5],Y[],XYM[]]",
    "if[BW[-0.542],XYM[],X[]]",
    "if[neg[BW[0.089]],XYM[],Y[]]",
    "if[max[Y[],BW[0.5]],Y[],XYM[]]",
    // every cheap vector operation over coloured and grey values
    "cross[maxg[XYM[],CIR[]],ming[neg[XYM[]],cub[CIR[]]]]",
    "rgb[min[X[],CIR[]],max[XYM[],Y[]],if[XYM[],minus[R2[],R[]],R2C[0.300000,-0.200000,]]]",
};

TEST(EnginePaths, TreesOfTheFastEnginesOwnPathsGiveTheReferencePictures)
{
    for (const char* text : kTrees) {
        TextTree tree(text);
        ASSERT_NE(tree.Root(), nullptr) << text;
        ExpectReferencePictures(tree.Root(), text);
    }
}

TEST(EnginePaths, UnusualSpiralParametersGiveTheReferencePictures)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0, -0.0, inf, -inf, std::numeric_limits<double>::quiet_NaN(), 1e-310, 1e300, -3.5};
    for (double centre : values)
        for (double turns : values) {
            TextTree tree("plus[plus[SPIRC[0,0,0.5],SPIRC[0,0,0.5]],plus[SPIR[0.5],PHI[]]]");
            ExprNode* root = tree.MutableRoot();
            ASSERT_NE(root, nullptr);
            ExprNode* left = root->child[0];
            left->child[0]->param[0] = centre;
            left->child[0]->param[2] = turns;
            left->child[1]->param[0] = centre;
            left->child[1]->param[1] = -centre;
            root->child[1]->child[0]->param[2] = turns;
            ExpectReferencePictures(root, "centre " + std::to_string(centre) + " turns " + std::to_string(turns));
        }
}

TEST(EnginePaths, RemaindersAndFractionsOfLargeAndUnusualValuesGiveTheReferencePictures)
{
    // The reader keeps numbers within -1 to 1: larger ones are set in the tree afterwards.
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {1e6, -1e300, 1e17, inf, -inf, std::numeric_limits<double>::quiet_NaN(), 1e-310, -0.0, 0.0};
    for (double value : values) {
        TextTree tree("plus[fmod[times[Y[],BW[1]],minus[X[],Y[]]],"
                      "if3[fmod[R[],times[X[],BW[1]]],div1[times[X[],BW[1]],Y[]],div1[R[],times[Y[],BW[1]]]]]");
        ExprNode* root = tree.MutableRoot();
        ASSERT_NE(root, nullptr);
        root->child[0]->child[0]->child[1]->param[0] = value;
        ExprNode* choice = root->child[1];
        choice->child[0]->child[1]->child[1]->param[0] = value;
        choice->child[1]->child[0]->child[1]->param[0] = value;
        choice->child[2]->child[1]->child[1]->param[0] = value;
        ExpectReferencePictures(root, "value " + std::to_string(value));
    }
}

bool IsTableBlock(const Program& program, std::size_t block)
{
    return std::any_of(program.tables.begin(), program.tables.end(),
                       [block](const TableSpec& t) { return static_cast<std::size_t>(t.block) == block; });
}

// Instructions of a kind in the blocks that run over the picture's samples (not in tables).
int CountOps(const Program& program, Op op)
{
    int count = 0;
    for (std::size_t b = 0; b < program.blocks.size(); ++b)
        if (!IsTableBlock(program, b))
            count += static_cast<int>(std::count_if(program.blocks[b].code.begin(), program.blocks[b].code.end(),
                                                    [op](const Instr& in) { return in.op == op; }));
    return count;
}

TEST(EnginePaths, PolarNodesAroundOneCentreComputeOneAngleAndOneLogarithm)
{
    const struct {
        const char* text;
        int angles, logarithms;
    } cases[] = {
        {"plus[PHI[],plus[SPIR[0.300000],SPIR[-0.700000]]]", 1, 1},
        {"plus[PHI[],PHI[]]", 1, 0},
        {"plus[SPIRC[0.2,0.1,0.5],SPIRC[0.2,0.1,-0.3]]", 1, 1},
        {"plus[SPIRC[0.2,0.1,0.5],SPIRC[0.1,0.2,0.5]]", 2, 2},
        {"plus[SPIR[0.000000],SPIRC[0.2,0.1,0]]", 0, 0},
        // used in both branches of an "if": computed once, before it, and gathered for each
        {"if[X[],plus[SPIR[0.3],PHI[]],plus[SPIR[0.4],PHI[]]]", 1, 1},
        {"plus[PHI[],if[X[],if[Y[],PHI[],R[]],if[R[],X[],PHI[]]]]", 1, 0},
        {"if[X[],if[Y[],PHI[],R[]],if[R[],X[],PHI[]]]", 1, 0},
        // the gathered value's slot is one that the branch's earlier instructions never wrote
        {"if[X[],plus[sin[cos[sin[R2[]]]],PHI[]],minus[PHI[],R[]]]", 1, 0},
        // used in one branch alone: computed there, on its samples only
        {"if[X[],plus[PHI[],PHI[]],R[]]", 1, 0},
        {"if[X[],if[Y[],PHI[],SPIR[0.5]],R[]]", 1, 1},
    };
    const PixelEvaluator evaluator;
    for (const auto& c : cases) {
        TextTree tree(c.text);
        ASSERT_NE(tree.Root(), nullptr) << c.text;
        const std::optional<Program> program = CompileProgram(tree.Root(), CompileMode::Raster, evaluator);
        ASSERT_TRUE(program) << c.text;
        EXPECT_EQ(CountOps(*program, Op::Atan2), c.angles) << c.text;
        EXPECT_EQ(CountOps(*program, Op::LogR2), c.logarithms) << c.text;
        ExpectReferencePictures(tree.Root(), c.text);
    }
}

TEST(EnginePaths, OnlyTheChannelsThatAreReadAreComputed)
{
    const struct {
        const char* text;
        unsigned sinMask;   // the channels of the one "sin" instruction
    } cases[] = {
        {"rgb[sin[S],R[],R2[]]", 1},
        {"rgb[R[],sin[S],R2[]]", 2},
        {"rgb[R[],R2[],neg[sin[S]]]", 4},
        {"rgb[sin[S],neg[sin[S]],R2[]]", 3},   // one value read in two channels
        {"rgb[cross[sin[S],CIR[]],R[],R2[]]", 6},
        {"rgb[maxg[sin[S],CIR[]],R[],R2[]]", 7},
        {"rgb[R[],if[sin[S],CIR[],XYM[]],R2[]]", 7},
        {"rgb[R[],if[CIR[],sin[S],XYM[]],R2[]]", 2},
        {"sin[S]", 7},
    };
    const PixelEvaluator evaluator;
    for (const auto& c : cases) {
        // S: a colour whose every channel reads both coordinates; R and R2 keep the
        // root's channels from tables.
        std::string text = c.text;
        for (std::size_t at; (at = text.find('S')) != std::string::npos && text.compare(at, 3, "SPI") != 0;)
            text.replace(at, 1, "times[XYM[],R[]]");
        TextTree tree(text);
        ASSERT_NE(tree.Root(), nullptr) << c.text;
        for (CompileMode mode : {CompileMode::Raster, CompileMode::Thumbnails}) {
            const std::optional<Program> program = CompileProgram(tree.Root(), mode, evaluator);
            ASSERT_TRUE(program) << c.text;
            ASSERT_EQ(CountOps(*program, Op::Sin), 1) << c.text;
            for (std::size_t b = 0; b < program->blocks.size(); ++b)
                for (const Instr& in : program->blocks[b].code) {
                    if (in.op != Op::Sin || IsTableBlock(*program, b))
                        continue;
                    EXPECT_EQ(in.mask, mode == CompileMode::Raster ? c.sinMask : kAllChannels) << c.text;
                }
        }
        ExpectReferencePictures(tree.Root(), c.text);
    }
}

TEST(EnginePaths, ChannelsOfOneCoordinateComeFromTables)
{
    const struct {
        const char* text;
        unsigned computed;       // the channels of the root's "sin" computed in the picture's block
        int tablesX, tablesY;    // instructions that fill channels from tables there
        int constants;
    } cases[] = {
        {"sin[XYM[]]", 4, 1, 1, 0},      // r reads x, g reads y, b both
        {"sin[CIR[]]", 0, 1, 1, 1},      // r reads y, g reads x, b is sin(0)
        {"sin[times[XYM[],R[]]]", 7, 0, 0, 0},
        {"sin[rgb[X[],R[],Y[]]]", 2, 1, 1, 0},
    };
    const PixelEvaluator evaluator;
    for (const auto& c : cases) {
        TextTree tree(c.text);
        ASSERT_NE(tree.Root(), nullptr) << c.text;
        // Thumbnails too: the node's picture takes its channels from the same tables, while
        // its children are computed whole for their own pictures.
        for (CompileMode mode : {CompileMode::Raster, CompileMode::Thumbnails}) {
            const bool thumbnails = mode == CompileMode::Thumbnails;
            const std::optional<Program> program = CompileProgram(tree.Root(), mode, evaluator);
            ASSERT_TRUE(program) << c.text;
            const std::vector<Instr>& code = program->blocks[0].code;
            auto count = [&](Op op) { return static_cast<int>(std::count_if(code.begin(), code.end(), [op](const Instr& in) { return in.op == op; })); };
            const auto sin = std::find_if(code.begin(), code.end(), [](const Instr& in) { return in.op == Op::Sin; });
            EXPECT_EQ(sin == code.end() ? 0u : sin->mask, c.computed) << c.text << " thumbnails " << thumbnails;
            EXPECT_EQ(count(Op::TableX), c.tablesX) << c.text << " thumbnails " << thumbnails;
            EXPECT_EQ(count(Op::TableY), c.tablesY) << c.text << " thumbnails " << thumbnails;
            EXPECT_EQ(count(Op::Const), c.constants) << c.text << " thumbnails " << thumbnails;
            // Each node's picture comes once from the picture's block; a table of channels
            // computes the node at (x, 0) or (0, y), which is no node's picture.
            EXPECT_EQ(count(Op::Emit), thumbnails ? program->nodeCount : 0) << c.text;
            for (std::size_t b = 1; b < program->blocks.size(); ++b)
                for (const Instr& in : program->blocks[b].code)
                    EXPECT_NE(in.op, Op::Emit) << c.text << " block " << b;
            EXPECT_TRUE(program->imageAliases.empty() && program->constImages.empty()) << c.text;
        }
        ExpectReferencePictures(tree.Root(), c.text);
    }
}

// More nodes with channels of one coordinate than there can be tables. Every node's picture
// needs all its channels, so thumbnails want tables of channels for each node of the chain
// and run out of them: past the bound they compute every channel.
TEST(EnginePaths, ChannelTablesPastTheBoundGiveTheReferencePictures)
{
    std::string chain = "XYM[]";
    for (int k = 1; k <= kMaxTables; ++k)
        chain = "plus[times[XYM[],BW[" + std::to_string(k / 100.0) + "]]," + chain + "]";
    TextTree tree("maxg[" + chain + ",R[]]");
    ASSERT_NE(tree.Root(), nullptr);
    const PixelEvaluator evaluator;
    const std::optional<Program> program = CompileProgram(tree.Root(), CompileMode::Thumbnails, evaluator);
    ASSERT_TRUE(program);
    EXPECT_EQ(program->tables.size(), static_cast<std::size_t>(kMaxTables));
    ExpectReferencePictures(tree.Root(), "channel tables past the bound");
}

} // namespace
