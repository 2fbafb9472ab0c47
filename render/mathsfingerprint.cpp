// The maths library's fingerprint.
#include "mathsfingerprint.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// FNV-1a over the bits of each result.
class Hash {
public:
    void Add(double value)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 8; ++i) {
            m_state ^= (bits >> (8 * i)) & 0xffu;
            m_state *= 1099511628211ull;
        }
    }
    std::uint64_t Value() const { return m_state; }

private:
    std::uint64_t m_state = 14695981039346656037ull;
};

// A fixed sequence of numbers in [-1, 1) (xorshift64), the same on every machine. The seed
// passes through a volatile, so that no compiler folds the calls into constants of its own
// (correctly rounded) making: the point is what this machine's library gives.
class Arguments {
public:
    Arguments()
    {
        static volatile std::uint64_t seed = 88172645463325252ull;
        m_state = seed;
    }
    double Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<double>(m_state >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }

private:
    std::uint64_t m_state;
};

std::string ComputeMathsFingerprint(int calls)
{
    const double pi = 2 * std::asin(1.0);
    Arguments arguments;
    Hash hash;
    for (int i = 0; i < calls; ++i) {
        const double u = arguments.Next(), v = arguments.Next();
        // The ranges the nodes give these functions: channel values of a few units, scaled by
        // pi for sin and cos, shifted to positive arguments for log, cube roots and powers.
        hash.Add(std::exp(4 * u));
        hash.Add(std::log(2 * (u + 1) + 1e-3));
        hash.Add(std::sin(4 * pi * u));
        hash.Add(std::cos(4 * pi * v));
        hash.Add(std::atan2(u, v));
        hash.Add(std::pow(4 * std::fabs(u), 1.0 / 3.0 + v));
        hash.Add(std::asin(u));
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash.Value()));
    return text;
}

} // namespace

const std::string& MathsFingerprint()
{
    // 4096 calls of each function: enough that implementations which differ in the last bit
    // in a fraction of a percent of their results almost surely differ in some of them.
    static const std::string fingerprint = ComputeMathsFingerprint(4096);
    return fingerprint;
}
