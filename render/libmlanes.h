// exp, log and pow four values at a time with the bits of this system's maths library, for the
// fast engine's costly functions. They compute what GNU libc (2.28 and later) computes on
// processors with AVX2 and FMA, operation for operation with the same fused multiply-adds;
// values outside the library's common path (near 1 for log, large, tiny, negative, infinite,
// NaN, and for pow every value where y is outside its common path) are handed to the library
// itself. A check at the first use compares them with the library over a fixed set of values;
// a library that gives other bits for any of them (another version, another system) is always
// called instead.
#pragma once

namespace libmlanes {

// Whether Exp, Log and Pow compute four values at a time: the processor has AVX2 and FMA, and
// the check found the library's bits.
bool InUse();

// out[s] = std::exp(in[s]), std::log(in[s]) and std::pow(in[s], y) for s < n; `out` may be
// `in`. They compute four at a time where the processor has AVX2 and FMA whether or not the
// check passed: the engine calls them only where InUse().
void Exp(const double* in, double* out, int n);
void Log(const double* in, double* out, int n);
void Pow(const double* in, double y, double* out, int n);

} // namespace libmlanes
