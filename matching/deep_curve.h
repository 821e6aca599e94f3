// Curves for clips of 8 to 16 bits: entry v is the output level for input
// level v, 2^bits entries. The 256-entry Curve stays the 8-bit type.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using DeepCurve = std::vector<std::uint16_t>;

struct DeepChannelCurveSet {
    int bits = 8;
    std::array<DeepCurve, 3> curves;
};

// A histogram whose depth is not the clip's: its levels cannot index the
// clip's samples. The description names both depths.
class DepthMismatchError : public std::runtime_error {
public:
    explicit DepthMismatchError(const std::string& description) : std::runtime_error(description) {}
};
