// The instruction loops of the fast engine. Every value goes through the same single-value
// functions as the reference evaluation, in the same order, so the bits agree.
#include "programrunner.h"

#if defined(__x86_64__) || defined(__i386__)
#define TESU_WIDE_RUNNER 1
// The four-lane loops take and return 256-bit vectors, which the processor's calling
// convention passes otherwise with AVX than without: no such function is ever called, since
// RunBlockWide is flattened (every loop and lambda expanded into it, compiled with AVX2 and
// FMA).
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include "libmlanes.h"
#include "nodemath.h"
#include "pixelevaluator.h"
#include "vectormath.h"
#include "widevectors.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

using namespace nodemath;

namespace {

constexpr std::size_t RoundUp(std::size_t bytes)
{
    return (bytes + 63) / 64 * 64;
}

} // namespace

ProgramRunner::ProgramRunner(const Program& program, const PixelEvaluator& evaluator, int capacity,
                             const std::vector<TableData>* tables, RunnerBlocks runs)
    : m_program(program), m_evaluator(evaluator), m_constants(evaluator.Constants()), m_tables(tables),
      m_capacity(capacity), m_wide(WideVectorsInUse()), m_libmLanes(m_wide && libmlanes::InUse()), m_slotBytes(program.blocks.size()),
      m_flagOffset(program.blocks.size()),
      m_listBytes(RoundUp(2 * sizeof(int) * static_cast<std::size_t>(capacity))),
      m_gatherBytes(RoundUp((5 * sizeof(double) + 2 * sizeof(int)) * static_cast<std::size_t>(capacity)))
{
    // A block's frame: its slots and their flags of greyness, then, while one of its "if" instructions runs, the two
    // sample lists, the gathered samples and the frame of the branch block. Branch blocks
    // come after the block that runs them, so the frames are sized from the last block back.
    const std::size_t blocks = program.blocks.size();
    std::vector<std::size_t>& frame = m_frameBytes;
    frame.assign(blocks, 0);
    for (std::size_t b = blocks; b-- > 0;) {
        const Block& block = program.blocks[b];
        m_flagOffset[b] = RoundUp(static_cast<std::size_t>(block.slots) * 3 * sizeof(double) * capacity);
        m_slotBytes[b] = m_flagOffset[b] + RoundUp(static_cast<std::size_t>(block.slots));
        std::size_t branch = 0;
        for (const Instr& in : block.code)
            if (in.op == Op::IfBranch)
                branch = std::max({branch, frame[static_cast<std::size_t>(in.blockB)], frame[static_cast<std::size_t>(in.blockC)]});
        frame[b] = m_slotBytes[b] + (branch > 0 ? m_listBytes + m_gatherBytes + branch : 0);
    }
    // Block 0 and the table blocks are the ones run from outside. Every slot is written
    // before it is read: the memory starts uncleared.
    m_bytes = blocks > 0 && runs == RunnerBlocks::PictureAndTables ? frame[0] : 0;
    for (const TableSpec& table : program.tables)
        m_bytes = std::max(m_bytes, frame[static_cast<std::size_t>(table.block)]);
    m_arena = std::make_unique_for_overwrite<std::byte[]>(m_bytes);
}

void ProgramRunner::Run(int block, const SampleSet& set, const double* result[3], EmitTarget* emit)
{
    if (m_frameBytes[static_cast<std::size_t>(block)] > m_bytes) {
        // A block that this runner was not made for: never run past the memory.
        std::fputs("ProgramRunner: a block that the runner was not made for\n", stderr);
        std::abort();
    }
    RunBlock(block, set, m_arena.get(), emit);
    const Block& b = m_program.blocks[block];
    double* slots = reinterpret_cast<double*>(m_arena.get());
    const bool grey = b.resultGrey || GreyFlags(m_arena.get(), block)[b.result];
    for (int c = 0; c < 3; ++c)
        result[c] = Slot(slots, b.result, grey ? 0 : c);
}

void ProgramRunner::RunBlock(int block, const SampleSet& set, std::byte* frame, EmitTarget* emit)
{
    if (m_wide)
        RunBlockWide(block, set, frame, emit);
    else
        RunBlockNarrow(block, set, frame, emit);
}

// The instruction loops for two-lane vectors, and the same loops for four lanes built for
// processors with AVX2 and FMA: every loop is expanded into the function, so that the whole
// of it is compiled for the processor that it is chosen for.
[[gnu::flatten]] void ProgramRunner::RunBlockNarrow(int block, const SampleSet& set, std::byte* frame, EmitTarget* emit)
{
    double* slots = reinterpret_cast<double*>(frame);
    std::uint8_t* grey = GreyFlags(frame, block);
    std::byte* rest = frame + m_slotBytes[static_cast<std::size_t>(block)];
    for (const Instr& in : m_program.blocks[block].code)
        ExecuteLanes<vectormath::Lanes<2>::V>(in, slots, grey, rest, set, emit);
}

#if TESU_WIDE_RUNNER
[[gnu::flatten, gnu::target("avx2,fma")]] void ProgramRunner::RunBlockWide(int block, const SampleSet& set, std::byte* frame,
                                                                      EmitTarget* emit)
{
    double* slots = reinterpret_cast<double*>(frame);
    std::uint8_t* grey = GreyFlags(frame, block);
    std::byte* rest = frame + m_slotBytes[static_cast<std::size_t>(block)];
    for (const Instr& in : m_program.blocks[block].code)
        ExecuteLanes<vectormath::Lanes<4>::V>(in, slots, grey, rest, set, emit);
}
#else
void ProgramRunner::RunBlockWide(int block, const SampleSet& set, std::byte* frame, EmitTarget* emit)
{
    RunBlockNarrow(block, set, frame, emit);
}
#endif

namespace {

inline std::uint64_t Bits(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The costly maths functions are called less often: a sample whose input has the same
// bits as the previous sample's, or as a lower channel's of the same sample, takes that
// result, since the same input always gives the same output. `lowerIn` and `lowerOut`
// hold the inputs and outputs of the `Lower` channels computed before. Repeated inputs
// come in runs (columns of a table, a constant branch, a grey colour), where these
// branches are well predicted; lists of the samples to compute measured slower.
// o[s] = f(values[s]), where values[s] follows from a[s] alone (values may be o).
template <int Lower, typename F>
inline void Loop1Reuse(int n, double* o, const double* a, const double* values, F f, const double* const* lowerIn,
                       double* const* lowerOut)
{
    std::uint64_t previous = 0;
    double previousOut = 0;
    for (int s = 0; s < n; ++s) {
        const std::uint64_t bits = Bits(a[s]);
        double result;
        if (s > 0 && bits == previous)
            result = previousOut;
        else if (Lower > 0 && bits == Bits(lowerIn[0][s]))
            result = lowerOut[0][s];
        else if (Lower > 1 && bits == Bits(lowerIn[1][s]))
            result = lowerOut[1][s];
        else
            result = f(values[s]);
        o[s] = result;
        previous = bits;
        previousOut = result;
    }
}

} // namespace

template <typename V>
inline void ProgramRunner::ExecuteLanes(const Instr& in, double* slots, std::uint8_t* greyFlags, std::byte* rest,
                                        const SampleSet& set, EmitTarget* emit)
{
    using namespace vectormath;
    using M = MaskOf<V>;
    constexpr int w = kLanes<V>;
    if (in.mask == 0)
        return;   // nothing reads the output
    const int n = set.n;
    const EvalConstants& k = m_constants;
#if TESU_WIDE_RUNNER
    using Ops = std::conditional_t<w == 4, Avx2Lanes, PortableLanes>;
#else
    using Ops = PortableLanes;
#endif
    // Grey values: those known grey when the program was made, and those that turn out grey
    // on this set of samples (a "maxg" whose every sample takes its grey argument, and what
    // is computed channel by channel from grey values), whose slot's flag is set: only
    // channel 0 holds their value. An output whose other channels come from tables
    // afterwards (an "if" of thumbnails with a coloured branch, say) is never grey: the
    // channels it computes are all written.
    const bool aGrey = in.a >= 0 && (in.aGrey || greyFlags[in.a]);
    const bool bGrey = in.b >= 0 && (in.bGrey || greyFlags[in.b]);
    const bool cGrey = in.c >= 0 && (in.cGrey || greyFlags[in.c]);
    bool grey = in.grey;
    if (!grey && !in.tabledAfter) {
        switch (in.op) {
        case Op::Sin: case Op::Cos: case Op::Exp: case Op::Ln: case Op::Neg: case Op::Curt: case Op::Cub:
            grey = aGrey;
            break;
        case Op::Plus: case Op::Minus: case Op::Times: case Op::Div1: case Op::Fmod: case Op::Min: case Op::Max:
        case Op::Cross: case Op::Maxg: case Op::Ming:
            grey = aGrey && bGrey;
            break;
        case Op::If3:
            grey = aGrey && bGrey && cGrey;
            break;
        case Op::Select:
            grey = bGrey && cGrey;
            break;
        default:
            break;
        }
    }
    const int channels = grey ? 1 : 3;
    // The output channels to compute: channel 0 of a grey output, the channels read otherwise.
    auto wanted = [&](int c) { return grey || ((in.mask >> c) & 1u) != 0; };
    auto out = [&](int c) { return Slot(slots, in.out, c); };
    auto argA = [&](int c) { return static_cast<const double*>(Slot(slots, in.a, aGrey ? 0 : c)); };
    auto argB = [&](int c) { return static_cast<const double*>(Slot(slots, in.b, bGrey ? 0 : c)); };
    auto argC = [&](int c) { return static_cast<const double*>(Slot(slots, in.c, cGrey ? 0 : c)); };
    // Cheap exact operations, two lanes at a time.
    auto unary = [&](auto fv, auto f1) {
        for (int c = 0; c < channels; ++c)
            if (wanted(c))
                Map1<V>(n, out(c), argA(c), fv, f1);
    };
    auto binary = [&](auto fv, auto f1) {
        for (int c = 0; c < channels; ++c)
            if (wanted(c))
                Map2<V>(n, out(c), argA(c), argB(c), fv, f1);
    };
    // A costly one-child function in three passes over each channel: the exact arithmetic
    // before the library call a vector at a time (`before`, into the output), the call
    // sample by sample, reusing the results of repeated inputs, and the exact arithmetic
    // after it on the call's result and the child's value, again a vector at a time, once
    // every channel has had its calls. A pass that the function does not have is nullptr.
    // Repeats are found on the child's values; only channels computed before are compared
    // with: the others hold stale values. Where the call has a four-lane form with the
    // library's bits (`lanes`, libmlanes.h), it computes every sample, four at a time.
    auto costlyUnary = [&](auto beforeV, auto before1, auto call, auto lanes, auto afterV, auto after1) {
        constexpr bool hasBefore = !std::is_null_pointer_v<decltype(beforeV)>;
        constexpr bool hasLanes = w == 4 && !std::is_null_pointer_v<decltype(lanes)>;
        const double* ins[3];
        double* outs[3];
        int done = 0;
        for (int c = 0; c < channels; ++c)
            if (wanted(c)) {
                ins[done] = argA(c);
                outs[done] = out(c);
                const double* values = ins[done];
                if constexpr (hasBefore) {
                    Map1<V>(n, outs[done], ins[done], beforeV, before1);
                    values = outs[done];
                }
                if constexpr (hasLanes) {
                    if (m_libmLanes) {
                        lanes(values, outs[done], n);
                        ++done;
                        continue;
                    }
                }
                if (done == 0)
                    Loop1Reuse<0>(n, outs[done], ins[done], values, call, ins, outs);
                else if (done == 1)
                    Loop1Reuse<1>(n, outs[done], ins[done], values, call, ins, outs);
                else
                    Loop1Reuse<2>(n, outs[done], ins[done], values, call, ins, outs);
                ++done;
            }
        if constexpr (!std::is_null_pointer_v<decltype(afterV)>)
            for (int d = 0; d < done; ++d)
                Map2<V>(n, outs[d], outs[d], ins[d], afterV, after1);
    };
    // Each channel written from one of two arguments, the same one for every channel of a
    // sample: the first where takeFirst gives true (a lane mask for w samples from s, or a
    // bool for the one sample s). The test runs once for all channels; the output slot is
    // none of the inputs. A grey output has grey inputs and writes channel 0 only. Where one
    // argument alone is grey, channel 0 comes first: when no sample takes the other one, the
    // output is grey and the other channels are not written.
    auto chooseWhole = [&](bool firstGrey, bool secondGrey, auto argFirst, auto argSecond, auto takeFirstLanes,
                           auto takeFirstOne) {
        int from = 0;
        if (!grey && !in.tabledAfter && firstGrey != secondGrey) {
            double* o = out(0);
            const double *f = argFirst(0), *g = argSecond(0);
            M other = {};
            bool otherOne = false;
            int s = 0;
            for (; s + w <= n; s += w) {
                const M takeFirst = takeFirstLanes(s);
                Store(o + s, Select(takeFirst, Load<V>(f + s), Load<V>(g + s)));
                other |= firstGrey ? ~takeFirst : takeFirst;
            }
            for (; s < n; ++s) {
                const bool takeFirst = takeFirstOne(s);
                o[s] = takeFirst ? f[s] : g[s];
                otherOne = otherOne || (firstGrey ? !takeFirst : takeFirst);
            }
            if (!otherOne && !Any(other)) {
                grey = true;
                return;
            }
            from = 1;
        }
        double* o[3];
        const double *first[3], *second[3];
        int count = 0;
        for (int c = from; c < (grey ? 1 : 3); ++c)
            if (wanted(c)) {
                o[count] = out(c);
                first[count] = argFirst(c);
                second[count] = argSecond(c);
                ++count;
            }
        if (count == 0)
            return;
        int s = 0;
        for (; s + w <= n; s += w) {
            const M takeFirst = takeFirstLanes(s);
            for (int k = 0; k < count; ++k)
                Store(o[k] + s, Select(takeFirst, Load<V>(first[k] + s), Load<V>(second[k] + s)));
        }
        for (; s < n; ++s) {
            const bool takeFirst = takeFirstOne(s);
            for (int k = 0; k < count; ++k)
                o[k][s] = takeFirst ? first[k][s] : second[k][s];
        }
    };
    const double* x = set.x;
    const double* y = set.y;
    const double p1 = in.p[0], p2 = in.p[1], p3 = in.p[2];

    switch (in.op) {
    case Op::Const:
        for (int c = 0; c < channels; ++c)
            if (wanted(c))
                FillArray<V>(out(c), n, in.p[c]);
        break;
    case Op::X:
        std::copy(x, x + n, out(0));
        break;
    case Op::Y:
        std::copy(y, y + n, out(0));
        break;
    case Op::R:
        Map2<V>(n, out(0), x, y, [](V a, V b) { return SqrtBy<Ops>((a * a + b * b) / Splat<V>(2.0)); },
             [](double a, double b) { return Radius(a, b); });
        break;
    case Op::R2:
        Map2<V>(n, out(0), x, y, [](V a, V b) { return SqrtBy<Ops>(Splat<V>(2.0) * (a * a + b * b)) - Splat<V>(1.0); },
             [](double a, double b) { return Radius2(a, b); });
        break;
    case Op::R2C: {
        const double q = RadiusCentredScale(p1, p2);
        Map2<V>(n, out(0), x, y,
             [p1, p2, q](V a, V b) {
                 const V dx = a - Splat<V>(p1), dy = b - Splat<V>(p2);
                 return SqrtBy<Ops>((dx * dx + dy * dy) * Splat<V>(q)) - Splat<V>(1.0);
             },
             [p1, p2](double a, double b) { return RadiusCentred(a, b, p1, p2); });
        break;
    }
    case Op::Xym: {
        if (wanted(0))
            std::copy(x, x + n, out(0));
        if (wanted(1))
            std::copy(y, y + n, out(1));
        if (wanted(2))
            Map2<V>(n, out(2), y, x, [](V a, V c) { return (a + c) / Splat<V>(2.0); }, [](double a, double c) { return (a + c) / 2; });
        break;
    }
    case Op::Cir: {
        if (wanted(0))
            Map1<V>(n, out(0), y, [](V v) { return -v; }, [](double v) { return -v; });
        if (wanted(1))
            std::copy(x, x + n, out(1));
        if (wanted(2))
            FillArray<V>(out(2), n, 0.0);
        break;
    }
    case Op::Atan2: {
        double* o = out(0);
        if (in.centred)
            for (int s = 0; s < n; ++s)
                o[s] = std::atan2(y[s] - p2, x[s] - p1);
        else
            for (int s = 0; s < n; ++s)
                o[s] = std::atan2(y[s], x[s]);
        break;
    }
    case Op::LogR2: {
        // The squared distance a vector at a time, then its logarithm.
        double* o = out(0);
        if (in.centred)
            Map2<V>(n, o, x, y,
                    [p1, p2](V a, V b) {
                        const V dx = a - Splat<V>(p1), dy = b - Splat<V>(p2);
                        return dy * dy + dx * dx;
                    },
                    [p1, p2](double a, double b) {
                        const double dx = a - p1, dy = b - p2;
                        return dy * dy + dx * dx;
                    });
        else
            Map2<V>(n, o, x, y, [](V a, V b) { return a * a + b * b; }, [](double a, double b) { return a * a + b * b; });
        if (w == 4 && m_libmLanes)
            libmlanes::Log(o, o, n);
        else
            for (int s = 0; s < n; ++s)
                o[s] = std::log(o[s]);
        break;
    }
    case Op::AngleFrom:
        Map1<V>(n, out(0), argA(0), [&k](V t) { return t / Splat<V>(k.pi); }, [&k](double t) { return t / k.pi; });
        break;
    case Op::SpiralFrom: {
        // As Spiral computes it from the angle and the logarithm.
        const double turn = 2 * k.pi, divisor = p3 * 2 * k.pi;
        Map2<V>(n, out(0), argA(0), argB(0),
             [turn, divisor, p3](V t, V l) {
                 const V theta = Select(t < Splat<V>(0.0), t + Splat<V>(turn), t);
                 return Saw<Ops>((l * Splat<V>(0.5) - Splat<V>(p3) * theta) / Splat<V>(divisor));
             },
             [turn, divisor, p3](double t, double l) {
                 const double theta = t < 0 ? t + turn : t;
                 return SawScalar((l * 0.5 - p3 * theta) / divisor);
             });
        break;
    }
    case Op::Pic:
        for (int c = 0; c < 3; ++c)
            if (wanted(c))
                std::copy(set.in[c], set.in[c] + n, out(c));
        break;
    case Op::TableX:
    case Op::TableY: {
        const TableData& table = (*m_tables)[in.table];
        const bool alongX = in.op == Op::TableX;
        const int* index = alongX ? set.xi : set.yi;
        const int width = set.rowWidth;
        for (int c = 0; c < channels; ++c) {
            if (!wanted(c))
                continue;
            double* o = out(c);
            const double* t = table.ch[table.grey ? 0 : c].data();
            if (width > 0 && alongX) {
                for (int s = 0; s < n; s += width)
                    std::copy(t + index[0], t + index[0] + width, o + s);
            } else if (width > 0) {
                for (int s = 0; s < n; s += width)
                    FillArray<V>(o + s, width, t[index[s]]);
            } else {
                for (int s = 0; s < n; ++s)
                    o[s] = t[index[s]];
            }
        }
        break;
    }
    case Op::Sin:
    case Op::Cos: {
        // sin(v * pi), cos(v * pi)
        const double pi = k.pi;
        auto scale = [pi](V v) { return v * Splat<V>(pi); };
        auto scale1 = [&k](double v) { return SinCosArgument(v, k); };
        if (in.op == Op::Sin)
            costlyUnary(scale, scale1, [](double v) { return std::sin(v); }, nullptr, nullptr, nullptr);
        else
            costlyUnary(scale, scale1, [](double v) { return std::cos(v); }, nullptr, nullptr, nullptr);
        break;
    }
    case Op::Exp: {
        // (2 exp(v)) / (e - 1/e) - 1 - 2 / (e^2 - 1)
        const ExpLnParts parts = ExpLnPartsOf(k);
        costlyUnary(
            nullptr, nullptr, [](double v) { return std::exp(v); }, libmlanes::Exp,
            [parts](V r, V) { return (Splat<V>(2.0) * r) / Splat<V>(parts.expDivisor) - Splat<V>(1.0) - Splat<V>(parts.offset); },
            [parts](double r, double) { return ExpFromPower(r, parts); });
        break;
    }
    case Op::Ln: {
        // ln(v + 2 / (e^2 - 1) + 1) + s
        const ExpLnParts parts = ExpLnPartsOf(k);
        costlyUnary([parts](V v) { return v + Splat<V>(parts.offset) + Splat<V>(1.0); },
                    [parts](double v) { return LnArgument(v, parts); }, [](double v) { return std::log(v); }, libmlanes::Log,
                    [parts](V r, V) { return r + Splat<V>(parts.s); }, [parts](double r, double) { return LnFromLog(r, parts); });
        break;
    }
    case Op::Neg: unary([](V v) { return -v; }, [](double v) { return Neg(v); }); break;
    case Op::Curt:
        // v < 0 ? -pow(-v, 1/3) : pow(v, 1/3), the sign chosen without a branch
        costlyUnary([](V v) { return Select(v < Splat<V>(0.0), -v, v); }, [](double v) { return CurtMagnitude(v); },
                    [](double u) { return std::pow(u, kOneThird); },
                    [](const double* u, double* r, int count) { libmlanes::Pow(u, kOneThird, r, count); },
                    [](V r, V v) { return Select(v < Splat<V>(0.0), -r, r); }, [](double r, double v) { return CurtWithSign(r, v); });
        break;
    case Op::Cub: unary([](V v) { return v * v * v; }, [](double v) { return Cub(v); }); break;
    case Op::Plus: binary([](V a, V b) { return (a + b) / Splat<V>(2.0); }, [](double a, double b) { return Plus(a, b); }); break;
    case Op::Minus: binary([](V a, V b) { return (a - b) / Splat<V>(2.0); }, [](double a, double b) { return Minus(a, b); }); break;
    case Op::Times: binary([](V a, V b) { return a * b; }, [](double a, double b) { return Times(a, b); }); break;
    case Op::Div1:
        binary([](V a, V b) { return vectormath::Div1<Ops>(a, b); }, [](double a, double b) { return Div1Scalar(a, b); });
        break;
    case Op::Fmod:
        for (int c = 0; c < channels; ++c)
            if (wanted(c)) {
#if TESU_WIDE_RUNNER
                if constexpr (w == 4) {
                    FmodArrayFused(n, out(c), argA(c), argB(c));
                    continue;
                }
#endif
                FmodArray<V>(n, out(c), argA(c), argB(c));
            }
        break;
    case Op::Min: binary([](V a, V b) { return Select(a > b, b, a); }, [](double a, double b) { return Min(a, b); }); break;
    case Op::Max: binary([](V a, V b) { return Select(a < b, b, a); }, [](double a, double b) { return Max(a, b); }); break;
    case Op::Maxg:
    case Op::Ming: {
        const double *ar = argA(0), *ag = argA(1), *ab = argA(2);
        const double *br = argB(0), *bg = argB(1), *bb = argB(2);
        const bool greater = in.op == Op::Maxg;
        chooseWhole(
            aGrey, bGrey, argA, argB,
            [&](int s) {
                const V sa = Load<V>(ar + s) + Load<V>(ag + s) + Load<V>(ab + s);
                const V sb = Load<V>(br + s) + Load<V>(bg + s) + Load<V>(bb + s);
                return greater ? sa > sb : sa < sb;
            },
            [&](int s) {
                const double sa = Sum(ar[s], ag[s], ab[s]);
                const double sb = Sum(br[s], bg[s], bb[s]);
                return greater ? sa > sb : sa < sb;
            });
        break;
    }
    case Op::Cross: {
        // Channel c of the output from the two channels after it, of A and of B.
        for (int c = 0; c < channels; ++c) {
            if (!wanted(c))
                continue;
            const double *a1 = argA((c + 1) % 3), *a2 = argA((c + 2) % 3);
            const double *b1 = argB((c + 1) % 3), *b2 = argB((c + 2) % 3);
            double* o = out(c);
            int s = 0;
            for (; s + w <= n; s += w)
                Store(o + s, (Load<V>(a1 + s) * Load<V>(b2 + s) - Load<V>(a2 + s) * Load<V>(b1 + s)) / Splat<V>(2.0));
            for (; s < n; ++s)
                o[s] = Cross(a1[s], a2[s], b1[s], b2[s]);
        }
        break;
    }
    case Op::Rgb3:
        if (wanted(0))
            std::copy(argA(0), argA(0) + n, out(0));
        if (wanted(1))
            std::copy(argB(1), argB(1) + n, out(1));
        if (wanted(2))
            std::copy(argC(2), argC(2) + n, out(2));
        break;
    case Op::If3:
        for (int c = 0; c < channels; ++c) {
            if (!wanted(c))
                continue;
            double* o = out(c);
            const double *a = argA(c), *b = argB(c), *cc = argC(c);
            int s = 0;
            for (; s + w <= n; s += w)
                Store(o + s, Select(Load<V>(a + s) >= Splat<V>(0.0), Load<V>(b + s), Load<V>(cc + s)));
            for (; s < n; ++s)
                o[s] = a[s] >= 0 ? b[s] : cc[s];
        }
        break;
    case Op::Select: {
        const double *ar = argA(0), *ag = argA(1), *ab = argA(2);
        chooseWhole(
            bGrey, cGrey, argB, argC, [&](int s) { return Load<V>(ar + s) + Load<V>(ag + s) + Load<V>(ab + s) >= Splat<V>(0.0); },
            [&](int s) { return Sum(ar[s], ag[s], ab[s]) >= 0; });
        break;
    }
    case Op::IfBranch:
        RunBranch(in, slots, greyFlags, rest, set, emit);
        break;
    case Op::Eval: {
        double* const o[3] = {out(0), out(1), out(2)};
        EvaluateSamples(in.node, set, nullptr, n, o, false);
        break;
    }
    case Op::Emit: {
        const double* ch[3] = {argA(0), argA(1), argA(2)};
        if (emit)
            emit->Emit(in.image, ch, n);
        break;
    }
    }
    if (in.out >= 0)
        greyFlags[in.out] = grey ? 1 : 0;
}

void ProgramRunner::EvaluateSamples(const ExprNode* node, const SampleSet& set, const int* indices, int count,
                                    double* const out[3], bool grey) const
{
    // The compiler has checked the tree: nothing here can fail.
    for (int k = 0; k < count; ++k) {
        const int s = indices ? indices[k] : k;
        double r = set.in[0] ? set.in[0][s] : 0;
        double g = set.in[1] ? set.in[1][s] : 0;
        double b = set.in[2] ? set.in[2][s] : 0;
        m_evaluator.Evaluate(node, set.x[s], set.y[s], r, g, b);
        out[0][s] = r;
        if (!grey) {
            out[1][s] = g;
            out[2][s] = b;
        }
    }
}

SampleSet ProgramRunner::Gather(std::byte* where, const SampleSet& set, const int* list, int count) const
{
    const std::size_t cap = static_cast<std::size_t>(m_capacity);
    double* gx = reinterpret_cast<double*>(where);
    double* gy = gx + cap;
    double* gin[3] = {gy + cap, gy + 2 * cap, gy + 3 * cap};
    int* gxi = reinterpret_cast<int*>(gy + 4 * cap);
    int* gyi = gxi + cap;
    SampleSet sub;
    sub.n = count;
    for (int k = 0; k < count; ++k) {
        const int s = list[k];
        gx[k] = set.x[s];
        gy[k] = set.y[s];
        if (set.xi)
            gxi[k] = set.xi[s];
        if (set.yi)
            gyi[k] = set.yi[s];
        for (int c = 0; c < 3; ++c)
            if (set.in[c])
                gin[c][k] = set.in[c][s];
    }
    sub.x = gx;
    sub.y = gy;
    sub.xi = set.xi ? gxi : nullptr;
    sub.yi = set.yi ? gyi : nullptr;
    for (int c = 0; c < 3; ++c)
        sub.in[c] = set.in[c] ? gin[c] : nullptr;
    return sub;
}

void ProgramRunner::RunBranch(const Instr& in, double* slots, const std::uint8_t* greyFlags, std::byte* rest,
                              const SampleSet& set, EmitTarget* emit)
{
    const int n = set.n;
    const bool testGrey = in.aGrey || greyFlags[in.a];
    const double* ar = Slot(slots, in.a, 0);
    const double* ag = Slot(slots, in.a, testGrey ? 0 : 1);
    const double* ab = Slot(slots, in.a, testGrey ? 0 : 2);
    int* listB = reinterpret_cast<int*>(rest);
    int* listC = listB + m_capacity;
    std::byte* gathered = rest + m_listBytes;
    std::byte* branchFrame = gathered + m_gatherBytes;
    int nb = 0, nc = 0;
    for (int s = 0; s < n; ++s) {
        if (Sum(ar[s], ag[s], ab[s]) >= 0)
            listB[nb++] = s;
        else
            listC[nc++] = s;
    }
    const int channels = in.grey ? 1 : 3;
    double* const dst[3] = {Slot(slots, in.out, 0), Slot(slots, in.out, in.grey ? 0 : 1), Slot(slots, in.out, in.grey ? 0 : 2)};
    // Runs a branch on the samples listed (all of them when `indices` is null) and puts its
    // result in their places of the output slot.
    auto runBranch = [&](int block, int child, bool grey, const int* indices, int count) {
        if (count < kFewBranchSamples) {
            EvaluateSamples(in.node->child[child], set, indices, count, dst, in.grey);
            return;
        }
        const SampleSet sub = indices ? Gather(gathered, set, indices, count) : set;
        const Block& b = m_program.blocks[block];
        double* subSlots = reinterpret_cast<double*>(branchFrame);
        std::uint8_t* subGrey = GreyFlags(branchFrame, block);
        for (const Carry& carry : b.carries) {
            subGrey[carry.to] = 1;
            const double* from = Slot(slots, carry.from, 0);
            double* to = Slot(subSlots, carry.to, 0);
            if (indices)
                for (int k = 0; k < count; ++k)
                    to[k] = from[indices[k]];
            else
                std::copy(from, from + count, to);
        }
        RunBlock(block, sub, branchFrame, emit);
        for (int c = 0; c < channels; ++c) {
            if (!in.grey && ((in.mask >> c) & 1u) == 0)
                continue;   // not read: the branch has not computed it
            const double* src = Slot(subSlots, b.result, grey || subGrey[b.result] ? 0 : c);
            if (indices)
                for (int k = 0; k < count; ++k)
                    dst[c][indices[k]] = src[k];
            else
                std::copy(src, src + count, dst[c]);
        }
    };
    if (nc == 0) {
        runBranch(in.blockB, 1, in.bGrey, nullptr, n);
    } else if (nb == 0) {
        runBranch(in.blockC, 2, in.cGrey, nullptr, n);
    } else {
        runBranch(in.blockB, 1, in.bGrey, listB, nb);
        runBranch(in.blockC, 2, in.cGrey, listC, nc);
    }
}
