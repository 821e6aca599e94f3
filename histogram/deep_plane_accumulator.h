// Counts the samples of one plane of a clip of 9 to 16 bits over any number
// of frames, in 64-bit counters (exact for any clip a host can deliver).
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
    int bits_;
    // Two sets of counters, for even and odd columns: a run of equal samples
    // then does not wait on one counter's previous increment.
    std::vector<std::uint64_t> counts_;
};
