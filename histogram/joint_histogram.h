// The joint red-green-blue distribution of an RGB clip: a cube of bins per
// axis, each sample binned by its top bits, kept sparse (only the occupied
// bins, with their counts). Its axes hold what they are named for.
#pragma once

#include <cstdint>
#include <vector>

// 7 bits per axis: coarser bins cost a joint transfer clearly more error,
// finer ones gain little and make far larger files.
inline constexpr int kJointBins = 128;
inline constexpr int kJointBinBits = 7;

struct JointBin {
    int red = 0;
    int green = 0;
    int blue = 0;
    std::uint64_t count = 0;
};

struct JointHistogram {
    int bins = kJointBins;  // per axis, a power of two
    int bits = 8;           // the depth of the samples that were counted
    // Occupied bins only, each once, counts above zero, ordered by
    // red + bins * (green + bins * blue): red fastest.
    std::vector<JointBin> occupied;

    std::uint64_t Total() const;
};

// The order of `occupied`.
inline std::int64_t JointBinCode(const JointBin& bin, int bins) {
    return bin.red +
           static_cast<std::int64_t>(bins) * (bin.green + static_cast<std::int64_t>(bins) * bin.blue);
}

bool operator==(const JointBin& a, const JointBin& b);
bool operator==(const JointHistogram& a, const JointHistogram& b);
