// The generator that draws the rotations of the iterative transfer: our own
// xoshiro256** seeded through splitmix64, so that a seed gives the same
// numbers with every compiler and standard library (std:: distributions do
// not promise that).
#pragma once

#include <cstdint>

class TransferRandom {
public:
    explicit TransferRandom(std::uint64_t seed) {
        for (std::uint64_t& word : state_) word = SplitMix(seed);
    }

    std::uint64_t Next() {
        const std::uint64_t result = RotateLeft(state_[1] * 5, 7) * 9;
        const std::uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = RotateLeft(state_[3], 45);
        return result;
    }

    // Uniform in [-1, 1): the top 53 bits as a fraction, exactly.
    double NextSigned() { return static_cast<double>(Next() >> 11) * 0x1.0p-52 - 1.0; }

private:
    static std::uint64_t RotateLeft(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    static std::uint64_t SplitMix(std::uint64_t& x) {
        std::uint64_t z = (x += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }

    std::uint64_t state_[4];
};
