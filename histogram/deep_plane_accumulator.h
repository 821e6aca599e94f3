// Counts the samples of one plane of a clip of 9 to 16 bits over any number
// of frames, into 64-bit totals (exact for any clip a host can deliver).
// Chroma planes are counted at their own size, whatever the subsampling.
#pragma once

#include <cstdint>
#include <vector>

#include "core/deep_plane_view.h"
#include "histogram/deep_histogram.h"

class DeepPlaneAccumulator {
public:
    // Raises std::invalid_argument for a depth outside 8 to 16 bits.
    explicit DeepPlaneAccumulator(int bits);

    int Bits() const { return bits_; }

    // Every sample of the plane's visible rows. A sample above the depth's
    // top level (stray high bits) is counted at the top level.
    void AddPlane(const DeepPlaneView& plane);

    // The normalised counts by level; the counts remain.
    LevelDistribution Result() const;
    // The exact counts by level.
    std::vector<std::uint64_t> Counts() const;

    // Adds everything `other` (of the same depth) has counted, exactly.
    void Merge(const DeepPlaneAccumulator& other);

private:
    // Counts go into 32-bit counters first, folded into the 64-bit totals
    // before any could overflow.
    void Flush();

    int bits_;
    std::vector<std::uint32_t> pending_counts_;
    std::uint64_t pending_ = 0;  // samples in pending_counts_
    std::vector<std::uint64_t> totals_;
};
