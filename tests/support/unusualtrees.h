// Trees of unusual shape, as ".tesu" text: long chains, many "if" nodes, wide and repeated
// subtrees. The reader accepts all of them; the engines must keep their memory and speed
// bounds on each.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace unusualtrees {

inline std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
}

// A condition that splits the samples at a threshold of x or y that changes with k.
inline std::string Split(int k)
{
    const double t = ((k * 37) % 200) / 100.0 - 1;
    return (k % 2 == 0 ? "minus[X[],BW[" : "minus[Y[],BW[") + Number(t) + "]]";
}

inline std::string Colour(int k)
{
    return "RGB[" + Number((k % 100) / 100.0) + ",0.000000," + Number(1 - (k % 50) / 50.0) + "]";
}

// `count` "if" nodes, each in the second (or third) branch of the one above it.
inline std::string IfChain(int count, bool inThirdBranch)
{
    std::string tree = "X[]";
    for (int k = 0; k < count; ++k)
        tree = inThirdBranch ? "if[" + Split(k) + "," + Colour(k) + "," + tree + "]"
                             : "if[" + Split(k) + "," + tree + "," + Colour(k) + "]";
    return tree;
}

// `count` "if" nodes nested in their second branches, which every sample takes.
inline std::string IfChainTakenEverywhere(int count)
{
    std::string tree = "sin[X[]]";
    for (int k = 0; k < count; ++k)
        tree = "if[R[]," + tree + "," + Colour(k) + "]";
    return tree;
}

// A full tree of "if" nodes, `depth` levels of them.
inline std::string IfBalanced(int depth, int k = 1)
{
    if (depth == 0)
        return k % 2 ? "X[]" : "cos[Y[]]";
    return "if[" + Split(k * 3 + depth) + "," + IfBalanced(depth - 1, 2 * k) + "," + IfBalanced(depth - 1, 2 * k + 1) + "]";
}

// `count` "plus" nodes, each the second argument of the one above it.
inline std::string PlusChain(int count)
{
    std::string tree = "R[]";
    for (int k = 0; k < count; ++k)
        tree = "plus[" + std::string(k % 2 ? "sin[X[]]" : "cos[Y[]]") + "," + tree + "]";
    return tree;
}

// A full tree of "times" and "max" nodes over coordinate leaves.
inline std::string BalancedArithmetic(int depth, int k = 1)
{
    static const char* const leaves[] = {"X[]", "Y[]", "R[]", "PHI[]", "XYM[]", "CIR[]"};
    if (depth == 0)
        return leaves[k % 6];
    const char* op = depth % 2 ? "times[" : "max[";
    return op + BalancedArithmetic(depth - 1, 2 * k) + "," + BalancedArithmetic(depth - 1, 2 * k + 1) + "]";
}

// Many different subtrees of x alone and of y alone.
inline std::string ManyTables(int count)
{
    std::string tree = "BW[0.100000]";
    for (int k = 0; k < count; ++k) {
        const std::string axis = k % 2 ? "X[]" : "Y[]";
        tree = "plus[sin[times[" + axis + ",BW[" + Number(((k * 7) % 199) / 100.0 - 0.99) + "]]]," + tree + "]";
    }
    return tree;
}

// A full tree whose leaves are a few subtrees, each repeated many times.
inline std::string Repeated(int depth, int k = 1)
{
    static const char* const leaves[] = {"sin[times[X[],Y[]]]", "cos[plus[R[],X[]]]", "ln[minus[Y[],PHI[]]]",
                                         "exp[cross[XYM[],CIR[]]]"};
    if (depth == 0)
        return leaves[k % 4];
    return (depth % 3 ? "minus[" : "if3[" + Repeated(depth - 1, k + 1) + ",") + Repeated(depth - 1, 2 * k) + "," +
           Repeated(depth - 1, 2 * k + 1) + "]";
}

// `count` one-argument nodes in a row.
inline std::string UnaryChain(int count)
{
    static const char* const kinds[] = {"sin[", "neg[", "cub[", "id[", "cos["};
    std::string tree = "plus[X[],Y[]]";
    for (int k = 0; k < count; ++k)
        tree = kinds[k % 5] + tree + "]";
    return tree;
}

struct Shape {
    const char* name;
    std::string text;
};

// Every shape at full size: thousands of nodes or a thousand levels.
inline std::vector<Shape> LargeShapes()
{
    return {
        {"if_chain_second", IfChain(995, false)},
        {"if_chain_third", IfChain(995, true)},
        {"if_chain_taken", IfChainTakenEverywhere(995)},
        {"if_balanced", IfBalanced(12)},
        {"plus_chain", PlusChain(995)},
        {"balanced_arithmetic", BalancedArithmetic(12)},
        {"many_tables", ManyTables(300)},
        {"repeated", Repeated(9)},
        {"unary_chain", UnaryChain(995)},
    };
}

// The same shapes small enough for a fuzz corpus (a few hundred nodes, a few KiB).
inline std::vector<Shape> SmallShapes()
{
    return {
        {"if_chain_second", IfChain(40, false)},
        {"if_chain_third", IfChain(40, true)},
        {"if_chain_taken", IfChainTakenEverywhere(100)},
        {"if_balanced", IfBalanced(5)},
        {"plus_chain", PlusChain(120)},
        {"balanced_arithmetic", BalancedArithmetic(7)},
        {"many_tables", ManyTables(40)},
        {"repeated", Repeated(5)},
        {"unary_chain", UnaryChain(300)},
    };
}

} // namespace unusualtrees
