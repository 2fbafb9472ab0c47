// A fingerprint of the maths library: which results its exp, log, sin, cos, atan2, pow and asin give.
#pragma once

#include <string>

// Sixteen hexadecimal digits that hash the exact results of a fixed set of calls of the library
// functions that pictures use, over arguments of the ranges pictures give them. Two machines
// with the same fingerprint compute those functions alike, and so make the same pictures byte
// for byte; another fingerprint means that some results differ in their last bit (glibc, for
// one, picks other implementations on processors without FMA), which changes a few pixels of
// rare pictures. Computed once, on first use (a few milliseconds).
const std::string& MathsFingerprint();
