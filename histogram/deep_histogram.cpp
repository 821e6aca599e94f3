/*
 * Converts histograms between the fixed 256-level type and the one that carries its depth, and
 * finds the depth that belongs to a level count. Going to the deep type cannot fail on size, while
 * coming back checks the depth and then each channel.
 */
#include "histogram/deep_histogram.h"

#include <algorithm>
#include <stdexcept>

#include "histogram/normalise.h"

int DepthOfLevelCount(std::size_t count) {
    for (int bits = kMinSampleBits; bits <= kMaxSampleBits; ++bits) {
        // A count of 1024 matches at 10 bits; 300 matches no depth and gives 0.
        if (LevelCount(bits) == count) return bits;
    }
    return 0;
}

LevelDistribution NormaliseLevels(const LevelDistribution& values) {
    LevelDistribution result(values.size(), 0.0);
    NormaliseInto(values, result);
    return result;
}

DeepChannelHistogram DeepFromEightBit(const ChannelHistogram& histogram) {
    DeepChannelHistogram deep;
    deep.bits = 8;
    for (std::size_t k = 0; k < 3; ++k) deep.channels[k].assign(histogram[k].begin(), histogram[k].end());
    return deep;
}

ChannelHistogram EightBitFromDeep(const DeepChannelHistogram& histogram) {
    if (histogram.bits != 8) throw std::invalid_argument("EightBitFromDeep: the histogram is not 8-bit");
    ChannelHistogram eight{};
    for (std::size_t k = 0; k < 3; ++k) {
        // The vectors can be sized independently of bits, and a longer one would make the copy run
        // past the 256 elements.
        if (histogram.channels[k].size() != 256)
            throw std::invalid_argument("EightBitFromDeep: a channel is not 256 levels");
        std::copy(histogram.channels[k].begin(), histogram.channels[k].end(), eight[k].begin());
    }
    return eight;
}

std::string DepthName(int bits) { return std::to_string(bits) + "-bit"; }
