// The rounding shared by every builder of a chroma map: a scaled chroma offset
// becomes the nearest integer, halves away from zero, so that a map is
// symmetric about the neutral point and a scale of 1 changes nothing.
#pragma once

#include <cmath>
#include <cstdint>

constexpr int kMinChromaOffset = -128;
constexpr int kMaxChromaOffset = 127;

// An offset that is not a number becomes 0; one beyond the range, infinities
// included, takes the nearer bound. The tests happen in double, before any
// conversion to int, since converting NaN or a huge value is undefined.
inline int RoundChromaOffset(double offset) {
    if (std::isnan(offset)) return 0;
    if (offset <= kMinChromaOffset) return kMinChromaOffset;
    if (offset >= kMaxChromaOffset) return kMaxChromaOffset;
    return static_cast<int>(std::round(offset));
}

// The sample value of an offset from the neutral point 128.
inline std::uint8_t ChromaSample(int offset) { return static_cast<std::uint8_t>(offset + 128); }
