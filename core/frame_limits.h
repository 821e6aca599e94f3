// The largest frame anything here accepts: 16384 x 16384 samples of a plane.
// Sizes are checked against it before any arithmetic on them, so that plane
// offsets and sample counts stay well inside 64 bits (and row sizes in int).
#pragma once

#include <cstdint>

inline constexpr std::int64_t kMaxFrameSide = 16384;
inline constexpr std::int64_t kMaxFrameSamples = kMaxFrameSide * kMaxFrameSide;
