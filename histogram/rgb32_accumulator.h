// Counts the first three bytes of every 4-byte RGB32 pixel (blue, green and
// red in the host's layout) over any number of frames. Each pixel costs two
// increments of 32-bit pair counters: bytes 0 and 1 form one code, bytes 2
// and 3 another; the fourth byte only completes its code and is never counted.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/plane_view.h"
#include "histogram/channel_histogram.h"

class RGB32Accumulator {
public:
    // Pending pixels are folded into the totals before they could pass this.
    static constexpr std::int64_t kFlushThreshold = 1'000'000'000;

    RGB32Accumulator();

    // Counts every whole pixel of the plane's visible rows.
    void AddFrame(const PlaneView& plane);

    // Adds everything `other` has counted, exactly (its pairs are folded
    // first); the order of merges does not change any result.
    void Merge(RGB32Accumulator& other);

    // Normalised counts of the first, second and third byte; the counts remain.
    ChannelHistogram Result();

private:
    void Flush();

    std::array<std::int64_t, 256> first_totals_{};
    std::array<std::int64_t, 256> second_totals_{};
    std::array<std::int64_t, 256> third_totals_{};
    std::vector<std::uint32_t> first_pair_table_;   // code = byte 0 + 256 * byte 1
    std::vector<std::uint32_t> second_pair_table_;  // code = byte 2 + 256 * byte 3
    std::int32_t pending_ = 0;
};
