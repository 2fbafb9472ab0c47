// The example tree of each node kind that the help shows with its picture.
#pragma once

#include "catalogue.h"

#include <string_view>

// The picture the "PIC" example reads in place of one loaded by the user.
inline constexpr std::string_view kInputPictureExample = "if3[X[],CIR[],SPIR[-0.500000]]";

// A ".tesu" text whose root is of `kind`, over terminals that make its work visible.
inline constexpr std::string_view NodeExample(NodeKind kind)
{
    constexpr std::string_view examples[kKindCount] = {
        "BW[0.250000]",
        "RGB[0.250000,-0.500000,1.000000]",
        "X[]",
        "Y[]",
        "R[]",
        "R2[]",
        "R2C[0.500000,-0.250000,]",
        "PHI[]",
        "XYM[]",
        "CIR[]",
        "SPIR[-0.750000]",
        "SPIRC[0.100000,0.200000,0.250000]",
        "PIC[]",
        "id[XYM[]]",
        "sin[XYM[]]",
        "cos[XYM[]]",
        "exp[XYM[]]",
        "ln[XYM[]]",
        "neg[XYM[]]",
        "curt[XYM[]]",
        "cub[XYM[]]",
        "plus[XYM[],SPIR[-0.500000]]",
        "minus[XYM[],SPIR[-0.500000]]",
        "times[XYM[],SPIR[-0.500000]]",
        "div1[X[],Y[]]",
        "fmod[XYM[],R[]]",
        "min[XYM[],CIR[]]",
        "maxg[XYM[],CIR[]]",
        "ming[XYM[],CIR[]]",
        "max[XYM[],CIR[]]",
        "cross[XYM[],CIR[]]",
        "rgb[X[],Y[],PHI[]]",
        "if[X[],CIR[],SPIR[-0.500000]]",
        "if3[XYM[],CIR[],R2[]]",
    };
    return kind >= 0 && kind < kKindCount ? examples[kind] : std::string_view();
}
