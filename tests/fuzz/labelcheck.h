// The check that the label fuzz target and the corpus test run: any text read as a tree label.
#pragma once

#include "exprnode.h"
#include "labelreader.h"
#include "nodelabel.h"

#include <cmath>
#include <string>
#include <string_view>

// What reads as a label is a valid node whose label reads back to the same label; what
// reads as a parameter list holds numbers in [-1, 1]. False marks a fault.
inline bool CheckLabelRoundTrip(std::string_view text)
{
    for (int count = 1; count <= 3; ++count) {
        double values[3] = {0.0, 0.0, 0.0};
        if (ParseParameterList(text, count, values))
            for (int k = 0; k < count; ++k)
                if (!(std::fabs(values[k]) <= 1.0))
                    return false;
    }

    LabelReading reading;
    if (!ReadNodeLabel(text, reading))
        return true;
    if (reading.kind < 0 || reading.kind >= kKindCount)
        return false;
    if (reading.named != (LabelKind(text) >= 0))
        return false;
    ExprNode node{};
    node.kind = reading.kind;
    for (int k = 0; k < 3; ++k) {
        if (!(std::fabs(reading.param[k]) <= 1.0))
            return false;
        node.param[k] = reading.param[k];
    }
    const std::string label = FormatNodeLabel(node);
    LabelReading again;
    if (!ReadNodeLabel(label, again) || again.kind != reading.kind)
        return false;
    ExprNode reread{};
    reread.kind = again.kind;
    for (int k = 0; k < 3; ++k)
        reread.param[k] = again.param[k];
    return FormatNodeLabel(reread) == label;
}
