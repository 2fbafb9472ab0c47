// Runs a compiled program over a set of samples, the loop over samples inside each instruction.
#pragma once

#include "evalconstants.h"
#include "program.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class PixelEvaluator;

// The samples one run works on: their points, their indices among the raster's distinct
// x and y values (for tables), and their input colours.
struct SampleSet {
    int n = 0;
    const double* x = nullptr;
    const double* y = nullptr;
    const int* xi = nullptr;
    const int* yi = nullptr;
    const double* in[3] = {nullptr, nullptr, nullptr};
    // When not 0: the samples are rows of this many, the same consecutive x indices in every
    // row and one y index in each, so that tables are read a row at a time.
    int rowWidth = 0;
};

// A table of a subtree's colour at every distinct x (or y) value of the raster.
struct TableData {
    std::vector<double> ch[3];   // a grey table keeps channel 0 only
    bool grey = false;
};

// Receives the picture of one node (thumbnails mode). A grey output passes the same array three times.
class EmitTarget {
public:
    virtual ~EmitTarget() = default;
    virtual void Emit(int image, const double* const ch[3], int n) = 0;
};

// An "if" branch taken by fewer samples than this is evaluated sample by sample: running
// its block would cost more in setting up than in computing.
inline constexpr int kFewBranchSamples = 8;

// The blocks a runner is made to run: the picture's block 0 and the table blocks, or only the
// table blocks (while the tables are built), whose frames are often much smaller.
enum class RunnerBlocks { PictureAndTables, Tables };

class ProgramRunner {
public:
    // `capacity` is the largest sample set that Run will be given.
    ProgramRunner(const Program& program, const PixelEvaluator& evaluator, int capacity,
                  const std::vector<TableData>* tables = nullptr, RunnerBlocks runs = RunnerBlocks::PictureAndTables);

    // Runs `block` on the samples; `result` receives the block's output channels
    // (the same array three times for a grey output), valid until the next run.
    void Run(int block, const SampleSet& set, const double* result[3], EmitTarget* emit = nullptr);

    // The bytes of the runner's working memory: one frame of slots for each level of "if"
    // branches that can be running at once, with the samples gathered for each level.
    std::size_t BufferBytes() const { return m_bytes; }

private:
    void RunBlock(int block, const SampleSet& set, std::byte* frame, EmitTarget* emit);
    void RunBlockNarrow(int block, const SampleSet& set, std::byte* frame, EmitTarget* emit);
    void RunBlockWide(int block, const SampleSet& set, std::byte* frame, EmitTarget* emit);
    // One instruction over the samples, on vectors of type V.
    template <typename V>
    void ExecuteLanes(const Instr& in, double* slots, std::uint8_t* greyFlags, std::byte* rest, const SampleSet& set,
                      EmitTarget* emit);
    // Out of line: they run other blocks, and the reference evaluation.
    [[gnu::noinline]] void RunBranch(const Instr& in, double* slots, const std::uint8_t* greyFlags, std::byte* rest,
                                     const SampleSet& set, EmitTarget* emit);
    [[gnu::noinline]] void EvaluateSamples(const ExprNode* node, const SampleSet& set, const int* indices, int count,
                                           double* const out[3], bool grey) const;
    SampleSet Gather(std::byte* where, const SampleSet& set, const int* list, int count) const;

    double* Slot(double* slots, int slot, int c) const { return slots + (static_cast<std::size_t>(slot) * 3 + c) * m_capacity; }
    // One byte for each slot of a block's frame: set while the slot holds a grey value in
    // channel 0 alone.
    std::uint8_t* GreyFlags(std::byte* frame, int block) const
    {
        return reinterpret_cast<std::uint8_t*>(frame + m_flagOffset[static_cast<std::size_t>(block)]);
    }

    const Program& m_program;
    const PixelEvaluator& m_evaluator;
    const EvalConstants& m_constants;
    const std::vector<TableData>* m_tables;
    int m_capacity;
    bool m_wide;                            // four-lane loops (widevectors.h)
    bool m_libmLanes;                       // and exp and log four at a time (libmlanes.h)
    std::vector<std::size_t> m_slotBytes;   // per block: its frame of slots and their flags
    std::vector<std::size_t> m_flagOffset;  // per block: where the flags start in its frame
    std::vector<std::size_t> m_frameBytes;  // per block: its slots and those of the branches it runs
    std::size_t m_listBytes, m_gatherBytes;
    std::size_t m_bytes = 0;
    std::unique_ptr<std::byte[]> m_arena;
};
