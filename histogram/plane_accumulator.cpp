#include "histogram/plane_accumulator.h"

#include <algorithm>
#include <cstring>

#include "histogram/normalise.h"

namespace {

constexpr std::size_t kPairCodes = 65536;

std::uint64_t LoadEight(const std::uint8_t* bytes) {
    std::uint64_t eight;
    std::memcpy(&eight, bytes, sizeof eight);
    return eight;
}

// Adds one to the counter of each of the `words` pair codes of a row. The row
// is counted as four quarters side by side, so that a run of one code (flat
// areas, common in pictures) meets its own counter only every fourth
// increment rather than at every one: this measured 1.3 to 1.6 times as fast
// as counting in memory order on natural pictures, where more tables, one per
// quarter, lost to a plain byte loop on random bytes (their counters no
// longer fit in the cache).
void CountPairs(const std::uint8_t* row, std::size_t words, std::uint32_t* table) {
    const std::size_t quarter = words / 16 * 4;  // words, four to an 8-byte load
    const std::uint8_t* a = row;
    const std::uint8_t* b = row + 2 * quarter;
    const std::uint8_t* c = row + 4 * quarter;
    const std::uint8_t* d = row + 6 * quarter;
    for (std::size_t k = 0; k < 2 * quarter; k += 8) {
        const std::uint64_t wa = LoadEight(a + k);
        const std::uint64_t wb = LoadEight(b + k);
        const std::uint64_t wc = LoadEight(c + k);
        const std::uint64_t wd = LoadEight(d + k);
        for (int shift = 0; shift < 64; shift += 16) {
            ++table[(wa >> shift) & 0xFFFF];
            ++table[(wb >> shift) & 0xFFFF];
            ++table[(wc >> shift) & 0xFFFF];
            ++table[(wd >> shift) & 0xFFFF];
        }
    }
    for (std::size_t k = 4 * quarter; k < words; ++k) ++table[row[2 * k] | row[2 * k + 1] << 8];
}

}  // namespace

PlaneAccumulator::PlaneAccumulator() : pair_table_(kPairCodes, 0) {}

void PlaneAccumulator::AddPlane(PVideoFrame frame, int plane) {
    const std::int64_t row_size = frame->GetRowSize(plane);
    const std::int64_t height = frame->GetHeight(plane);
    const std::int64_t pitch = frame->GetPitch(plane);
    const std::uint8_t* row = frame->GetReadPtr(plane);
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
            CountPairs(row, static_cast<std::size_t>(words), pair_table_.data());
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
