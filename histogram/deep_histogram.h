// Histograms of clips of any depth from 8 to 16 bits per sample: 2^bits
// levels per channel, held on the heap. The fixed 256-level types stay the
// ones of 8-bit work; these carry their depth with them.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "histogram/channel_histogram.h"

inline constexpr int kMinSampleBits = 8;
inline constexpr int kMaxSampleBits = 16;

inline constexpr std::size_t LevelCount(int bits) { return std::size_t{1} << bits; }
inline constexpr bool IsSampleDepth(int bits) { return bits >= kMinSampleBits && bits <= kMaxSampleBits; }

// Fractions by level, 2^bits of them.
using LevelDistribution = std::vector<double>;

struct DeepChannelHistogram {
    int bits = 8;
    std::array<LevelDistribution, 3> channels;

    bool operator==(const DeepChannelHistogram&) const = default;
};

// The depth whose level count is `count`, or 0 when it is none.
int DepthOfLevelCount(std::size_t count);

// Every value times the reciprocal of the sum taken in index order, as
// Normalise does for 256 values (all zeros stay zeros).
LevelDistribution NormaliseLevels(const LevelDistribution& values);

// The same histogram as an 8-bit one, and back.
DeepChannelHistogram DeepFromEightBit(const ChannelHistogram& histogram);
ChannelHistogram EightBitFromDeep(const DeepChannelHistogram& histogram);  // bits must be 8

// "8-bit", "10-bit": how messages name a depth.
std::string DepthName(int bits);
