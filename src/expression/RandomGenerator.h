#pragma once

#include <cstdint>

namespace kr {

// The 32-bit linear congruential generator behind RANDU, RANDG and the check
// values. Runs with a fixed seed must repeat exactly, so the recurrence and the
// order of draws are part of the program's behaviour.
class TRandomGenerator {
public:
    explicit TRandomGenerator(std::uint32_t seed = 0) : seed_(seed) {}

    void SetSeed(std::uint32_t seed) { seed_ = seed; }
    std::uint32_t Seed() const { return seed_; }

    // Uniform value in [0, 1): the advanced state read as a fraction of 2^32.
    double NextUniform() {
        Advance();
        return static_cast<double>(seed_) * (1.0 / 4294967296.0);
    }

    // Uniform integer in [0, range); 0 when range is 0.
    std::uint32_t NextInteger(std::uint32_t range) {
        Advance();
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(seed_) * range) >> 32);
    }

    // Standard normal value by the polar method; only the first of each pair
    // is used, so every call draws anew.
    double NextGaussian();

private:
    void Advance() { seed_ = seed_ * 0x08088405u + 1u; }

    std::uint32_t seed_;
};

} // namespace kr
