// A tree compiled for the fast engine: post-order instructions over slots of many samples.
#pragma once

#include <cstdint>
#include <vector>

struct ExprNode;

enum class Op : std::uint8_t {
    // terminals and loads; the angle and the logarithm of the squared distance from a
    // centre are values of their own, shared by the "PHI", "SPIR" and "SPIRC" nodes
    // around the same centre
    Const, X, Y, R, R2, R2C, Xym, Cir, Pic, TableX, TableY, Atan2, LogR2, AngleFrom, SpiralFrom,
    // one child, per channel
    Sin, Cos, Exp, Ln, Neg, Curt, Cub,
    // two children, per channel
    Plus, Minus, Times, Div1, Fmod, Min, Max,
    // whole colours
    Maxg, Ming, Cross, Rgb3, If3,
    // "if": Select has both branches computed on every sample; IfBranch runs each
    // branch's block only on the samples that chose it
    Select, IfBranch,
    // the reference evaluation of the subtree at `node`, sample by sample
    Eval,
    // thumbnails: hand the slot `a` to the picture of node `image`
    Emit,
};

inline constexpr unsigned kAllChannels = 7;

// A slot holds three channel arrays; a grey slot's channels are bitwise equal and only
// channel 0 is kept.
struct Instr {
    Op op;
    bool grey = false;                 // the output is grey
    // The output channels that later instructions read (bit c for channel c); the others
    // are left as they were. A grey output is computed when any is read.
    unsigned mask = kAllChannels;
    bool aGrey = false, bGrey = false, cGrey = false;
    int out = -1;
    bool tabledAfter = false;          // other channels of the output come from tables afterwards
    int a = -1, b = -1, c = -1;        // input slots
    double p[3] = {0, 0, 0};           // parameters, or the constant colour
    int table = -1;                    // TableX, TableY
    int blockB = -1, blockC = -1;      // IfBranch
    int image = -1;                    // Emit
    bool centred = false;              // Atan2, LogR2: around (p[0], p[1]) as "SPIRC" computes it
    const ExprNode* node = nullptr;    // Eval: the subtree; IfBranch: the "if" node, whose
                                       // branches a few samples evaluate one by one
};

// A grey value of the block that runs an "if" branch, gathered into the branch's slot
// `to` from the parent's slot `from` for the samples that take the branch, instead of being
// computed again there.
struct Carry {
    int from = -1;
    int to = -1;
};

struct Block {
    std::vector<Instr> code;
    int slots = 0;
    int result = -1;
    bool resultGrey = false;
    std::vector<Carry> carries;        // filled in before the code runs (branch blocks only)
};

struct TableSpec {
    int block = -1;      // computes the subtree from x (or y) alone
    bool axisY = false;
    bool grey = false;
};

// A node whose picture is one colour everywhere (thumbnails mode).
struct ConstImage {
    int image;
    double colour[3];
};

// Thumbnails of a repeated subtree: pictures [image, image + count) equal [source, source + count).
struct ImageAlias {
    int image;
    int source;
    int count;
};

struct Program {
    std::vector<Block> blocks;         // block 0 is the main program
    std::vector<TableSpec> tables;
    std::vector<ConstImage> constImages;
    std::vector<ImageAlias> imageAliases;   // in increasing order of image
    int nodeCount = 0;
    bool readsPicture = false;         // some node reads the input picture
};
