/*
 * Counts RGB samples in a dense cube of 64-bit counters, then lists the occupied bins. The methods
 * that add rows reduce each sample to its top 7 bits and share one cube, which is allocated by the
 * first call with something to count. Merge adds another cube of the same depth, and Result only
 * reads, so counting can go on afterwards.
 */
#include "histogram/joint_histogram_accumulator.h"

#include <stdexcept>
#include <string>

namespace {

constexpr std::size_t kCubeSize = std::size_t{kJointBins} * kJointBins * kJointBins;

inline std::size_t Code(unsigned red, unsigned green, unsigned blue) {
    // Red 1, green 2, blue 3 gives 1 + 128 * (2 + 128 * 3) = 49409.
    return red + kJointBins * (green + std::size_t{kJointBins} * blue);
}

}  // namespace

JointHistogramAccumulator::JointHistogramAccumulator(int bits) : bits_(bits) {
    if (bits < 8 || bits > 16) {
        throw std::invalid_argument("JointHistogramAccumulator: depth " + std::to_string(bits) +
                                    " is not 8 to 16 bits");
    }
}

std::uint64_t* JointHistogramAccumulator::Counts() {
    // The cube takes 2,097,152 counters of 8 bytes, 16 MiB, so an accumulator that counts nothing
    // never allocates it.
    if (counts_.empty()) counts_.assign(kCubeSize, 0);
    return counts_.data();
}

// Green alone sets the width and height walked, so blue and red must be at least as large.
void JointHistogramAccumulator::AddPlanarRows(const PlaneView& green, const PlaneView& blue,
                                              const PlaneView& red) {
    if (green.IsEmpty()) return;
    std::uint64_t* counts = Counts();
    constexpr int shift = 8 - kJointBinBits;
    for (int y = 0; y < green.height; ++y) {
        const std::uint8_t* g = green.Row(y);
        const std::uint8_t* b = blue.Row(y);
        const std::uint8_t* r = red.Row(y);
        for (int x = 0; x < green.row_size; ++x) ++counts[Code(r[x] >> shift, g[x] >> shift, b[x] >> shift)];
    }
}

void JointHistogramAccumulator::AddPlanarRows(const DeepPlaneView& green, const DeepPlaneView& blue,
                                              const DeepPlaneView& red) {
    if (green.IsEmpty()) return;
    std::uint64_t* counts = Counts();
    // At 10 bits the shift is 3, so the top sample 1023 falls in bin 127.
    const int shift = bits_ - kJointBinBits;
    // Keeps each axis below 128 whatever bits a sample carries above its depth, so the index stays
    // inside the cube.
    constexpr unsigned mask = kJointBins - 1;
    for (int y = 0; y < green.height; ++y) {
        const std::uint16_t* g = green.Row(y);
        const std::uint16_t* b = blue.Row(y);
        const std::uint16_t* r = red.Row(y);
        for (int x = 0; x < green.width; ++x) {
            ++counts[Code((r[x] >> shift) & mask, (g[x] >> shift) & mask, (b[x] >> shift) & mask)];
        }
    }
}

void JointHistogramAccumulator::AddRGB32Rows(const PlaneView& plane) {
    if (plane.IsEmpty()) return;
    std::uint64_t* counts = Counts();
    constexpr int shift = 8 - kJointBinBits;
    const int width = plane.row_size / 4;
    for (int y = 0; y < plane.height; ++y) {
        const std::uint8_t* p = plane.Row(y);
        // Pixels are four bytes, blue first, then green and red; the fourth is not counted.
        for (int x = 0; x < width; ++x, p += 4) ++counts[Code(p[2] >> shift, p[1] >> shift, p[0] >> shift)];
    }
}

void JointHistogramAccumulator::Merge(const JointHistogramAccumulator& other) {
    if (other.bits_ != bits_) {
        throw std::invalid_argument("JointHistogramAccumulator: cannot merge counts of " +
                                    std::to_string(other.bits_) + "-bit samples into " +
                                    std::to_string(bits_) + "-bit ones");
    }
    // An empty cube has counted nothing, and the loop below would index past its end.
    if (other.counts_.empty()) return;
    std::uint64_t* counts = Counts();
    for (std::size_t i = 0; i < kCubeSize; ++i) counts[i] += other.counts_[i];
}

JointHistogram JointHistogramAccumulator::Result() const {
    JointHistogram histogram;
    histogram.bins = kJointBins;
    histogram.bits = bits_;
    // Walking the cube by index yields the bins already in the order that `occupied` requires; a
    // cube never allocated yields none.
    for (std::size_t i = 0; i < counts_.size(); ++i) {
        if (counts_[i] == 0) continue;
        // Undoes Code: 49409 % 128 is red 1, 49409 / 128 % 128 is green 2, and 49409 / 16384 is
        // blue 3.
        histogram.occupied.push_back(
            {static_cast<int>(i % kJointBins), static_cast<int>(i / kJointBins % kJointBins),
             static_cast<int>(i / (std::size_t{kJointBins} * kJointBins)), counts_[i]});
    }
    return histogram;
}
