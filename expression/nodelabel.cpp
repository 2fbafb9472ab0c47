// Formatting of node labels.
#include "nodelabel.h"

#include "numbertext.h"

// Builds a label from the kind's name and, for constants, the parameters that belong to it,
// rounded to three decimals; K_SPIR shows param[2] alone. A kind outside the table gives "?"
// before KindName is indexed.
std::string FormatNodeLabel(const ExprNode& node)
{
    if (node.kind < 0 || node.kind >= kKindCount)
        return "?";
    std::string label(KindName[node.kind]);
    auto p = [&](int i) { return FormatFixed(node.param[i], 3); };
    switch (node.kind) {
    case K_BW:
        return label + "(" + p(0) + ")";
    case K_RGB:
    case K_SPIRC:
        return label + "(" + p(0) + ", " + p(1) + ", " + p(2) + ")";
    case K_R2C:
        return label + "(" + p(0) + ", " + p(1) + ")";
    case K_SPIR:
        return label + "(" + p(2) + ")";
    default:
        return label;
    }
}
