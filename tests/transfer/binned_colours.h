// Colours (red, green, blue in [0, 1]) binned into a joint histogram of
// `bins` per axis, as the transfer tests make their source and target.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "histogram/joint_histogram.h"

inline JointHistogram Bin(const std::vector<std::array<double, 3>>& colours, int bins) {
    std::map<std::array<int, 3>, std::uint64_t> counts;  // blue, green, red: the file's order
    for (const std::array<double, 3>& c : colours) {
        int b[3];
        for (int k = 0; k < 3; ++k) b[k] = std::clamp(static_cast<int>(c[k] * bins), 0, bins - 1);
        ++counts[{b[2], b[1], b[0]}];
    }
    JointHistogram h;
    h.bins = bins;
    for (const auto& [key, count] : counts) h.occupied.push_back({key[2], key[1], key[0], count});
    return h;
}
