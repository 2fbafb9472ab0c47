// New random expressions that pass over dull pictures.
#pragma once

#include <string>

class Expression;
class Raster;

// How often a dull picture is drawn again before the last draw is taken as it is.
inline constexpr int kMaxDullSkips = 20;

struct RandomDraw {
    bool made = false;
    int skipped = 0;      // dull pictures drawn and passed over
    std::string text;     // the ".tesu" text of the expression
    std::string error;    // why nothing was made
};

// Generates a new expression into `expression` with its context's settings and random source
// and settles it to the form its ".tesu" file at `path` holds. With `skipDull`, an expression
// whose picture is dull is drawn again from the same random source, at most kMaxDullSkips
// times (a tree too large to judge by its picture, see kMaxProbedNodes, is kept as it is);
// `input` is the picture that "PIC" nodes sample, or none. Without `skipDull` this is exactly
// one draw of the generator.
RandomDraw GenerateSkippingDull(Expression& expression, const std::string& path, bool skipDull,
                                const Raster* input);
