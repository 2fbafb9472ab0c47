// The arithmetic of every node kind on single values. Every engine computes pictures
// through these functions, so the same inputs give the same bits whatever the engine.
#pragma once

#include "evalconstants.h"

#include <cmath>

namespace nodemath {

// The fractional part with the sign of v; 0 for an infinite v.
inline double Frac(double v)
{
    double whole;
    return std::modf(v, &whole);
}

inline double Saw(double v)
{
    return v >= 0 ? 2 * Frac(v) - 1 : 2 * Frac(v) + 1;
}

inline double Radius(double x, double y) { return std::sqrt((x * x + y * y) / 2); }
inline double Radius2(double x, double y) { return std::sqrt(2 * (x * x + y * y)) - 1; }

inline double RadiusCentredScale(double p1, double p2)
{
    return 4 / ((1 + std::fabs(p1)) * (1 + std::fabs(p1)) + (1 + std::fabs(p2)) * (1 + std::fabs(p2)));
}

inline double RadiusCentred(double x, double y, double p1, double p2)
{
    const double q = RadiusCentredScale(p1, p2);
    return std::sqrt(((x - p1) * (x - p1) + (y - p2) * (y - p2)) * q) - 1;
}

inline double Angle(double x, double y, const EvalConstants& c) { return std::atan2(y, x) / c.pi; }

inline double Spiral(double x, double y, double p3, const EvalConstants& c)
{
    if (p3 == 0)
        return 0;
    double theta = std::atan2(y, x);
    if (theta < 0)
        theta += 2 * c.pi;
    return Saw((std::log(x * x + y * y) * 0.5 - p3 * theta) / (p3 * 2 * c.pi));
}

inline double SpiralCentred(double x, double y, double p1, double p2, double p3, const EvalConstants& c)
{
    if (p3 == 0)
        return 0;
    const double dx = x - p1;
    const double dy = y - p2;
    double theta = std::atan2(dy, dx);
    if (theta < 0)
        theta += 2 * c.pi;
    return Saw((std::log(dy * dy + dx * dx) * 0.5 - p3 * theta) / (p3 * 2 * c.pi));
}

// The functions that call the maths library are written as the arithmetic before the call,
// the call, and the arithmetic after it, so that loops over many values can do the exact
// arithmetic apart and still compute the same operations in the same order.

// The argument of sin and cos: v * pi.
inline double SinCosArgument(double v, const EvalConstants& c) { return v * c.pi; }
inline double Sin(double v, const EvalConstants& c) { return std::sin(SinCosArgument(v, c)); }
inline double Cos(double v, const EvalConstants& c) { return std::cos(SinCosArgument(v, c)); }

// The parts of "exp" and "ln" that do not depend on the value, for loops that compute
// them once: the same operations on the same constants, so the same bits.
struct ExpLnParts {
    double expDivisor;   // e - 1/e
    double offset;       // 2 / (e^2 - 1)
    double s;
};

inline ExpLnParts ExpLnPartsOf(const EvalConstants& c) { return {c.e - c.eInv, 2 / (c.e * c.e - 1), c.s}; }

// "exp" from r = exp(v).
inline double ExpFromPower(double r, const ExpLnParts& p) { return (2 * r) / p.expDivisor - 1 - p.offset; }
inline double Exp(double v, const ExpLnParts& p) { return ExpFromPower(std::exp(v), p); }
inline double Exp(double v, const EvalConstants& c) { return Exp(v, ExpLnPartsOf(c)); }

// "ln" as log(LnArgument(v)) + s.
inline double LnArgument(double v, const ExpLnParts& p) { return v + p.offset + 1; }
inline double LnFromLog(double r, const ExpLnParts& p) { return r + p.s; }
inline double Ln(double v, const ExpLnParts& p) { return LnFromLog(std::log(LnArgument(v, p)), p); }
inline double Ln(double v, const EvalConstants& c) { return Ln(v, ExpLnPartsOf(c)); }

inline double Neg(double v) { return -v; }

// "curt": the cube root of |v| with the sign of v put back (-v where v < 0, so NaN keeps its sign).
inline constexpr double kOneThird = 1.0 / 3.0;
inline double CurtMagnitude(double v) { return v < 0 ? -v : v; }
inline double CurtWithSign(double r, double v) { return v < 0 ? -r : r; }
inline double Curt(double v) { return CurtWithSign(std::pow(CurtMagnitude(v), kOneThird), v); }

inline double Cub(double v) { return v * v * v; }
inline double Plus(double a, double b) { return (a + b) / 2; }
inline double Minus(double a, double b) { return (a - b) / 2; }
inline double Times(double a, double b) { return a * b; }

inline double Div1(double a, double b)
{
    if (a == 0)
        return 0;
    return Frac(a / b);
}

inline double Fmod(double a, double b)
{
    if (b == 0)
        return b;
    return std::fmod(a, b);
}

inline double Min(double a, double b) { return a > b ? b : a; }
inline double Max(double a, double b) { return a < b ? b : a; }
inline double Sum(double r, double g, double b) { return r + g + b; }
inline double Cross(double a1, double a2, double b1, double b2) { return (a1 * b2 - a2 * b1) / 2; }

} // namespace nodemath
