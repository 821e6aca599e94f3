// Counts co-sited pairs of two planes (U and V) over any number of frames.
// Each pair costs one increment of a 32-bit counter; the counters are folded
// into 64-bit totals before any of them could overflow, and before a table is
// taken.
#pragma once

#include <cstdint>
#include <vector>

#include "core/plane_view.h"
#include "histogram/polar_histogram.h"

// The count of one pair, index second * 256 + first.
struct ChromaPairCount {
    std::uint32_t index = 0;
    std::uint32_t count = 0;
    bool operator==(const ChromaPairCount&) const = default;
};

class ChromaPairAccumulator {
public:
    // Pending pairs are folded into the totals before they could pass this,
    // which keeps every 32-bit counter far below 2^32.
    static constexpr std::int64_t kFlushThreshold = 1'000'000'000;

    ChromaPairAccumulator();

    // Counts the pair (first plane byte, second plane byte) at every position
    // of the first plane's visible rows; both planes are walked with the first
    // plane's row size and height, each with its own pitch.
    void AddPlanePair(const PlaneView& first_plane, const PlaneView& second_plane);

    // The normalised table [first][second] of everything counted so far; the
    // counts remain, so later adds count on top.
    ChromaTable Result();
    // The exact counts of the pairs counted, in increasing index order (the
    // counters' own order, so that taking a frame's counts is one sequential
    // pass; a frame's pairs fill few of the 65536), into `counts`, and the
    // accumulator starts again from none. For the counts of a frame: a count
    // past 32 bits raises std::overflow_error.
    void TakeCounts(std::vector<ChromaPairCount>& counts);

    // Adds everything `other` has counted, exactly (its counters are folded
    // first); the order of merges does not change any result.
    void Merge(ChromaPairAccumulator& other);

    // Pairs counted since the last fold into the totals.
    std::int32_t PendingCount() const { return pending_; }

private:
    void Flush();

    std::vector<std::int64_t> totals_;             // 65536, index first * 256 + second
    std::vector<std::uint32_t> pending_counters_;  // 65536, index second * 256 + first
    std::int32_t pending_ = 0;
    bool folded_ = false;  // totals_ holds counts
};
