// The rounding shared by every builder of a chroma map: a scaled chroma offset
// becomes the nearest integer, halves away from zero, so that a map is
// symmetric about the neutral point and a scale of 1 changes nothing.
#pragma once

#include <cmath>
#include <cstdint>

constexpr int kMinChromaOffset = -128;
constexpr int kMaxChromaOffset = 127;

// An offset that is not a number becomes 0; one beyond [lowest, highest],
// infinities included, takes the nearer bound. The tests happen in double,
// before any conversion to int, since converting NaN or a huge value is
// undefined. Halves go away from zero by the truncation and its remainder,
// which is exact for any offset in range (and faster than std::round).
inline int RoundOffsetWithin(double offset, int lowest, int highest) {
    if (std::isnan(offset)) return 0;
    if (offset <= lowest) return lowest;
    if (offset >= highest) return highest;
    const int whole = static_cast<int>(offset);
    const double rest = offset - whole;
    return whole + static_cast<int>(rest >= 0.5) - static_cast<int>(rest <= -0.5);
}

// The offsets of 8-bit samples.
inline int RoundChromaOffset(double offset) {
    return RoundOffsetWithin(offset, kMinChromaOffset, kMaxChromaOffset);
}

// The sample value of an offset from the neutral point 128.
inline std::uint8_t ChromaSample(int offset) { return static_cast<std::uint8_t>(offset + 128); }
