/*
 * Counts chroma pairs of any accepted depth into one 256 x 256 set of totals, looking each sample
 * up in a table that the constructor fills once. Pairs go straight into 64-bit totals, so Result
 * and Merge have nothing pending to fold.
 */
#include "histogram/deep_polar_histogram.h"

#include <stdexcept>
#include <string>

#include "histogram/normalise_table.h"

DeepChromaPairAccumulator::DeepChromaPairAccumulator(int bits) : bits_(bits), totals_(65536, 0) {
    if (!IsSampleDepth(bits)) {
        throw std::invalid_argument("DeepChromaPairAccumulator: " + std::to_string(bits) +
                                    " bits per sample is outside 8 to 16");
    }
    // The table covers every 16-bit value at any depth, so stray high bits still index inside it.
    // At 10 bits, sample 1023 gives (1023 + 2) >> 2 = 256, clamped to 255.
    eight_.resize(LevelCount(kMaxSampleBits));
    for (std::size_t s = 0; s < eight_.size(); ++s)
        eight_[s] = ChromaToEightBits(static_cast<std::uint32_t>(s), bits_);
}

void DeepChromaPairAccumulator::AddPlanePair(const DeepPlaneView& first_plane,
                                             const DeepPlaneView& second_plane) {
    if (first_plane.IsEmpty()) return;
    for (int y = 0; y < first_plane.height; ++y) {
        const std::uint16_t* first = first_plane.Row(y);
        const std::uint16_t* second = second_plane.Row(y);
        for (int x = 0; x < first_plane.width; ++x) {
            ++totals_[static_cast<std::size_t>(eight_[first[x]]) * 256 + eight_[second[x]]];
        }
    }
}

ChromaTable DeepChromaPairAccumulator::Result() const {
    ChromaTable table;
    std::vector<double>& cells = table.Cells();
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<double>(totals_[i]);
    return NormaliseTable(std::move(table));
}

void DeepChromaPairAccumulator::Merge(const DeepChromaPairAccumulator& other) {
    // The totals have the same size at every depth, so a mismatch would not show without this
    // check.
    if (other.bits_ != bits_) throw std::invalid_argument("DeepChromaPairAccumulator: merging another depth");
    for (std::size_t i = 0; i < totals_.size(); ++i) totals_[i] += other.totals_[i];
}
