#include "histogram/deep_plane_accumulator.h"

#include <algorithm>
#include <stdexcept>
#include <string>

DeepPlaneAccumulator::DeepPlaneAccumulator(int bits) : bits_(bits) {
    if (!IsSampleDepth(bits)) {
        throw std::invalid_argument("DeepPlaneAccumulator: " + std::to_string(bits) +
                                    " bits per sample is outside 8 to 16");
    }
    counts_.assign(2 * LevelCount(bits), 0);
}

void DeepPlaneAccumulator::AddPlane(const DeepPlaneView& plane) {
    if (plane.IsEmpty()) return;
    const std::size_t levels = LevelCount(bits_);
    const std::uint32_t top = static_cast<std::uint32_t>(levels - 1);
    std::uint64_t* const even = counts_.data();
    std::uint64_t* const odd = counts_.data() + levels;
    const int width = plane.width;
    for (int y = 0; y < plane.height; ++y) {
        const std::uint16_t* row = plane.Row(y);
        int x = 0;
        for (; x + 1 < width; x += 2) {
            ++even[std::min<std::uint32_t>(row[x], top)];
            ++odd[std::min<std::uint32_t>(row[x + 1], top)];
        }
        if (x < width) ++even[std::min<std::uint32_t>(row[x], top)];
    }
}

std::vector<std::uint64_t> DeepPlaneAccumulator::Counts() const {
    const std::size_t levels = LevelCount(bits_);
    std::vector<std::uint64_t> counts(levels);
    for (std::size_t v = 0; v < levels; ++v) counts[v] = counts_[v] + counts_[levels + v];
    return counts;
}

LevelDistribution DeepPlaneAccumulator::Result() const {
    const std::vector<std::uint64_t> counts = Counts();
    LevelDistribution values(counts.size());
    for (std::size_t v = 0; v < counts.size(); ++v) values[v] = static_cast<double>(counts[v]);
    return NormaliseLevels(values);
}

void DeepPlaneAccumulator::Merge(const DeepPlaneAccumulator& other) {
    if (other.bits_ != bits_) throw std::invalid_argument("DeepPlaneAccumulator: merging another depth");
    for (std::size_t i = 0; i < counts_.size(); ++i) counts_[i] += other.counts_[i];
}
