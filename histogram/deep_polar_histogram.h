// The polar histogram of a clip of 8 to 16 bits: a luma distribution of
// 2^bits levels and the 256 x 256 chroma table of the 8-bit one, each pair
// brought to 8 bits before it is counted, so that polar files of every depth
// can be matched with one another.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/deep_plane_view.h"
#include "histogram/deep_histogram.h"
#include "histogram/polar_histogram.h"

struct DeepPolarHistogram {
    int bits = 8;
    LevelDistribution luma;
    ChromaTable chroma;
};

// A chroma sample of `bits` as the nearest 8-bit level (halves up, the top
// clamped to 255): (s + 2^(bits-9)) >> (bits - 8).
inline std::uint8_t ChromaToEightBits(std::uint32_t sample, int bits) {
    if (bits == 8) return static_cast<std::uint8_t>(sample > 255 ? 255 : sample);
    const std::uint32_t level = (sample + (1u << (bits - 9))) >> (bits - 8);
    return static_cast<std::uint8_t>(level > 255 ? 255 : level);
}

// Counts co-sited chroma pairs of planes of 8 to 16 bits into 64-bit totals.
class DeepChromaPairAccumulator {
public:
    // Raises std::invalid_argument for a depth outside 8 to 16 bits.
    explicit DeepChromaPairAccumulator(int bits);

    // Both planes are walked with the first plane's width and height.
    void AddPlanePair(const DeepPlaneView& first_plane, const DeepPlaneView& second_plane);

    // The normalised table [first][second]; the counts remain.
    ChromaTable Result() const;
    // Adds everything `other` (of the same depth) has counted, exactly.
    void Merge(const DeepChromaPairAccumulator& other);
    // The exact count of the 8-bit pair (first, second).
    std::uint64_t Count(int first, int second) const {
        return totals_[static_cast<std::size_t>(first * 256 + second)];
    }

private:
    int bits_;
    std::vector<std::uint64_t> totals_;  // 65536, index first * 256 + second
    std::vector<std::uint8_t> eight_;    // every 16-bit sample's 8-bit level
};

// The same histogram as an 8-bit one (bits must be 8: raises
// std::invalid_argument otherwise), and back.
inline PolarHistogram EightBitFromDeep(const DeepPolarHistogram& histogram) {
    if (histogram.bits != 8 || histogram.luma.size() != 256)
        throw std::invalid_argument("EightBitFromDeep: the polar histogram is not 8-bit");
    PolarHistogram eight;
    std::copy(histogram.luma.begin(), histogram.luma.end(), eight.luma.begin());
    eight.chroma = histogram.chroma;
    return eight;
}

inline DeepPolarHistogram DeepFromEightBit(const PolarHistogram& histogram) {
    return {8, LevelDistribution(histogram.luma.begin(), histogram.luma.end()), histogram.chroma};
}
