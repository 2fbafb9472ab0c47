// Runs a compiled program over a set of samples, the loop over samples inside each instruction.
#pragma once

#include "evalconstants.h"
#include "program.h"

#include <vector>

// The samples one run works on: their points, their indices among the raster's distinct
// x and y values (for tables), and their input colours.
struct SampleSet {
    int n = 0;
    const double* x = nullptr;
    const double* y = nullptr;
    const int* xi = nullptr;
    const int* yi = nullptr;
    const double* in[3] = {nullptr, nullptr, nullptr};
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

class ProgramRunner {
public:
    // `capacity` is the largest sample set that Run will be given.
    ProgramRunner(const Program& program, const EvalConstants& constants, int capacity,
                  const std::vector<TableData>* tables = nullptr);

    // Runs `block` on the samples; `result` receives the block's output channels
    // (the same array three times for a grey output), valid until the next run.
    void Run(int block, const SampleSet& set, const double* result[3], EmitTarget* emit = nullptr);

private:
    struct BlockState {
        std::vector<double> slots;                 // slots x 3 channels x capacity
        std::vector<double> gx, gy, gin[3];        // samples gathered for this block
        std::vector<int> gxi, gyi;
        std::vector<int> listB, listC;             // "if" partition of this block's samples
    };

    void RunBlock(int block, const SampleSet& set, EmitTarget* emit);
    void Execute(const Instr& in, BlockState& state, const SampleSet& set, EmitTarget* emit);
    void RunBranch(const Instr& in, BlockState& state, const SampleSet& set, EmitTarget* emit);
    SampleSet Gather(int block, const SampleSet& set, const int* list, int count);

    double* Slot(BlockState& state, int slot, int c) { return state.slots.data() + (static_cast<std::size_t>(slot) * 3 + c) * m_capacity; }

    const Program& m_program;
    const EvalConstants& m_constants;
    const std::vector<TableData>* m_tables;
    int m_capacity;
    std::vector<BlockState> m_states;
};
