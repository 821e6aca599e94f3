#include "histogram/plane_accumulator.h"

#include <algorithm>

#include "histogram/normalise.h"
#include "histogram/pair_count_kernels.h"

namespace {

constexpr std::size_t kPairCodes = 65536;

}  // namespace

PlaneAccumulator::PlaneAccumulator(KernelLevel level)
    : pair_table_(kPairCodes, 0), count_pairs_(InitHistogramKernels(level).count_pairs) {}

void PlaneAccumulator::AddPlane(const PlaneView& plane) {
    const std::int64_t row_size = plane.row_size;
    const std::int64_t height = plane.height;
    const std::int64_t pitch = plane.pitch;
    const std::uint8_t* row = plane.data;
    if (row_size <= 0 || height <= 0) return;
    const std::int64_t words = row_size / 2;
    const bool odd = row_size % 2 != 0;

    // A plane of more pairs than the threshold (never met with real frame
    // sizes) is counted in batches of rows so that no counter can overflow.
    const std::int64_t batch_rows = words == 0 ? height : std::max<std::int64_t>(1, kFlushThreshold / words);
    for (std::int64_t first = 0; first < height; first += batch_rows) {
        const std::int64_t rows = std::min(batch_rows, height - first);
        const std::int64_t pairs = rows * words;
        if (pending_ + pairs > kFlushThreshold) Flush();
        for (std::int64_t y = 0; y < rows; ++y, row += pitch) {
            count_pairs_(row, static_cast<std::size_t>(words), pair_table_.data());
            // An odd row (a 4k + 2 wide YV12 clip's chroma) has a last byte
            // without a partner; it goes straight into the totals.
            if (odd) ++totals_[row[row_size - 1]];
        }
        pending_ += static_cast<std::int32_t>(pairs);
    }
}

Distribution PlaneAccumulator::Result() {
    Flush();
    Distribution counts{};
    for (std::size_t v = 0; v < counts.size(); ++v) counts[v] = static_cast<double>(totals_[v]);
    return Normalise(counts);
}

std::array<std::uint64_t, 256> PlaneAccumulator::TakeCounts() {
    std::array<std::uint64_t, 256> counts{};
    for (std::size_t v = 0; v < counts.size(); ++v) counts[v] = static_cast<std::uint64_t>(totals_[v]);
    if (pending_ > 0) {
        // Taken once a frame, so folded by rows (second byte) and columns
        // (first byte) with no branch, which vectorises, and cleared in the
        // same pass; fewer than 2^32 pairs are pending, so no column sum
        // overflows.
        std::array<std::uint32_t, 256> columns{};
        for (std::size_t second = 0; second < 256; ++second) {
            std::uint32_t* row = pair_table_.data() + second * 256;
            std::uint32_t row_sum = 0;
            for (std::size_t first = 0; first < 256; ++first) {
                const std::uint32_t count = row[first];
                columns[first] += count;
                row_sum += count;
                row[first] = 0;
            }
            counts[second] += row_sum;
        }
        for (std::size_t first = 0; first < 256; ++first) counts[first] += columns[first];
        pending_ = 0;
    }
    totals_.fill(0);
    return counts;
}

void PlaneAccumulator::Merge(PlaneAccumulator& other) {
    other.Flush();
    for (std::size_t v = 0; v < totals_.size(); ++v) totals_[v] += other.totals_[v];
}

void PlaneAccumulator::Flush() {
    if (pending_ == 0) return;
    for (std::size_t code = 0; code < kPairCodes; ++code) {
        const std::uint32_t count = pair_table_[code];
        if (count == 0) continue;
        totals_[code & 0xFF] += count;
        totals_[code >> 8] += count;
        pair_table_[code] = 0;
    }
    pending_ = 0;
}
