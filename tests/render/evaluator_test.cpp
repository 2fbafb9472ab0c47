// The pixel evaluator on small hand-made trees: every node kind against its formula,
// NaN and infinite values, ties, the input colour seen by every child, the children
// that "if" leaves alone, and the evaluations that fail.
#include "calcjob.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <deque>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace {

// ------------------------------------------------------------------ the documented formulas

const double kPi = 2 * std::asin(1.0);
const double kE = std::exp(1.0);
const double kEInv = std::exp(-1.0);
// The logarithm of sinh(1), about 0.1614. LnF adds it so that 1 maps to 1 and -1 to -1.
const double kS = std::log((kE - kEInv) / 2);
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// std::modf truncates toward zero, so the fraction keeps the sign of v: -1.5 gives -0.5. An
// infinite v gives a zero fraction, and NaN stays NaN.
double Frac(double v)
{
    double whole;
    return std::modf(v, &whole);
}
// A sawtooth of period 1 that climbs from -1 to 1: 0.25 gives -0.5, and -0.25 gives 0.5, the same
// as 0.75. The two arms are needed because Frac is negative for negative v.
double Saw(double v) { return v >= 0 ? 2 * Frac(v) - 1 : 2 * Frac(v) + 1; }

double Spir(double x, double y, double p3)
{
    // Returns before the division by p3 * 2 * kPi below, which would otherwise divide by zero.
    if (p3 == 0)
        return 0;
    double theta = std::atan2(y, x);
    // Moves atan2's range to 0 up to a full turn. The jump of a full turn that remains on the
    // positive x axis changes Saw's argument by exactly one period, so the spiral shows no seam
    // there.
    if (theta < 0)
        theta += 2 * kPi;
    // Half the logarithm of the squared radius is the logarithm of the radius, which saves a
    // square root.
    return Saw((std::log(x * x + y * y) * 0.5 - p3 * theta) / (p3 * 2 * kPi));
}
// The curve of Spir around the centre (p1, p2) instead of the origin. The cases compare it with
// tolerance 0, so regrouping the arithmetic could make them fail by a rounding.
double Spirc(double x, double y, double p1, double p2, double p3)
{
    if (p3 == 0)
        return 0;
    const double dx = x - p1;
    const double dy = y - p2;
    double theta = std::atan2(dy, dx);
    if (theta < 0)
        theta += 2 * kPi;
    return Saw((std::log(dy * dy + dx * dx) * 0.5 - p3 * theta) / (p3 * 2 * kPi));
}
double R2c(double x, double y, double p1, double p2)
{
    // The divisor is the squared distance from the centre to the farthest corner of the square
    // from -1 to 1. At that corner the root below is 2 and the result 1; at the centre the result
    // is -1. For (0.5, -0.25) the divisor is 2.25 + 1.5625 = 3.8125.
    const double q = 4 / ((1 + std::fabs(p1)) * (1 + std::fabs(p1)) + (1 + std::fabs(p2)) * (1 + std::fabs(p2)));
    return std::sqrt(((x - p1) * (x - p1) + (y - p2) * (y - p2)) * q) - 1;
}
// An exponential scaled and shifted so that -1 maps to -1 and 1 to 1; 0 gives about -0.462.
double ExpF(double v) { return (2 * std::exp(v)) / (kE - kEInv) - 1 - 2 / (kE * kE - 1); }
// The inverse of ExpF. The logarithm's argument reaches 0 at about v = -1.313 and is negative
// below that, where the result is NaN.
double LnF(double v) { return std::log(v + 2 / (kE * kE - 1) + 1) + kS; }
double CurtF(double v)
{
    const double t = 1.0 / 3.0;
    // std::pow gives NaN for a negative base with a fractional exponent, so the sign is taken off
    // first and put back afterwards. NaN fails the comparison and passes through the second arm.
    return v < 0 ? -std::pow(-v, t) : std::pow(v, t);
}
// Testing a first makes 0 / 0 give 0 instead of NaN. A nonzero a over 0 is infinite, and Frac
// turns that into 0.
double Div1F(double a, double b) { return a == 0 ? 0 : Frac(a / b); }
// std::fmod by zero would be NaN. Returning b instead gives a zero that keeps b's sign.
double FmodF(double a, double b) { return b == 0 ? b : std::fmod(a, b); }

struct Colour {
    // Serves as input, parameter triple and result alike. The channels are not held to -1 to 1:
    // tests put NaN, infinities and large values in them.
    double r, g, b;
};

// Takes a plain function pointer, so only named functions and lambdas that capture nothing can be
// passed.
Colour Each(Colour c, double (*f)(double)) { return {f(c.r), f(c.g), f(c.b)}; }
Colour Each(Colour a, Colour b, double (*f)(double, double)) { return {f(a.r, b.r), f(a.g, b.g), f(a.b, b.b)}; }
// Adds red, green and blue in that order. The order can change the last bit, and with it which
// colour wins a close "maxg" or "ming".
double Sum(Colour c) { return c.r + c.g + c.b; }

// ------------------------------------------------------------------ hand-made trees

class Tree {
public:
    // Builds a node of any kind with any links, including null and broken ones, without checking
    // them against the kind. The failure tests depend on that.
    ExprNode* Node(int kind, std::initializer_list<ExprNode*> children = {}, double p1 = 0, double p2 = 0, double p3 = 0)
    {
        ExprNode& n = m_nodes.emplace_back();
        // Clears every field first, so links beyond the given list are null and a test can leave a
        // child out simply by listing fewer.
        n = ExprNode{};
        n.kind = kind;
        n.param[0] = p1;
        n.param[1] = p2;
        n.param[2] = p3;
        // Counts the listed links, null ones included. Tests that need a false count overwrite it
        // afterwards.
        n.childCount = static_cast<int>(children.size());
        int i = 0;
        // The list must not be longer than the node's child array, as nothing here checks it.
        for (ExprNode* c : children)
            n.child[i++] = c;
        return &n;
    }
    ExprNode* Term(int kind, double p1 = 0, double p2 = 0, double p3 = 0) { return Node(kind, {}, p1, p2, p3); }
    ExprNode* BW(double v) { return Term(K_BW, v, v, v); }
    ExprNode* RGB(Colour c) { return Term(K_RGB, c.r, c.g, c.b); }
    ExprNode* Pic() { return Term(K_PIC); }
    ExprNode* Fn(int kind, std::initializer_list<ExprNode*> children) { return Node(kind, children); }

private:
    // Owns the nodes. Growing a deque at its end does not move the elements already there, so
    // pointers handed out earlier stay valid while the tree lives; a vector could move them.
    std::deque<ExprNode> m_nodes;
};

// The colour means something only when ok is true, so tests look at ok first.
struct Outcome {
    bool ok;
    Colour colour;
};

// Uses a new CalcJob for each call, so nothing a job might keep can pass from one case to the
// next. Reusing one job is tested separately in EvaluationsDoNotInfluenceEachOther.
Outcome Evaluate(const ExprNode* node, double x, double y, Colour input)
{
    CalcJob job;
    // The same three variables carry the input colour in and the result out.
    Colour c = input;
    const bool ok = job.Evaluate(node, x, y, c.r, c.g, c.b);
    return {ok, c};
}

// Exact when tolerance is 0 (NaN matches NaN), else within the tolerance.
void ExpectChannel(double actual, double expected, double tolerance, const std::string& where)
{
    // NaN equals nothing, itself included, so it has to be handled before the comparisons.
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << where << ": " << actual << " is not NaN";
    else if (tolerance == 0 || std::isinf(expected))
        EXPECT_EQ(actual, expected) << where;
    else
        EXPECT_NEAR(actual, expected, tolerance) << where;
}

void ExpectColour(Colour actual, Colour expected, double tolerance, const std::string& where)
{
    ExpectChannel(actual.r, expected.r, tolerance, where + " red");
    ExpectChannel(actual.g, expected.g, tolerance, where + " green");
    ExpectChannel(actual.b, expected.b, tolerance, where + " blue");
}

// The tree is built by a function, not stored, so that its nodes belong to the Tree that RunCases
// makes for this case. std::function lets the builders capture colours and kinds.
struct Case {
    std::string name;
    std::function<ExprNode*(Tree&)> build;
    double x, y;
    Colour input;
    Colour expected;
    double tolerance;   // 0: the formula is computed in the same order, the result is exact
};

void RunCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        // Declared before the evaluation and kept to the end of the loop body, since the built
        // root points into it.
        Tree tree;
        const Outcome out = Evaluate(c.build(tree), c.x, c.y, c.input);
        // A failed evaluation ends RunCases, so the remaining cases of the list do not run; a
        // wrong colour is reported and the loop goes on.
        ASSERT_TRUE(out.ok) << c.name;
        ExpectColour(out.colour, c.expected, c.tolerance, c.name);
    }
}

// The channels differ in sign and size, so a swapped channel or a lost sign shows in the result.
// The sum is 0.4, positive for the test of "if".
const Colour kInput{0.2, -0.4, 0.6};
// The three colours kA, kB and kC are exact in binary, with sums 1, 0.25 and -1.25, so "maxg" and
// "ming" have a clear winner for each pair.
const Colour kA{0.5, -0.25, 0.75};
const Colour kB{-0.5, 0.5, 0.25};
const Colour kC{0.125, -0.875, -0.5};

Colour Grey(double v) { return {v, v, v}; }

// ------------------------------------------------------------------ terminals

TEST(EvaluateTerminals, EveryTerminalKind)
{
    std::vector<Case> cases;
    // Two points have a negative y, which takes the spirals through the added full turn. At the
    // corner (-1, 1) both R and R2 reach 1.
    const double points[][2] = {{0.3, -0.6}, {-1, 1}, {0.75, 0.25}, {-0.5, -0.5}};
    for (const auto& p : points) {
        const double x = p[0], y = p[1];
        const std::string at = " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        // The second and third parameters differ from the first to show that only the first is
        // used. X, R2C and SPIR below carry unused parameters for the same reason.
        cases.push_back({"BW 0.5" + at, [](Tree& t) { return t.Term(K_BW, 0.5, -0.75, 0.25); }, x, y, kInput, Grey(0.5), 0});
        cases.push_back({"RGB" + at, [](Tree& t) { return t.Term(K_RGB, 0.25, -0.5, 1); }, x, y, kInput, {0.25, -0.5, 1}, 0});
        cases.push_back({"X" + at, [](Tree& t) { return t.Term(K_X, 0.9, 0.9, 0.9); }, x, y, kInput, Grey(x), 0});
        cases.push_back({"Y" + at, [](Tree& t) { return t.Term(K_Y); }, x, y, kInput, Grey(y), 0});
        cases.push_back({"R" + at, [](Tree& t) { return t.Term(K_R); }, x, y, kInput, Grey(std::sqrt((x * x + y * y) / 2)), 0});
        cases.push_back({"R2" + at, [](Tree& t) { return t.Term(K_R2); }, x, y, kInput,
                         Grey(std::sqrt(2 * (x * x + y * y)) - 1), 0});
        cases.push_back({"R2C" + at, [](Tree& t) { return t.Term(K_R2C, 0.5, -0.25, 0.9); }, x, y, kInput,
                         Grey(R2c(x, y, 0.5, -0.25)), 0});
        cases.push_back({"PHI" + at, [](Tree& t) { return t.Term(K_PHI); }, x, y, kInput, Grey(std::atan2(y, x) / kPi), 0});
        cases.push_back({"XYM" + at, [](Tree& t) { return t.Term(K_XYM); }, x, y, kInput, {x, y, (y + x) / 2}, 0});
        // At (0.3, -0.6) this is (0.6, 0.3, 0): the point turned by a quarter, with no blue.
        cases.push_back({"CIR" + at, [](Tree& t) { return t.Term(K_CIR); }, x, y, kInput, {-y, x, 0}, 0});
        cases.push_back({"SPIR p3 0.25" + at, [](Tree& t) { return t.Term(K_SPIR, 0.7, -0.7, 0.25); }, x, y, kInput,
                         Grey(Spir(x, y, 0.25)), 0});
        cases.push_back({"SPIR p3 -0.6" + at, [](Tree& t) { return t.Term(K_SPIR, 0, 0, -0.6); }, x, y, kInput,
                         Grey(Spir(x, y, -0.6)), 0});
        cases.push_back({"SPIR p3 0" + at, [](Tree& t) { return t.Term(K_SPIR, 0.5, 0.5, 0); }, x, y, kInput, Grey(0), 0});
        cases.push_back({"SPIRC" + at, [](Tree& t) { return t.Term(K_SPIRC, 0.1, 0.2, -0.5); }, x, y, kInput,
                         Grey(Spirc(x, y, 0.1, 0.2, -0.5)), 0});
        cases.push_back({"SPIRC p3 0" + at, [](Tree& t) { return t.Term(K_SPIRC, 0.1, 0.2, 0); }, x, y, kInput, Grey(0), 0});
        cases.push_back({"PIC" + at, [](Tree& t) { return t.Pic(); }, x, y, kInput, kInput, 0});
    }
    // Spirals with p3 = 0 are 0 also where the logarithm would be infinite.
    cases.push_back({"SPIR p3 0 at the origin", [](Tree& t) { return t.Term(K_SPIR, 0, 0, 0); }, 0, 0, kInput, Grey(0), 0});
    // Point and centre are the same number, so both differences are exactly 0.
    cases.push_back({"SPIRC p3 0 at its centre", [](Tree& t) { return t.Term(K_SPIRC, 0.3, 0.3, 0); }, 0.3, 0.3, kInput,
                     Grey(0), 0});
    // Parameters outside [-1, 1] are not clamped.
    cases.push_back({"BW 2", [](Tree& t) { return t.BW(2); }, 0, 0, kInput, Grey(2), 0});
    RunCases(cases);
}

TEST(EvaluateTerminals, AngleJumpsAcrossTheNegativeXAxis)
{
    Tree tree;
    const ExprNode* phi = tree.Term(K_PHI);
    const Outcome below = Evaluate(phi, -1, -0.000001, kInput);
    const Outcome above = Evaluate(phi, -1, 0.000001, kInput);
    ASSERT_TRUE(below.ok);
    ASSERT_TRUE(above.ok);
    // The point lies about 1e-6 radians from the axis, which is 3.2e-7 after dividing by pi,
    // inside the tolerance.
    ExpectColour(below.colour, Grey(-1), 1e-6, "PHI below");
    ExpectColour(above.colour, Grey(1), 1e-6, "PHI above");
    EXPECT_LT(below.colour.r, -0.999);
    EXPECT_GT(above.colour.r, 0.999);
}

// ------------------------------------------------------------------ one child

TEST(EvaluateOneChild, EachChannelAlone)
{
    struct Kind {
        int kind;
        // The lambdas in the table convert to this pointer because they capture nothing; kPi is a
        // namespace constant and needs no capture.
        double (*f)(double);
    };
    const Kind kinds[] = {
        {K_ID, [](double v) { return v; }},
        {K_SIN, [](double v) { return std::sin(v * kPi); }},
        {K_COS, [](double v) { return std::cos(v * kPi); }},
        {K_EXP, ExpF},
        {K_LN, LnF},
        {K_NEG, [](double v) { return -v; }},
        {K_CURT, CurtF},
        {K_CUB, [](double v) { return v * v * v; }},
    };
    // Besides the two general colours come the middle and ends of the usual range, and values
    // close to 0 and to -1.
    const Colour children[] = {kA, kB, {0, -1, 1}, {-0.125, 0.001, -0.999}};
    std::vector<Case> cases;
    // The builders copy k and child, because they run only in RunCases, after these loops have
    // ended.
    for (const Kind& k : kinds)
        for (const Colour& child : children)
            cases.push_back({std::string(KindName[k.kind]) + " of (" + std::to_string(child.r) + ", " +
                                 std::to_string(child.g) + ", " + std::to_string(child.b) + ")",
                             [k, child](Tree& t) { return t.Fn(k.kind, {t.RGB(child)}); }, 0.3, 0.4, kInput,
                             Each(child, k.f), 0});
    RunCases(cases);
}

TEST(EvaluateOneChild, DocumentedValues)
{
    struct Value {
        const char* name;
        int kind;
        double v;
        double expected;
        double tolerance;
    };
    // Most expected values are written as numbers, not taken from the helper formulas, so a
    // mistake made both there and in the evaluator still shows. The 0.0005 tolerance fits values
    // given to three decimals: "ln" of 0 is about 0.4338.
    const Value values[] = {
        {"exp of 1", K_EXP, 1, 1, 1e-12},
        {"exp of -1", K_EXP, -1, -1, 1e-12},
        {"exp of 0", K_EXP, 0, -0.462, 0.0005},
        {"ln of 1", K_LN, 1, 1, 1e-12},
        {"ln of -1", K_LN, -1, -1, 1e-12},
        {"ln of 0", K_LN, 0, 0.434, 0.0005},
        {"ln inverts exp", K_LN, ExpF(0.3), 0.3, 1e-12},
        {"curt of -0.125", K_CURT, -0.125, -0.5, 1e-15},
        {"curt of 0.125", K_CURT, 0.125, 0.5, 1e-15},
        {"cub of -0.5", K_CUB, -0.5, -0.125, 0},
        {"sin of 0.5", K_SIN, 0.5, 1, 1e-15},
        {"cos of 1", K_COS, 1, -1, 1e-15},
        {"neg of 0.75", K_NEG, 0.75, -0.75, 0},
    };
    for (const Value& v : values) {
        Tree tree;
        const Outcome out = Evaluate(tree.Fn(v.kind, {tree.BW(v.v)}), 0, 0, kInput);
        ASSERT_TRUE(out.ok) << v.name;
        ExpectColour(out.colour, Grey(v.expected), v.tolerance, v.name);
    }
}

// ------------------------------------------------------------------ two children

TEST(EvaluateTwoChildren, EveryBinaryKind)
{
    // Swapping kA and kB shows whether the order of the children matters. The last pair has a zero
    // red in its second colour, so "div1" and "fmod" also meet a zero divisor in one channel
    // alone.
    const Colour pairs[][2] = {{kA, kB}, {kB, kA}, {kA, kC}, {{0.3, -0.7, 0.5}, {0, 0.5, -0.2}}};
    std::vector<Case> cases;
    for (const auto& pair : pairs) {
        const Colour a = pair[0], b = pair[1];
        // The inner lambda holds copies of both colours and the kind, as it is called after this
        // iteration is over.
        const auto bin = [a, b](int kind) { return [a, b, kind](Tree& t) { return t.Fn(kind, {t.RGB(a), t.RGB(b)}); }; };
        const std::string of = " of (" + std::to_string(a.r) + "," + std::to_string(a.g) + "," + std::to_string(a.b) +
                               ") and (" + std::to_string(b.r) + "," + std::to_string(b.g) + "," + std::to_string(b.b) + ")";
        cases.push_back({"plus" + of, bin(K_PLUS), 0, 0, kInput, Each(a, b, [](double p, double q) { return (p + q) / 2; }), 0});
        cases.push_back({"minus" + of, bin(K_MINUS), 0, 0, kInput, Each(a, b, [](double p, double q) { return (p - q) / 2; }), 0});
        cases.push_back({"times" + of, bin(K_TIMES), 0, 0, kInput, Each(a, b, [](double p, double q) { return p * q; }), 0});
        cases.push_back({"div1" + of, bin(K_DIV1), 0, 0, kInput, Each(a, b, Div1F), 0});
        cases.push_back({"fmod" + of, bin(K_FMOD), 0, 0, kInput, Each(a, b, FmodF), 0});
        // Written with p > q, not std::min, to fix the outcome when the comparison is false: on a
        // tie or a NaN the first value stays. "max" mirrors it.
        cases.push_back({"min" + of, bin(K_MIN), 0, 0, kInput, Each(a, b, [](double p, double q) { return p > q ? q : p; }), 0});
        cases.push_back({"max" + of, bin(K_MAX), 0, 0, kInput, Each(a, b, [](double p, double q) { return p < q ? q : p; }), 0});
        // The whole colour is chosen by its sum, not channel by channel. The strict comparison
        // yields b on a tie, the opposite of "min" and "max".
        cases.push_back({"maxg" + of, bin(K_MAXG), 0, 0, kInput, Sum(a) > Sum(b) ? a : b, 0});
        cases.push_back({"ming" + of, bin(K_MING), 0, 0, kInput, Sum(a) < Sum(b) ? a : b, 0});
        // Half the vector product, which keeps the result within -1 to 1 for channels in that
        // range. For kA and kB it is (-0.21875, -0.25, 0.0625).
        cases.push_back({"cross" + of, bin(K_CROSS), 0, 0, kInput,
                         {(a.g * b.b - a.b * b.g) / 2, (a.b * b.r - a.r * b.b) / 2, (a.r * b.g - a.g * b.r) / 2}, 0});
    }
    RunCases(cases);
}

TEST(EvaluateTwoChildren, DivisionAndRemainderValues)
{
    struct Value {
        const char* name;
        int kind;
        double a, b;
        double expected;
        double tolerance;
    };
    // Quotients are truncated toward zero, so -0.75 / 0.5 = -1.5 leaves -0.5. A remainder takes
    // the sign of A: 0.7 by -0.5 leaves 0.2. Rows with 0.7 need a tolerance because 0.7 and 0.2
    // are not exact in binary.
    const Value values[] = {
        {"div1 A 0, B 0.5", K_DIV1, 0, 0.5, 0, 0},
        {"div1 A 0, B 0", K_DIV1, 0, 0, 0, 0},      // no division: not NaN
        {"div1 A 0.3, B 0", K_DIV1, 0.3, 0, 0, 0},  // infinite quotient, fraction 0
        {"div1 A -0.3, B 0", K_DIV1, -0.3, 0, 0, 0},
        {"div1 A 0.75, B 0.5", K_DIV1, 0.75, 0.5, 0.5, 0},
        {"div1 A -0.75, B 0.5", K_DIV1, -0.75, 0.5, -0.5, 0},
        {"div1 A 0.75, B -0.5", K_DIV1, 0.75, -0.5, -0.5, 0},
        {"div1 A 0.5, B 0.5 (whole quotient)", K_DIV1, 0.5, 0.5, 0, 0},
        {"div1 A inf, B 0.5", K_DIV1, kInf, 0.5, 0, 0},
        {"fmod B 0", K_FMOD, 0.3, 0, 0, 0},
        {"fmod A 0, B 0", K_FMOD, 0, 0, 0, 0},
        {"fmod A -0.7, B 0.5", K_FMOD, -0.7, 0.5, -0.2, 1e-12},
        {"fmod A 0.7, B -0.5", K_FMOD, 0.7, -0.5, 0.2, 1e-12},
        {"fmod A 0.25, B 0.5", K_FMOD, 0.25, 0.5, 0.25, 0},
    };
    for (const Value& v : values) {
        Tree tree;
        const Outcome out = Evaluate(tree.Fn(v.kind, {tree.BW(v.a), tree.BW(v.b)}), 0, 0, kInput);
        ASSERT_TRUE(out.ok) << v.name;
        ExpectColour(out.colour, Grey(v.expected), v.tolerance, v.name);
    }
}

TEST(EvaluateTwoChildren, TiesKeepTheDocumentedChild)
{
    // Equal sums (exact in binary): "maxg" and "ming" yield the second colour.
    const Colour a{0.5, 0.25, -0.25};
    // Both sums are 0.5, but red and green are exchanged, so the result tells which colour was
    // taken.
    const Colour b{0.25, 0.5, -0.25};
    for (int kind : {K_MAXG, K_MING}) {
        Tree tree;
        const Outcome out = Evaluate(tree.Fn(kind, {tree.RGB(a), tree.RGB(b)}), 0, 0, kInput);
        ASSERT_TRUE(out.ok);
        ExpectColour(out.colour, b, 0, KindName[kind].data());
    }
    // Equal channels: "min" and "max" keep the first, seen through the sign of zero.
    for (int kind : {K_MIN, K_MAX}) {
        // Both orders are needed: code that gave +0 whatever the order would pass with one and
        // fail with the other.
        for (double first : {-0.0, 0.0}) {
            Tree tree;
            const Outcome out = Evaluate(tree.Fn(kind, {tree.BW(first), tree.BW(-first)}), 0, 0, kInput);
            ASSERT_TRUE(out.ok);
            EXPECT_EQ(out.colour.r, 0.0);
            // -0.0 == 0.0 is true, so the check above cannot tell the two zeros apart and the sign
            // bit is compared.
            EXPECT_EQ(std::signbit(out.colour.r), std::signbit(first))
                << KindName[kind] << " of " << first << " and " << -first;
        }
    }
}

// ------------------------------------------------------------------ three children

TEST(EvaluateThreeChildren, EveryTernaryKind)
{
    const auto tri = [](int kind, Colour a, Colour b, Colour c) {
        // Captures by value, since the builder outlives the call that makes it.
        return [=](Tree& t) { return t.Fn(kind, {t.RGB(a), t.RGB(b), t.RGB(c)}); };
    };
    // Red and green have opposite signs in the colours below, so an "if" that looked at one
    // channel instead of the sum would choose wrongly in some case.
    const Colour positive{0.5, -0.25, 0};   // sum 0.25
    const Colour negative{-0.5, 0.25, 0};   // sum -0.25
    const Colour zero{0.5, -0.25, -0.25};   // sum 0
    // Its zero blue channel makes "if3" take B there, as zero counts with the positive values.
    const Colour mixed{0.5, -0.5, 0};       // channels: positive, negative, zero
    const std::vector<Case> cases = {
        {"rgb", tri(K_RGB3, kA, kB, kC), 0, 0, kInput, {kA.r, kB.g, kC.b}, 0},
        {"if with a positive sum", tri(K_IF, positive, kB, kC), 0, 0, kInput, kB, 0},
        {"if with a negative sum", tri(K_IF, negative, kB, kC), 0, 0, kInput, kC, 0},
        {"if with a zero sum", tri(K_IF, zero, kB, kC), 0, 0, kInput, kB, 0},
        {"if3 per channel", tri(K_IF3, mixed, kB, kC), 0, 0, kInput, {kB.r, kC.g, kB.b}, 0},
        {"if3 all negative", tri(K_IF3, {-1, -0.5, -0.001}, kB, kC), 0, 0, kInput, kC, 0},
    };
    RunCases(cases);
}

// ------------------------------------------------------------------ NaN and infinity

TEST(EvaluateUnusualValues, NaNComparisonsAreFalse)
{
    // One NaN channel is enough to make the whole sum NaN, so "maxg", "ming" and "if" are decided
    // by a comparison that is false although green and blue are ordinary numbers.
    const Colour nanRed{kNaN, 0.25, -0.5};
    const std::vector<Case> cases = {
        {"min keeps NaN A", [](Tree& t) { return t.Fn(K_MIN, {t.BW(kNaN), t.BW(-0.5)}); }, 0, 0, kInput, Grey(kNaN), 0},
        {"min keeps A against NaN B", [](Tree& t) { return t.Fn(K_MIN, {t.BW(0.5), t.BW(kNaN)}); }, 0, 0, kInput, Grey(0.5), 0},
        {"max keeps NaN A", [](Tree& t) { return t.Fn(K_MAX, {t.BW(kNaN), t.BW(0.5)}); }, 0, 0, kInput, Grey(kNaN), 0},
        {"max keeps A against NaN B", [](Tree& t) { return t.Fn(K_MAX, {t.BW(-0.5), t.BW(kNaN)}); }, 0, 0, kInput, Grey(-0.5), 0},
        {"maxg yields B for NaN A", [=](Tree& t) { return t.Fn(K_MAXG, {t.RGB(nanRed), t.RGB(kB)}); }, 0, 0, kInput, kB, 0},
        {"maxg yields NaN B", [=](Tree& t) { return t.Fn(K_MAXG, {t.RGB(kA), t.RGB(nanRed)}); }, 0, 0, kInput, nanRed, 0},
        {"ming yields B for NaN A", [=](Tree& t) { return t.Fn(K_MING, {t.RGB(nanRed), t.RGB(kB)}); }, 0, 0, kInput, kB, 0},
        {"ming yields NaN B", [=](Tree& t) { return t.Fn(K_MING, {t.RGB(kA), t.RGB(nanRed)}); }, 0, 0, kInput, nanRed, 0},
        {"if chooses C for a NaN sum", [=](Tree& t) { return t.Fn(K_IF, {t.RGB(nanRed), t.RGB(kB), t.RGB(kC)}); }, 0, 0,
         kInput, kC, 0},
        {"if3 takes C's channel for NaN", [=](Tree& t) { return t.Fn(K_IF3, {t.RGB({kNaN, 1, -1}), t.RGB(kB), t.RGB(kC)}); },
         0, 0, kInput, {kC.r, kB.g, kC.b}, 0},
        {"curt of NaN", [](Tree& t) { return t.Fn(K_CURT, {t.BW(kNaN)}); }, 0, 0, kInput, Grey(kNaN), 0},
        {"NaN input passes through PIC and neg", [](Tree& t) { return t.Fn(K_NEG, {t.Pic()}); }, 0, 0, {kNaN, 0.5, -0.5},
         {kNaN, -0.5, 0.5}, 0},
    };
    RunCases(cases);
}

TEST(EvaluateUnusualValues, InfinitiesPassUnchanged)
{
    // exp(1000) and the cube of 1e200 exceed the range of double and become infinite. exp(-1000)
    // underflows to 0, leaving only the constant part of the formula, about -1.313.
    const std::vector<Case> cases = {
        {"exp of a large value", [](Tree& t) { return t.Fn(K_EXP, {t.BW(1000)}); }, 0, 0, kInput, Grey(kInf), 0},
        {"neg of exp of a large value", [](Tree& t) { return t.Fn(K_NEG, {t.Fn(K_EXP, {t.BW(1000)})}); }, 0, 0, kInput,
         Grey(-kInf), 0},
        {"exp of a very negative value", [](Tree& t) { return t.Fn(K_EXP, {t.BW(-1000)}); }, 0, 0, kInput,
         Grey(ExpF(-1000)), 0},
        {"div1 of A by 0", [](Tree& t) { return t.Fn(K_DIV1, {t.BW(0.3), t.BW(0)}); }, 0, 0, kInput, Grey(0), 0},
        {"cub of a large value", [](Tree& t) { return t.Fn(K_CUB, {t.BW(1e200)}); }, 0, 0, kInput, Grey(kInf), 0},
    };
    RunCases(cases);

    // "ln" at or below -1 - 2 / (e e - 1) has no real logarithm.
    Tree tree;
    // The logarithm's argument is about -2 + 0.313 + 1 = -0.687. The loop below accepts NaN or
    // negative infinity.
    const Outcome out = Evaluate(tree.Fn(K_LN, {tree.BW(-2)}), 0, 0, kInput);
    ASSERT_TRUE(out.ok);
    for (double v : {out.colour.r, out.colour.g, out.colour.b})
        EXPECT_TRUE(std::isnan(v) || v == -kInf) << v;
}

// ------------------------------------------------------------------ input colour

TEST(EvaluateInputColour, EveryChildStartsFromTheInputColour)
{
    const Colour in = kInput;
    // The input arrives in the variables that also return the result, so a child could overwrite
    // what its sibling should read. In "minus of neg PIC and PIC" the red is (-0.2 - 0.2) / 2 =
    // -0.2; had the second PIC seen the first child's result, it would be 0.
    const std::vector<Case> cases = {
        {"PIC", [](Tree& t) { return t.Pic(); }, 0, 0, in, in, 0},
        {"neg of PIC", [](Tree& t) { return t.Fn(K_NEG, {t.Pic()}); }, 0, 0, in, {-in.r, -in.g, -in.b}, 0},
        {"plus of PIC and PIC", [](Tree& t) { return t.Fn(K_PLUS, {t.Pic(), t.Pic()}); }, 0, 0, in, in, 0},
        {"rgb of PIC, neg PIC, PIC", [](Tree& t) { return t.Fn(K_RGB3, {t.Pic(), t.Fn(K_NEG, {t.Pic()}), t.Pic()}); }, 0, 0,
         in, {in.r, -in.g, in.b}, 0},
        {"minus of neg PIC and PIC", [](Tree& t) { return t.Fn(K_MINUS, {t.Fn(K_NEG, {t.Pic()}), t.Pic()}); }, 0, 0, in,
         {(-in.r - in.r) / 2, (-in.g - in.g) / 2, (-in.b - in.b) / 2}, 0},
        {"times of X and PIC", [](Tree& t) { return t.Fn(K_TIMES, {t.Term(K_X), t.Pic()}); }, 0.5, 0, in,
         {0.5 * in.r, 0.5 * in.g, 0.5 * in.b}, 0},
        {"if3 of neg PIC, PIC, neg PIC",
         [](Tree& t) { return t.Fn(K_IF3, {t.Fn(K_NEG, {t.Pic()}), t.Pic(), t.Fn(K_NEG, {t.Pic()})}); }, 0, 0, in,
         // A = -in = (-0.2, 0.4, -0.6): C, B, C
         {-in.r, in.g, -in.b}, 0},
        {"if of PIC choosing neg PIC",
         [](Tree& t) { return t.Fn(K_IF, {t.Pic(), t.Fn(K_NEG, {t.Pic()}), t.Pic()}); }, 0, 0, in,
         {-in.r, -in.g, -in.b}, 0},
        {"deep: rgb of plus, if and max below neg",
         [](Tree& t) {
             // Red is half of -0.2 + 0.2, so 0. For green the negated input sums to -0.4, so "if"
             // takes the cube, -0.064. Blue is the larger of -0.6 and 0.6.
             return t.Fn(K_RGB3, {t.Fn(K_PLUS, {t.Fn(K_NEG, {t.Pic()}), t.Fn(K_NEG, {t.Fn(K_NEG, {t.Pic()})})}),
                                  t.Fn(K_IF, {t.Fn(K_NEG, {t.Pic()}), t.BW(1), t.Fn(K_CUB, {t.Pic()})}),
                                  t.Fn(K_MAX, {t.Fn(K_NEG, {t.Pic()}), t.Pic()})});
         },
         0, 0, in, {(-in.r + in.r) / 2, in.g * in.g * in.g, in.b}, 0},
    };
    RunCases(cases);
}

TEST(EvaluateInputColour, EvaluationsDoNotInfluenceEachOther)
{
    Tree tree;
    const ExprNode* first = tree.Fn(K_SIN, {tree.Fn(K_TIMES, {tree.Pic(), tree.Term(K_XYM)})});
    const ExprNode* second = tree.Fn(K_DIV1, {tree.Term(K_R2), tree.BW(0.3)});
    // One job runs all four evaluations, unlike the Evaluate helper, so anything left over from an
    // earlier tree or input would show.
    CalcJob job;
    // Each call overwrites its colour, so each needs its own variable that starts at the input.
    Colour a = kInput, b = kInput, again = kInput, other = {0.9, 0.9, 0.9};
    ASSERT_TRUE(job.Evaluate(first, 0.4, -0.2, a.r, a.g, a.b));
    ASSERT_TRUE(job.Evaluate(second, -0.7, 0.1, b.r, b.g, b.b));
    // The same call as the first, with a different tree, point and result in between; the match is
    // required to be exact.
    ASSERT_TRUE(job.Evaluate(first, 0.4, -0.2, again.r, again.g, again.b));
    ExpectColour(again, a, 0, "same tree, point and input");
    ASSERT_TRUE(job.Evaluate(first, 0.4, -0.2, other.r, other.g, other.b));
    // The blue factor is written as y + x, in the order used for XYM above, because the comparison
    // has no tolerance.
    ExpectColour(other, {std::sin(0.9 * 0.4 * kPi), std::sin(0.9 * -0.2 * kPi), std::sin(0.9 * ((-0.2 + 0.4) / 2) * kPi)}, 0,
                 "other input");
}

// ------------------------------------------------------------------ failures and links

TEST(EvaluateFailures, MissingNodesAndUnknownKindsFail)
{
    // Has no expected colour, since after a failure only the returned flag is checked.
    struct FailCase {
        const char* name;
        std::function<ExprNode*(Tree&)> build;
    };
    const auto bad = [](Tree& t) { return t.Term(34); };
    // Kinds on both sides of the valid range, links that are null, and broken nodes further down:
    // a failure anywhere in an evaluated subtree must reach the root.
    const FailCase cases[] = {
        {"missing root", [](Tree&) { return nullptr; }},
        {"kind 34", [](Tree& t) { return t.Term(34); }},
        {"kind -1", [](Tree& t) { return t.Term(kFailedRoot); }},
        {"kind 1000", [](Tree& t) { return t.Term(1000); }},
        {"kind INT_MIN", [](Tree& t) { return t.Term(INT_MIN); }},
        {"sin without child", [](Tree& t) { return t.Fn(K_SIN, {}); }},
        {"sin of kind 34", [=](Tree& t) { return t.Fn(K_SIN, {bad(t)}); }},
        {"plus without second child", [](Tree& t) { return t.Fn(K_PLUS, {t.BW(0.5)}); }},
        {"plus without first child", [](Tree& t) { return t.Fn(K_PLUS, {nullptr, t.BW(0.5)}); }},
        {"min with a failing second child", [=](Tree& t) { return t.Fn(K_MIN, {t.BW(0.5), t.Fn(K_NEG, {bad(t)})}); }},
        {"cross with a failing first child", [=](Tree& t) { return t.Fn(K_CROSS, {bad(t), t.BW(0.5)}); }},
        {"rgb without third child", [](Tree& t) { return t.Fn(K_RGB3, {t.BW(0), t.BW(0), nullptr}); }},
        {"if without first child", [](Tree& t) { return t.Fn(K_IF, {nullptr, t.BW(0), t.BW(0)}); }},
        {"if choosing a missing second child", [](Tree& t) { return t.Fn(K_IF, {t.BW(0.5), nullptr, t.BW(0)}); }},
        {"if choosing a missing third child", [](Tree& t) { return t.Fn(K_IF, {t.BW(-0.5), t.BW(0), nullptr}); }},
        {"if choosing a failing child", [=](Tree& t) { return t.Fn(K_IF, {t.BW(0), bad(t), t.BW(0)}); }},
        // "if3" evaluates all three children, whatever its first child holds.
        {"if3 without first child", [](Tree& t) { return t.Fn(K_IF3, {nullptr, t.BW(0.5), t.BW(0.5)}); }},
        {"if3 without second child, A negative", [](Tree& t) { return t.Fn(K_IF3, {t.BW(-0.5), nullptr, t.BW(0.5)}); }},
        {"if3 without third child, A positive", [](Tree& t) { return t.Fn(K_IF3, {t.BW(0.5), t.BW(0.5), nullptr}); }},
        {"failure deep in a tree",
         [=](Tree& t) { return t.Fn(K_RGB3, {t.Pic(), t.Fn(K_PLUS, {t.Term(K_X), t.Fn(K_COS, {nullptr})}), t.Pic()}); }},
    };
    for (const FailCase& c : cases) {
        Tree tree;
        EXPECT_FALSE(Evaluate(c.build(tree), 0.25, -0.25, kInput).ok) << c.name;
    }
}

// "if" evaluates its test and then only the chosen child, so a missing or broken child on the
// other side does no harm. "if3" differs: it needs all three.
TEST(EvaluateFailures, IfLeavesTheUnchosenChildAlone)
{
    const std::vector<Case> cases = {
        {"negative sum, second child missing", [](Tree& t) { return t.Fn(K_IF, {t.RGB({-0.5, 0.25, 0}), nullptr, t.RGB(kC)}); },
         0, 0, kInput, kC, 0},
        {"positive sum, third child missing", [](Tree& t) { return t.Fn(K_IF, {t.BW(0.1), t.RGB(kB), nullptr}); }, 0, 0, kInput,
         kB, 0},
        {"zero sum, third child of kind 34", [](Tree& t) { return t.Fn(K_IF, {t.RGB({0.5, -0.5, 0}), t.RGB(kB), t.Term(34)}); },
         0, 0, kInput, kB, 0},
        {"NaN sum, second child failing deep",
         [](Tree& t) { return t.Fn(K_IF, {t.BW(kNaN), t.Fn(K_SIN, {t.Fn(K_PLUS, {t.BW(0)})}), t.RGB(kC)}); }, 0, 0, kInput, kC,
         0},
        {"choice made on the point",
         [](Tree& t) { return t.Fn(K_IF, {t.Term(K_X), t.Pic(), nullptr}); }, 0.5, 0, kInput, kInput, 0},
    };
    RunCases(cases);

    // The same "if" at a point where its test chooses the missing child fails.
    Tree tree;
    // X gives a grey of -0.5 with sum -1.5, so the third child is chosen, and it is null.
    EXPECT_FALSE(Evaluate(tree.Fn(K_IF, {tree.Term(K_X), tree.Pic(), nullptr}), -0.5, 0, kInput).ok);
}

TEST(EvaluateFailures, ChildLinksFollowTheKindNotTheChildCount)
{
    const std::vector<Case> cases = {
        {"plus with child count 0",
         [](Tree& t) {
             ExprNode* n = t.Fn(K_PLUS, {t.RGB(kA), t.RGB(kB)});
             // The kind alone decides that two links are read, so the result is still the mean of
             // both colours.
             n->childCount = 0;
             return n;
         },
         0, 0, kInput, Each(kA, kB, [](double p, double q) { return (p + q) / 2; }), 0},
        {"sin with a broken second link",
         [](Tree& t) {
             // "sin" has one child, so the broken second link and the null third must stay unread
             // even with a count of 3.
             ExprNode* n = t.Fn(K_SIN, {t.BW(0.5), t.Term(34), nullptr});
             n->childCount = 3;
             return n;
         },
         0, 0, kInput, Grey(std::sin(0.5 * kPi)), 0},
        {"BW with links to broken nodes",
         [](Tree& t) {
             // A terminal reads no links at all, so the broken node and the null do not matter.
             ExprNode* n = t.Node(K_BW, {t.Term(34), nullptr}, 0.25, 0.25, 0.25);
             return n;
         },
         0, 0, kInput, Grey(0.25), 0},
    };
    RunCases(cases);

    // A function node whose links were never set fails, whatever its count claims.
    Tree tree;
    // Only two links are given, and the third stays null from Node's reset; raising the count to 3
    // does not supply a child.
    ExprNode* rgb = tree.Fn(K_RGB3, {tree.BW(0), tree.BW(0)});
    rgb->childCount = 3;
    EXPECT_FALSE(Evaluate(rgb, 0, 0, kInput).ok);
}

} // namespace
