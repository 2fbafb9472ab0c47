// The 15-bit linear congruential random source that shapes every random tree.
#pragma once

#include <cstdint>

class Random15 {
public:
    static constexpr int kMax = 32767;

    explicit Random15(std::uint32_t seed = 1) : m_state(seed) {}

    // Seeding with N gives exactly the sequence of the reference generator seeded with N.
    void Seed(std::uint32_t seed) { m_state = seed; }
    void SeedFromTime();

    // Uniform 0 to 32767.
    int Next()
    {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 32767u);
    }

    // floor(r * n / 32768): an index 0 to n - 1.
    int NextIndex(int n) { return static_cast<int>(static_cast<std::int64_t>(Next()) * n / 32768); }
    // r / 32767.0: a fraction in [0, 1], both ends included.
    double NextFraction() { return Next() / 32767.0; }

private:
    std::uint32_t m_state;
};
