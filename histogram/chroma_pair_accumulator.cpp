/*
 * Counts how often each pair of bytes occurs at the same position of two planes. Pairs land in
 * 32-bit pending counters, which Flush adds to 64-bit totals before they grow too large, for a
 * table or for a merge. The two arrays are transposed, so code that uses both must swap the
 * indices. pending_ is the number of pairs in the counters, and folded_ tells TakeCounts whether
 * the totals must be added in.
 */
#include "histogram/chroma_pair_accumulator.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "histogram/normalise_table.h"

ChromaPairAccumulator::ChromaPairAccumulator()
    : totals_(ChromaTable::kCells, 0), pending_counters_(ChromaTable::kCells, 0) {}

void ChromaPairAccumulator::AddPlanePair(const PlaneView& first_plane, const PlaneView& second_plane) {
    const std::int64_t row_size = first_plane.row_size;
    const std::int64_t height = first_plane.height;
    if (row_size <= 0 || height <= 0) return;

    const std::uint8_t* first = first_plane.data;
    const std::uint8_t* second = second_plane.data;
    const std::ptrdiff_t first_pitch = first_plane.pitch;
    const std::ptrdiff_t second_pitch = second_plane.pitch;
    std::uint32_t* counters = pending_counters_.data();

    // A plane of more pairs than the threshold (never met with real frame
    // sizes) is counted in batches of rows so that no counter can overflow.
    const std::int64_t batch_rows = std::max<std::int64_t>(1, kFlushThreshold / row_size);
    for (std::int64_t done = 0; done < height; done += batch_rows) {
        const std::int64_t rows = std::min(batch_rows, height - done);
        const std::int64_t pairs = rows * row_size;
        // Tested before the batch is counted, while the counters still have room. With rows of
        // 1000 pairs a full batch is 1,000,000 rows, exactly the threshold, so whatever was
        // pending is folded first.
        if (pending_ + pairs > kFlushThreshold) Flush();
        for (std::int64_t y = 0; y < rows; ++y, first += first_pitch, second += second_pitch) {
            // The second plane's byte is the high one: first 16 with second 128 counts at 128 *
            // 256 + 16 = 32784, which Flush moves to total 16 * 256 + 128 = 4224.
            for (std::int64_t x = 0; x < row_size; ++x) ++counters[(second[x] << 8) | first[x]];
        }
        pending_ += static_cast<std::int32_t>(pairs);
    }
}

void ChromaPairAccumulator::Flush() {
    // With no pairs pending the counters are already zero; folded_ stays as it is, since the
    // totals may hold earlier counts.
    if (pending_ == 0) return;
    for (std::size_t first = 0; first < ChromaTable::kSide; ++first) {
        for (std::size_t second = 0; second < ChromaTable::kSide; ++second) {
            std::uint32_t& counter = pending_counters_[second * ChromaTable::kSide + first];
            totals_[first * ChromaTable::kSide + second] += counter;
            counter = 0;
        }
    }
    pending_ = 0;
    folded_ = true;
}

void ChromaPairAccumulator::TakeCounts(std::vector<ChromaPairCount>& counts) {
    counts.clear();
    std::uint32_t* counters = pending_counters_.data();
    if (!folded_) {
        // Runs of 32 counters at a time, most of them all zero; in the
        // others only the counters that hold a count are visited.
        constexpr std::size_t kRun = 32;
        for (std::size_t run = 0; run < ChromaTable::kCells; run += kRun) {
            std::uint32_t any = 0;
            for (std::size_t i = 0; i < kRun; ++i) any |= counters[run + i];
            if (any == 0) continue;
            std::uint32_t held = 0;
            for (std::size_t i = 0; i < kRun; ++i) held |= (counters[run + i] != 0 ? 1u : 0u) << i;
            // Takes the lowest set bit first, which keeps the indices increasing: counters 3 and 7
            // of a run give 0x88, so 3 is taken, 0x80 is left, then 7.
            while (held != 0) {
                const std::size_t i = run + static_cast<std::size_t>(std::countr_zero(held));
                held &= held - 1;
                counts.push_back({static_cast<std::uint32_t>(i), counters[i]});
                counters[i] = 0;
            }
        }
        pending_ = 0;
        return;
    }
    for (std::size_t second = 0; second < ChromaTable::kSide; ++second) {
        for (std::size_t first = 0; first < ChromaTable::kSide; ++first) {
            const std::size_t index = second * ChromaTable::kSide + first;
            std::int64_t& total = totals_[first * ChromaTable::kSide + second];
            // A pair may be partly folded and partly pending, so both parts are added in 64 bits
            // before the range test.
            const std::int64_t count = total + counters[index];
            if (count > std::int64_t{UINT32_MAX}) {
                throw std::overflow_error("ChromaPairAccumulator: a pair count past 32 bits");
            }
            if (count > 0)
                counts.push_back({static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(count)});
            total = 0;
            counters[index] = 0;
        }
    }
    pending_ = 0;
    folded_ = false;
}

void ChromaPairAccumulator::Merge(ChromaPairAccumulator& other) {
    other.Flush();
    // The other object keeps its totals, so merging it twice counts its pairs twice. Pairs still
    // pending here stay in their counters until a later fold or take.
    for (std::size_t i = 0; i < ChromaTable::kCells; ++i) totals_[i] += other.totals_[i];
    folded_ = true;
}

ChromaTable ChromaPairAccumulator::Result() {
    Flush();
    ChromaTable table;
    std::vector<double>& cells = table.Cells();
    for (std::size_t i = 0; i < ChromaTable::kCells; ++i) cells[i] = static_cast<double>(totals_[i]);
    return NormaliseTable(std::move(table));
}
