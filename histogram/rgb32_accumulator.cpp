#include "histogram/rgb32_accumulator.h"

#include <algorithm>
#include <cstring>

#include "histogram/normalise.h"

namespace {

constexpr std::size_t kPairCodes = 65536;
constexpr std::size_t kPixelBytes = 4;

std::uint64_t LoadEight(const std::uint8_t* bytes) {
    std::uint64_t eight;
    std::memcpy(&eight, bytes, sizeof eight);
    return eight;
}

// Counts the pixels of a row as four quarters side by side, so that a run of
// one colour meets its own counters only every fourth pixel: measured faster
// than memory order on pictures with flat areas.
void CountPixels(const std::uint8_t* row, std::size_t pixels, std::uint32_t* first, std::uint32_t* second) {
    const std::size_t quarter = pixels / 8 * 2;  // pixels, two to an 8-byte load
    const std::size_t quarter_bytes = kPixelBytes * quarter;
    const std::uint8_t* a = row;
    const std::uint8_t* b = row + quarter_bytes;
    const std::uint8_t* c = row + 2 * quarter_bytes;
    const std::uint8_t* d = row + 3 * quarter_bytes;
    for (std::size_t k = 0; k < quarter_bytes; k += 8) {
        const std::uint64_t wa = LoadEight(a + k);
        const std::uint64_t wb = LoadEight(b + k);
        const std::uint64_t wc = LoadEight(c + k);
        const std::uint64_t wd = LoadEight(d + k);
        for (int shift = 0; shift < 64; shift += 32) {
            ++first[(wa >> shift) & 0xFFFF];
            ++first[(wb >> shift) & 0xFFFF];
            ++first[(wc >> shift) & 0xFFFF];
            ++first[(wd >> shift) & 0xFFFF];
            ++second[(wa >> (shift + 16)) & 0xFFFF];
            ++second[(wb >> (shift + 16)) & 0xFFFF];
            ++second[(wc >> (shift + 16)) & 0xFFFF];
            ++second[(wd >> (shift + 16)) & 0xFFFF];
        }
    }
    for (std::size_t k = 4 * quarter; k < pixels; ++k) {
        const std::uint8_t* pixel = row + kPixelBytes * k;
        ++first[pixel[0] | pixel[1] << 8];
        ++second[pixel[2] | pixel[3] << 8];
    }
}

Distribution Normalised(const std::array<std::int64_t, 256>& totals) {
    Distribution counts{};
    for (std::size_t v = 0; v < counts.size(); ++v) counts[v] = static_cast<double>(totals[v]);
    return Normalise(counts);
}

}  // namespace

RGB32Accumulator::RGB32Accumulator() : first_pair_table_(kPairCodes, 0), second_pair_table_(kPairCodes, 0) {}

void RGB32Accumulator::AddFrame(const PlaneView& plane) {
    const std::int64_t row_size = plane.row_size;
    const std::int64_t height = plane.height;
    const std::int64_t pitch = plane.pitch;
    const std::uint8_t* row = plane.data;
    const std::int64_t pixels = row_size / static_cast<std::int64_t>(kPixelBytes);
    if (pixels <= 0 || height <= 0) return;

    // A frame of more pixels than the threshold (never met with real frame
    // sizes) is counted in batches of rows so that no counter can overflow.
    const std::int64_t batch_rows = std::max<std::int64_t>(1, kFlushThreshold / pixels);
    for (std::int64_t first = 0; first < height; first += batch_rows) {
        const std::int64_t rows = std::min(batch_rows, height - first);
        const std::int64_t count = rows * pixels;
        if (pending_ + count > kFlushThreshold) Flush();
        for (std::int64_t y = 0; y < rows; ++y, row += pitch) {
            CountPixels(row, static_cast<std::size_t>(pixels), first_pair_table_.data(),
                        second_pair_table_.data());
        }
        pending_ += static_cast<std::int32_t>(count);
    }
}

ChannelHistogram RGB32Accumulator::Result() {
    Flush();
    return {Normalised(first_totals_), Normalised(second_totals_), Normalised(third_totals_)};
}

void RGB32Accumulator::Merge(RGB32Accumulator& other) {
    other.Flush();
    for (std::size_t v = 0; v < first_totals_.size(); ++v) {
        first_totals_[v] += other.first_totals_[v];
        second_totals_[v] += other.second_totals_[v];
        third_totals_[v] += other.third_totals_[v];
    }
}

void RGB32Accumulator::Flush() {
    if (pending_ == 0) return;
    for (std::size_t code = 0; code < kPairCodes; ++code) {
        const std::uint32_t low_pair = first_pair_table_[code];
        first_totals_[code & 0xFF] += low_pair;
        second_totals_[code >> 8] += low_pair;
        // The high half of this code is the fourth byte, which is not counted.
        third_totals_[code & 0xFF] += second_pair_table_[code];
        first_pair_table_[code] = 0;
        second_pair_table_[code] = 0;
    }
    pending_ = 0;
}
