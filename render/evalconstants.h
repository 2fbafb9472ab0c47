// The numeric constants of the pixel evaluator, computed once per calculation job.
#pragma once

#include <cmath>

struct EvalConstants {
    double pi;
    double e;
    double eInv;
    double s;   // ln(sinh 1)

    EvalConstants()
        : pi(2 * std::asin(1.0)), e(std::exp(1.0)), eInv(std::exp(-1.0)), s(std::log((e - eInv) / 2))
    {
    }
};
