// Counts the bytes of one plane over any number of frames. Two neighbouring
// bytes are counted with one increment of a 32-bit counter indexed by the
// pair; pair counts are folded into 64-bit totals before any counter could
// overflow, and before a histogram is taken.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/kernel_level.h"
#include "core/plane_view.h"
#include "histogram/channel_histogram.h"
#include "histogram/pair_count_kernels.h"

class PlaneAccumulator {
public:
    // Pending pairs are folded into the totals before they could pass this.
    static constexpr std::int64_t kFlushThreshold = 1'000'000'000;

    explicit PlaneAccumulator(KernelLevel level = ChooseKernelLevel());

    // Counts every byte of the plane's visible rows (a row of odd size has its
    // last byte counted on its own).
    void AddPlane(const PlaneView& plane);

    // Adds everything `other` has counted, exactly (its pairs are folded
    // first); the order of merges does not change any result.
    void Merge(PlaneAccumulator& other);

    // The normalised counts by byte value; the counts remain.
    Distribution Result();
    // The exact counts by byte value, and the accumulator starts again from
    // none (a measuring pass that needs each frame's counts).
    std::array<std::uint64_t, 256> TakeCounts();

private:
    void Flush();

    std::array<std::int64_t, 256> totals_{};
    std::vector<std::uint32_t> pair_table_;  // 65536 counters, code = first + 256 * second
    std::int32_t pending_ = 0;
    PairCountKernel count_pairs_;  // chosen once, by the kernel level
};
