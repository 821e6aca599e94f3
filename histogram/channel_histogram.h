// The channel histogram: three distributions of 256 fractions, one per channel
// (Y, U, V for YV12; bytes 0, 1, 2 of each pixel for RGB32).
#pragma once

#include <array>

using Distribution = std::array<double, 256>;
using ChannelHistogram = std::array<Distribution, 3>;
