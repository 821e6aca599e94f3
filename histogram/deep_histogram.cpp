#include "histogram/deep_histogram.h"

#include <algorithm>
#include <stdexcept>

int DepthOfLevelCount(std::size_t count) {
    for (int bits = kMinSampleBits; bits <= kMaxSampleBits; ++bits) {
        if (LevelCount(bits) == count) return bits;
    }
    return 0;
}

LevelDistribution NormaliseLevels(const LevelDistribution& values) {
    double sum = 0.0;
    for (const double value : values) sum += value;
    LevelDistribution result(values.size(), 0.0);
    if (sum == 0.0) return result;
    const double reciprocal = 1.0 / sum;
    for (std::size_t v = 0; v < values.size(); ++v) result[v] = values[v] * reciprocal;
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
        if (histogram.channels[k].size() != 256)
            throw std::invalid_argument("EightBitFromDeep: a channel is not 256 levels");
        std::copy(histogram.channels[k].begin(), histogram.channels[k].end(), eight[k].begin());
    }
    return eight;
}

std::string DepthName(int bits) { return std::to_string(bits) + "-bit"; }
