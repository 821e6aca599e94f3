#include "histogram/chroma_pair_accumulator.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "histogram/normalise_table.h"

ChromaPairAccumulator::ChromaPairAccumulator()
    : totals_(ChromaTable::kCells, 0), pending_counters_(ChromaTable::kCells, 0) {}

void ChromaPairAccumulator::AddPlanePair(PVideoFrame frame, int first_plane, int second_plane) {
    const int row_size = frame->GetRowSize(first_plane);
    const int rows = frame->GetHeight(first_plane);
    if (row_size <= 0 || rows <= 0) return;

    const std::int64_t pairs = static_cast<std::int64_t>(row_size) * rows;
    if (pending_ + pairs > kFlushThreshold) Flush();

    const std::uint8_t* first = frame->GetReadPtr(first_plane);
    const std::uint8_t* second = frame->GetReadPtr(second_plane);
    const std::ptrdiff_t first_pitch = frame->GetPitch(first_plane);
    const std::ptrdiff_t second_pitch = frame->GetPitch(second_plane);
    std::uint32_t* counters = pending_counters_.data();
    for (int y = 0; y < rows; ++y, first += first_pitch, second += second_pitch) {
        for (int x = 0; x < row_size; ++x) ++counters[(second[x] << 8) | first[x]];
    }
    // Only a single frame of more than the threshold goes past it; the count
    // then saturates, which still forces a fold before the next frame.
    pending_ = static_cast<std::int32_t>(
        std::min<std::int64_t>(pending_ + pairs, std::numeric_limits<std::int32_t>::max()));
}

void ChromaPairAccumulator::Flush() {
    if (pending_ == 0) return;
    for (std::size_t first = 0; first < ChromaTable::kSide; ++first) {
        for (std::size_t second = 0; second < ChromaTable::kSide; ++second) {
            std::uint32_t& counter = pending_counters_[second * ChromaTable::kSide + first];
            totals_[first * ChromaTable::kSide + second] += counter;
            counter = 0;
        }
    }
    pending_ = 0;
}

ChromaTable ChromaPairAccumulator::Result() {
    Flush();
    ChromaTable table;
    std::vector<double>& cells = table.Cells();
    for (std::size_t i = 0; i < ChromaTable::kCells; ++i) cells[i] = static_cast<double>(totals_[i]);
    return NormaliseTable(std::move(table));
}
