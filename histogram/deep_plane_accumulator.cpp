#include "histogram/deep_plane_accumulator.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// One set of counters, four samples per step: on the processors measured,
// more sets (to break runs of equal samples) were slower, even on flat planes.
// A sample above the depth's top is counted at the top.
void CountClampedRow(const std::uint16_t* row, int width, std::uint32_t* counts, std::uint32_t top) {
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        ++counts[std::min<std::uint32_t>(row[x], top)];
        ++counts[std::min<std::uint32_t>(row[x + 1], top)];
        ++counts[std::min<std::uint32_t>(row[x + 2], top)];
        ++counts[std::min<std::uint32_t>(row[x + 3], top)];
    }
    for (; x < width; ++x) ++counts[std::min<std::uint32_t>(row[x], top)];
}

// At 16 bits every sample is a level: four samples per 64-bit read.
void CountSixteenBitRow(const std::uint16_t* row, int width, std::uint32_t* counts) {
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        std::uint64_t four;
        std::memcpy(&four, row + x, sizeof four);
        ++counts[four & 0xFFFF];
        ++counts[(four >> 16) & 0xFFFF];
        ++counts[(four >> 32) & 0xFFFF];
        ++counts[four >> 48];
    }
    for (; x < width; ++x) ++counts[row[x]];
}

constexpr std::uint64_t kMostPending = std::numeric_limits<std::uint32_t>::max();

}  // namespace

DeepPlaneAccumulator::DeepPlaneAccumulator(int bits) : bits_(bits) {
    if (!IsSampleDepth(bits)) {
        throw std::invalid_argument("DeepPlaneAccumulator: " + std::to_string(bits) +
                                    " bits per sample is outside 8 to 16");
    }
    pending_counts_.assign(LevelCount(bits), 0);
    totals_.assign(LevelCount(bits), 0);
}

void DeepPlaneAccumulator::AddPlane(const DeepPlaneView& plane) {
    if (plane.IsEmpty()) return;
    const std::uint32_t top = static_cast<std::uint32_t>(LevelCount(bits_) - 1);
    const auto width = static_cast<std::uint64_t>(plane.width);
    // Rows are counted in batches that no 32-bit counter can overflow in.
    const int batch_rows = static_cast<int>(std::min<std::uint64_t>(kMostPending / width, 1u << 30));
    for (int first = 0; first < plane.height; first += batch_rows) {
        const int rows = std::min(batch_rows, plane.height - first);
        if (pending_ + rows * width > kMostPending) Flush();
        for (int y = first; y < first + rows; ++y) {
            if (bits_ == kMaxSampleBits) {
                CountSixteenBitRow(plane.Row(y), plane.width, pending_counts_.data());
            } else {
                CountClampedRow(plane.Row(y), plane.width, pending_counts_.data(), top);
            }
        }
        pending_ += rows * width;
    }
}

void DeepPlaneAccumulator::Flush() {
    for (std::size_t v = 0; v < totals_.size(); ++v) totals_[v] += pending_counts_[v];
    std::fill(pending_counts_.begin(), pending_counts_.end(), 0);
    pending_ = 0;
}

std::vector<std::uint64_t> DeepPlaneAccumulator::Counts() const {
    std::vector<std::uint64_t> counts(totals_.size());
    for (std::size_t v = 0; v < counts.size(); ++v) counts[v] = totals_[v] + pending_counts_[v];
    return counts;
}

LevelDistribution DeepPlaneAccumulator::Result() const {
    const std::vector<std::uint64_t> counts = Counts();
    LevelDistribution values(counts.size());
    for (std::size_t v = 0; v < counts.size(); ++v) values[v] = static_cast<double>(counts[v]);
    return NormaliseLevels(values);
}

void DeepPlaneAccumulator::Merge(const DeepPlaneAccumulator& other) {
    if (other.bits_ != bits_) throw std::invalid_argument("DeepPlaneAccumulator: merging another depth");
    // Into the 64-bit totals: `other` keeps its pending counts.
    for (std::size_t v = 0; v < totals_.size(); ++v)
        totals_[v] += other.totals_[v] + other.pending_counts_[v];
}
