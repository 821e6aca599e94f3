// A curve maps every sample value 0-255 to an output value; a channel curve
// set holds one curve per channel, in the channel order of the histograms.
#pragma once

#include <array>
#include <cstdint>

using Curve = std::array<std::uint8_t, 256>;
using ChannelCurveSet = std::array<Curve, 3>;
