// The instruction loops of the fast engine. Every value goes through the same single-value
// functions as the reference evaluation, in the same order, so the bits agree.
#include "programrunner.h"

#include "nodemath.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace nodemath;

ProgramRunner::ProgramRunner(const Program& program, const EvalConstants& constants, int capacity,
                             const std::vector<TableData>* tables)
    : m_program(program), m_constants(constants), m_tables(tables), m_capacity(capacity),
      m_states(program.blocks.size())
{
    for (std::size_t b = 0; b < program.blocks.size(); ++b) {
        const Block& block = program.blocks[b];
        BlockState& state = m_states[b];
        state.slots.resize(static_cast<std::size_t>(block.slots) * 3 * capacity);
        bool hasBranch = false;
        for (const Instr& in : block.code)
            hasBranch = hasBranch || in.op == Op::IfBranch;
        if (hasBranch) {
            state.listB.resize(capacity);
            state.listC.resize(capacity);
        }
    }
    // Blocks that run on a part of their parent's samples gather them first.
    for (const Block& block : program.blocks)
        for (const Instr& in : block.code)
            if (in.op == Op::IfBranch)
                for (int sub : {in.blockB, in.blockC}) {
                    BlockState& state = m_states[sub];
                    state.gx.resize(capacity);
                    state.gy.resize(capacity);
                    for (auto& g : state.gin)
                        g.resize(capacity);
                    state.gxi.resize(capacity);
                    state.gyi.resize(capacity);
                }
}

void ProgramRunner::Run(int block, const SampleSet& set, const double* result[3], EmitTarget* emit)
{
    RunBlock(block, set, emit);
    const Block& b = m_program.blocks[block];
    BlockState& state = m_states[block];
    for (int c = 0; c < 3; ++c)
        result[c] = Slot(state, b.result, b.resultGrey ? 0 : c);
}

void ProgramRunner::RunBlock(int block, const SampleSet& set, EmitTarget* emit)
{
    BlockState& state = m_states[block];
    for (const Instr& in : m_program.blocks[block].code)
        Execute(in, state, set, emit);
}

namespace {

template <typename F>
inline void Loop1(int n, double* o, const double* a, F f)
{
    for (int s = 0; s < n; ++s)
        o[s] = f(a[s]);
}

template <typename F>
inline void Loop2(int n, double* o, const double* a, const double* b, F f)
{
    for (int s = 0; s < n; ++s)
        o[s] = f(a[s], b[s]);
}

inline std::uint64_t Bits(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The costly maths functions are called less often: a sample whose input has the same
// bits as the previous sample's, or as a lower channel's of the same sample, takes that
// result, since the same input always gives the same output. `same` points at the lower
// channels' inputs and outputs to compare with (up to two).
template <typename F>
inline void Loop1Reuse(int n, double* o, const double* a, F f, int lower, const double* const* lowerIn,
                       double* const* lowerOut)
{
    std::uint64_t previous = 0;
    double previousOut = 0;
    bool have = false;
    for (int s = 0; s < n; ++s) {
        const std::uint64_t bits = Bits(a[s]);
        double result;
        if (have && bits == previous)
            result = previousOut;
        else if (lower > 0 && bits == Bits(lowerIn[0][s]))
            result = lowerOut[0][s];
        else if (lower > 1 && bits == Bits(lowerIn[1][s]))
            result = lowerOut[1][s];
        else
            result = f(a[s]);
        o[s] = result;
        previous = bits;
        previousOut = result;
        have = true;
    }
}

template <typename F>
inline void Loop2Reuse(int n, double* o, const double* a, const double* b, F f, int lower,
                       const double* const* lowerA, const double* const* lowerB, double* const* lowerOut)
{
    std::uint64_t previousA = 0, previousB = 0;
    double previousOut = 0;
    bool have = false;
    for (int s = 0; s < n; ++s) {
        const std::uint64_t ba = Bits(a[s]), bb = Bits(b[s]);
        double result;
        if (have && ba == previousA && bb == previousB)
            result = previousOut;
        else if (lower > 0 && ba == Bits(lowerA[0][s]) && bb == Bits(lowerB[0][s]))
            result = lowerOut[0][s];
        else if (lower > 1 && ba == Bits(lowerA[1][s]) && bb == Bits(lowerB[1][s]))
            result = lowerOut[1][s];
        else
            result = f(a[s], b[s]);
        o[s] = result;
        previousA = ba;
        previousB = bb;
        previousOut = result;
        have = true;
    }
}

} // namespace

void ProgramRunner::Execute(const Instr& in, BlockState& state, const SampleSet& set, EmitTarget* emit)
{
    const int n = set.n;
    const EvalConstants& k = m_constants;
    const int channels = in.grey ? 1 : 3;
    auto out = [&](int c) { return Slot(state, in.out, c); };
    auto argA = [&](int c) { return static_cast<const double*>(Slot(state, in.a, in.aGrey ? 0 : c)); };
    auto argB = [&](int c) { return static_cast<const double*>(Slot(state, in.b, in.bGrey ? 0 : c)); };
    auto argC = [&](int c) { return static_cast<const double*>(Slot(state, in.c, in.cGrey ? 0 : c)); };
    auto unary = [&](auto f) {
        for (int c = 0; c < channels; ++c)
            Loop1(n, out(c), argA(c), f);
    };
    auto binary = [&](auto f) {
        for (int c = 0; c < channels; ++c)
            Loop2(n, out(c), argA(c), argB(c), f);
    };
    auto costlyUnary = [&](auto f) {
        const double* ins[3] = {argA(0), argA(1), argA(2)};
        double* outs[3] = {out(0), out(1), out(2)};
        for (int c = 0; c < channels; ++c)
            Loop1Reuse(n, outs[c], ins[c], f, c, ins, outs);
    };
    auto costlyBinary = [&](auto f) {
        const double* as[3] = {argA(0), argA(1), argA(2)};
        const double* bs[3] = {argB(0), argB(1), argB(2)};
        double* outs[3] = {out(0), out(1), out(2)};
        for (int c = 0; c < channels; ++c)
            Loop2Reuse(n, outs[c], as[c], bs[c], f, c, as, bs, outs);
    };
    const double* x = set.x;
    const double* y = set.y;
    const double p1 = in.p[0], p2 = in.p[1], p3 = in.p[2];

    switch (in.op) {
    case Op::Const:
        for (int c = 0; c < channels; ++c) {
            double* o = out(c);
            for (int s = 0; s < n; ++s)
                o[s] = in.p[c];
        }
        break;
    case Op::X:
        Loop1(n, out(0), x, [](double v) { return v; });
        break;
    case Op::Y:
        Loop1(n, out(0), y, [](double v) { return v; });
        break;
    case Op::R:
        Loop2(n, out(0), x, y, [](double a, double b) { return Radius(a, b); });
        break;
    case Op::R2:
        Loop2(n, out(0), x, y, [](double a, double b) { return Radius2(a, b); });
        break;
    case Op::R2C:
        Loop2(n, out(0), x, y, [p1, p2](double a, double b) { return RadiusCentred(a, b, p1, p2); });
        break;
    case Op::Phi:
        Loop2(n, out(0), x, y, [&k](double a, double b) { return Angle(a, b, k); });
        break;
    case Op::Xym: {
        double *r = out(0), *g = out(1), *b = out(2);
        for (int s = 0; s < n; ++s) {
            r[s] = x[s];
            g[s] = y[s];
            b[s] = (y[s] + x[s]) / 2;
        }
        break;
    }
    case Op::Cir: {
        double *r = out(0), *g = out(1), *b = out(2);
        for (int s = 0; s < n; ++s) {
            r[s] = -y[s];
            g[s] = x[s];
            b[s] = 0;
        }
        break;
    }
    case Op::Spir:
        Loop2(n, out(0), x, y, [p3, &k](double a, double b) { return Spiral(a, b, p3, k); });
        break;
    case Op::Spirc:
        Loop2(n, out(0), x, y, [p1, p2, p3, &k](double a, double b) { return SpiralCentred(a, b, p1, p2, p3, k); });
        break;
    case Op::Pic:
        for (int c = 0; c < 3; ++c)
            Loop1(n, out(c), set.in[c], [](double v) { return v; });
        break;
    case Op::TableX:
    case Op::TableY: {
        const TableData& table = (*m_tables)[in.table];
        const int* index = in.op == Op::TableX ? set.xi : set.yi;
        for (int c = 0; c < channels; ++c) {
            double* o = out(c);
            const double* t = table.ch[table.grey ? 0 : c].data();
            for (int s = 0; s < n; ++s)
                o[s] = t[index[s]];
        }
        break;
    }
    case Op::Sin: costlyUnary([&k](double v) { return Sin(v, k); }); break;
    case Op::Cos: costlyUnary([&k](double v) { return Cos(v, k); }); break;
    case Op::Exp: costlyUnary([&k](double v) { return Exp(v, k); }); break;
    case Op::Ln: costlyUnary([&k](double v) { return Ln(v, k); }); break;
    case Op::Neg: unary([](double v) { return Neg(v); }); break;
    case Op::Curt: costlyUnary([](double v) { return Curt(v); }); break;
    case Op::Cub: unary([](double v) { return Cub(v); }); break;
    case Op::Plus: binary([](double a, double b) { return Plus(a, b); }); break;
    case Op::Minus: binary([](double a, double b) { return Minus(a, b); }); break;
    case Op::Times: binary([](double a, double b) { return Times(a, b); }); break;
    case Op::Div1: costlyBinary([](double a, double b) { return Div1(a, b); }); break;
    case Op::Fmod: costlyBinary([](double a, double b) { return Fmod(a, b); }); break;
    case Op::Min: binary([](double a, double b) { return Min(a, b); }); break;
    case Op::Max: binary([](double a, double b) { return Max(a, b); }); break;
    case Op::Maxg:
    case Op::Ming: {
        const double *ar = argA(0), *ag = argA(1), *ab = argA(2);
        const double *br = argB(0), *bg = argB(1), *bb = argB(2);
        const bool greater = in.op == Op::Maxg;
        double* o[3] = {out(0), out(in.grey ? 0 : 1), out(in.grey ? 0 : 2)};
        for (int s = 0; s < n; ++s) {
            const double sa = Sum(ar[s], ag[s], ab[s]);
            const double sb = Sum(br[s], bg[s], bb[s]);
            const bool takeA = greater ? sa > sb : sa < sb;
            // Written in this order so a grey output (all three the same array) ends right.
            o[2][s] = takeA ? ab[s] : bb[s];
            o[1][s] = takeA ? ag[s] : bg[s];
            o[0][s] = takeA ? ar[s] : br[s];
        }
        break;
    }
    case Op::Cross: {
        const double *ar = argA(0), *ag = argA(1), *ab = argA(2);
        const double *br = argB(0), *bg = argB(1), *bb = argB(2);
        if (in.grey) {
            double* o = out(0);
            for (int s = 0; s < n; ++s)
                o[s] = Cross(ag[s], ab[s], bg[s], bb[s]);
        } else {
            double *r = out(0), *g = out(1), *b = out(2);
            for (int s = 0; s < n; ++s) {
                r[s] = Cross(ag[s], ab[s], bg[s], bb[s]);
                g[s] = Cross(ab[s], ar[s], bb[s], br[s]);
                b[s] = Cross(ar[s], ag[s], br[s], bg[s]);
            }
        }
        break;
    }
    case Op::Rgb3:
        Loop1(n, out(0), argA(0), [](double v) { return v; });
        Loop1(n, out(1), argB(1), [](double v) { return v; });
        Loop1(n, out(2), argC(2), [](double v) { return v; });
        break;
    case Op::If3:
        for (int c = 0; c < channels; ++c) {
            double* o = out(c);
            const double *a = argA(c), *b = argB(c), *cc = argC(c);
            for (int s = 0; s < n; ++s)
                o[s] = a[s] >= 0 ? b[s] : cc[s];
        }
        break;
    case Op::Select: {
        const double *ar = argA(0), *ag = argA(1), *ab = argA(2);
        for (int c = 0; c < channels; ++c) {
            double* o = out(c);
            const double *b = argB(c), *cc = argC(c);
            for (int s = 0; s < n; ++s)
                o[s] = Sum(ar[s], ag[s], ab[s]) >= 0 ? b[s] : cc[s];
        }
        break;
    }
    case Op::IfBranch:
        RunBranch(in, state, set, emit);
        break;
    case Op::Emit: {
        const double* ch[3] = {argA(0), argA(1), argA(2)};
        if (emit)
            emit->Emit(in.image, ch, n);
        break;
    }
    }
}

SampleSet ProgramRunner::Gather(int block, const SampleSet& set, const int* list, int count)
{
    BlockState& state = m_states[block];
    SampleSet sub;
    sub.n = count;
    for (int k = 0; k < sub.n; ++k) {
        const int s = list[k];
        state.gx[k] = set.x[s];
        state.gy[k] = set.y[s];
        if (set.xi)
            state.gxi[k] = set.xi[s];
        if (set.yi)
            state.gyi[k] = set.yi[s];
        for (int c = 0; c < 3; ++c)
            if (set.in[c])
                state.gin[c][k] = set.in[c][s];
    }
    sub.x = state.gx.data();
    sub.y = state.gy.data();
    sub.xi = set.xi ? state.gxi.data() : nullptr;
    sub.yi = set.yi ? state.gyi.data() : nullptr;
    for (int c = 0; c < 3; ++c)
        sub.in[c] = set.in[c] ? state.gin[c].data() : nullptr;
    return sub;
}

void ProgramRunner::RunBranch(const Instr& in, BlockState& state, const SampleSet& set, EmitTarget* emit)
{
    const int n = set.n;
    const double* ar = Slot(state, in.a, 0);
    const double* ag = Slot(state, in.a, in.aGrey ? 0 : 1);
    const double* ab = Slot(state, in.a, in.aGrey ? 0 : 2);
    std::vector<int>& listB = state.listB;
    std::vector<int>& listC = state.listC;
    int nb = 0, nc = 0;
    for (int s = 0; s < n; ++s) {
        if (Sum(ar[s], ag[s], ab[s]) >= 0)
            listB[nb++] = s;
        else
            listC[nc++] = s;
    }
    const int channels = in.grey ? 1 : 3;
    // Runs a branch's block on the samples listed (all of them when `indices` is null) and
    // puts its result in their places of the output slot.
    auto runBranch = [&](int block, bool grey, const int* indices, int count) {
        const SampleSet sub = indices ? Gather(block, set, indices, count) : set;
        RunBlock(block, sub, emit);
        const Block& b = m_program.blocks[block];
        BlockState& subState = m_states[block];
        for (int c = 0; c < channels; ++c) {
            const double* src = Slot(subState, b.result, grey ? 0 : c);
            double* dst = Slot(state, in.out, c);
            if (indices)
                for (int k = 0; k < count; ++k)
                    dst[indices[k]] = src[k];
            else
                std::copy(src, src + count, dst);
        }
    };
    if (nc == 0) {
        runBranch(in.blockB, in.bGrey, nullptr, n);
    } else if (nb == 0) {
        runBranch(in.blockC, in.cGrey, nullptr, n);
    } else {
        runBranch(in.blockB, in.bGrey, listB.data(), nb);
        runBranch(in.blockC, in.cGrey, listC.data(), nc);
    }
}
