// Reading a tree label back into a node: the inverse of FormatNodeLabel. Plain functions over
// text, shared by the tree view's rebuild and the fuzz target.
#pragma once

#include "catalogue.h"

#include <string>
#include <string_view>

// The longest label the tree view's reader looks at, in characters (longer labels are cut there).
inline constexpr int kMaxLabelLength = 255;

// The kind a whole label names, comparing case-sensitively: "Const" is RGB, "+" plus, "*"
// times, then the catalogue's names in kind order; -1 for none.
NodeKind LabelKind(std::string_view label);

// Reads `count` numbers (1 to 3) of a parameter label after its "(": for each number but the
// last the text up to the next ",", for the last up to the next ")", each read as its longest
// valid number prefix (0 when there is none). False when a separator is missing or a number
// lies outside [-1, 1]; `values` then holds what was read so far.
bool ParseParameterList(std::string_view text, int count, double values[3]);

// What one label says about its node.
struct LabelReading {
    NodeKind kind = -1;
    double param[3] = {0.0, 0.0, 0.0};
    // True for a name (the node takes its arguments from the item's children), false for a
    // parameter form (a leaf whose children are not read).
    bool named = false;
    // Why the label was refused, for the user ("RGB(...) takes 3 numbers ..."); empty when read.
    std::string error;
};

// Reads a label: a kind name or one of the parameter forms BW(a), RGB(a, b, c), R2C(a, b),
// SPIR(c) (the third parameter) and SPIRC(a, b, c). False when it is neither, with the reason
// in `reading.error`.
bool ReadNodeLabel(std::string_view label, LabelReading& reading);
