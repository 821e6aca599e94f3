/*
 * Counts the samples of a frame into cells, and turns such cells into the cut detector's 8-bit
 * counts, a scene's running totals or a normalised histogram. SceneFrameCounter fills a SceneCells
 * for each frame; DetectorCounts and AddCells both read it, and HistogramOfCells takes the summed
 * totals. The SceneCountsLayout ties these steps together: it fixes the sizes and offsets, so the
 * same layout has to be used from the counting to the histogram.
 */
#include "scenes/scene_counts.h"

#include <stdexcept>
#include <string>

#include "histogram/deep_plane_accumulator.h"
#include "histogram/deep_polar_histogram.h"
#include "histogram/normalise_table.h"

namespace {

LevelDistribution Normalised(std::span<const std::uint64_t> counts) {
    LevelDistribution values(counts.size());
    for (std::size_t v = 0; v < counts.size(); ++v) values[v] = static_cast<double>(counts[v]);
    return NormaliseLevels(values);
}

// A frame's count; more than 32 bits hold is more than a frame's plane has.
std::uint32_t FrameCount(std::uint64_t count) {
    if (count > UINT32_MAX) throw std::overflow_error("SceneFrameCounter: a count past 32 bits in one frame");
    return static_cast<std::uint32_t>(count);
}

}  // namespace

void CheckLayout(const SceneCountsLayout& layout, const char* who) {
    if (!IsSampleDepth(layout.bits)) {
        throw std::invalid_argument(std::string(who) + ": " + std::to_string(layout.bits) +
                                    " bits per sample is outside 8 to 16");
    }
}

void CheckCells(const SceneCountsLayout& layout, const SceneCells& cells, const char* who) {
    if (cells.levels.size() != layout.LevelCells()) {
        throw std::invalid_argument(std::string(who) + ": " + std::to_string(cells.levels.size()) +
                                    " level counts, not " + std::to_string(layout.LevelCells()));
    }
    if (layout.kind != HistogramFileKind::kPolar && !cells.chroma.empty()) {
        throw std::invalid_argument(std::string(who) + ": chroma pairs for a channel file");
    }
    for (const ChromaPairCount& pair : cells.chroma) {
        // An index packs two 8-bit levels, so 65535 (both 255) is the largest. A larger one would
        // make DetectorCounts and AddCells write past their tables.
        if (pair.index >= 65536) {
            throw std::invalid_argument(std::string(who) + ": chroma pair " + std::to_string(pair.index) +
                                        " is past the table");
        }
    }
}

SceneFrameCounts DetectorCounts(const SceneCountsLayout& layout, const SceneCells& cells) {
    CheckCells(layout, cells, "DetectorCounts");
    SceneFrameCounts counts;
    const std::size_t levels = layout.Levels();
    // Dropping the low bits gives the 8-bit level: at 10 bits the shift is 2, so levels 512 to 515
    // all add to level 128.
    const int shift = layout.bits - 8;
    const std::size_t planes = layout.kind == HistogramFileKind::kPolar ? 1 : 3;
    for (std::size_t k = 0; k < planes; ++k) {
        for (std::size_t level = 0; level < levels; ++level) {
            counts.planes[k][level >> shift] += cells.levels[k * levels + level];
        }
    }
    // The low byte of the index is the first chroma level and the high byte the second: index 515
    // is 2 * 256 + 3, so its count goes to level 3 of plane 1 and level 2 of plane 2. Channel
    // layouts have filled these planes above, and CheckCells has made sure that their pair list is
    // empty.
    for (const ChromaPairCount& pair : cells.chroma) {
        counts.planes[1][pair.index & 0xFF] += pair.count;
        counts.planes[2][pair.index >> 8] += pair.count;
    }
    return counts;
}

// Nothing is checked here: the cells must pass CheckCells for this layout, and `totals` must
// already hold layout.Cells() values.
void AddCells(const SceneCountsLayout& layout, const SceneCells& cells, std::vector<std::uint64_t>& totals) {
    for (std::size_t i = 0; i < cells.levels.size(); ++i) totals[i] += cells.levels[i];
    // The pair table follows the luma levels in a polar layout. In a channel layout this would be
    // the start of the second plane, so the pair list has to be empty there.
    std::uint64_t* chroma = totals.data() + layout.Levels();
    for (const ChromaPairCount& pair : cells.chroma) chroma[pair.index] += pair.count;
}

HistogramFile HistogramOfCells(const SceneCountsLayout& layout, std::span<const std::uint64_t> cells) {
    if (cells.size() != layout.Cells()) {
        throw std::invalid_argument("HistogramOfCells: " + std::to_string(cells.size()) + " counts, not " +
                                    std::to_string(layout.Cells()));
    }
    const std::size_t levels = layout.Levels();
    if (layout.kind != HistogramFileKind::kPolar) {
        DeepChannelHistogram histogram;
        histogram.bits = layout.bits;
        for (std::size_t k = 0; k < 3; ++k)
            histogram.channels[k] = Normalised(cells.subspan(k * levels, levels));
        return {layout.kind, std::move(histogram)};
    }
    DeepPolarHistogram histogram;
    histogram.bits = layout.bits;
    histogram.luma = Normalised(cells.subspan(0, levels));
    std::vector<double>& table = histogram.chroma.Cells();
    for (std::size_t first = 0; first < 256; ++first) {
        for (std::size_t second = 0; second < 256; ++second) {
            // The two tables are transposed: the totals run by second, then first, and the
            // histogram by first, then second. For first 3 and second 2, the count at levels + 515
            // goes to cell 770.
            table[first * 256 + second] = static_cast<double>(cells[levels + second * 256 + first]);
        }
    }
    histogram.chroma = NormaliseTable(std::move(histogram.chroma));
    return {layout.kind, std::move(histogram)};
}

SceneFrameCounter::SceneFrameCounter(SceneCountsLayout layout) : layout_(layout) {
    CheckLayout(layout, "SceneFrameCounter");
    // Each 8-bit counter holds a table of 256 KB or more: only those used.
    if (layout.bits != 8) return;
    // The 8-bit Count relies on this: it uses one or three plane counters by the same test, and
    // reads chroma_ for polar layouts without checking that it is set.
    planes_.resize(layout.kind == HistogramFileKind::kPolar ? 1 : 3);
    if (layout.kind == HistogramFileKind::kPolar) chroma_.emplace();
}

SceneCells SceneFrameCounter::Count(const std::array<PlaneView, 3>& planes) {
    SceneCells cells;
    Count(planes, cells);
    return cells;
}

SceneCells SceneFrameCounter::Count(const std::array<DeepPlaneView, 3>& planes) {
    SceneCells cells;
    Count(planes, cells);
    return cells;
}

void SceneFrameCounter::Count(const std::array<PlaneView, 3>& planes, SceneCells& cells) {
    // A deeper layout has no plane counters to index, so this must be refused before the loop.
    if (layout_.bits != 8) throw std::invalid_argument("SceneFrameCounter: 8-bit planes for a deeper file");
    // Every count is set below.
    cells.levels.resize(layout_.LevelCells());
    // Reused cells may still hold an earlier frame's pairs, and for a channel layout nothing below
    // would replace them.
    cells.chroma.clear();
    const std::size_t planes_counted = layout_.kind == HistogramFileKind::kPolar ? 1 : 3;
    for (std::size_t k = 0; k < planes_counted; ++k) {
        planes_[k].AddPlane(planes[k]);
        const std::array<std::uint64_t, 256> counts = planes_[k].TakeCounts();
        for (std::size_t v = 0; v < 256; ++v) cells.levels[k * 256 + v] = FrameCount(counts[v]);
    }
    if (layout_.kind == HistogramFileKind::kPolar) {
        chroma_->AddPlanePair(planes[1], planes[2]);
        chroma_->TakeCounts(cells.chroma);
    }
}

void SceneFrameCounter::Count(const std::array<DeepPlaneView, 3>& planes, SceneCells& cells) {
    cells.levels.resize(layout_.LevelCells());
    cells.chroma.clear();
    const std::size_t levels = layout_.Levels();
    const std::size_t planes_counted = layout_.kind == HistogramFileKind::kPolar ? 1 : 3;
    for (std::size_t k = 0; k < planes_counted; ++k) {
        // The counters are new for each plane and frame, so this overload uses no member but
        // layout_ and works without the counters the constructor makes for 8 bits.
        DeepPlaneAccumulator plane(layout_.bits);
        plane.AddPlane(planes[k]);
        const std::vector<std::uint64_t> counts = plane.Counts();
        for (std::size_t v = 0; v < levels; ++v) cells.levels[k * levels + v] = FrameCount(counts[v]);
    }
    if (layout_.kind == HistogramFileKind::kPolar) {
        DeepChromaPairAccumulator chroma(layout_.bits);
        chroma.AddPlanePair(planes[1], planes[2]);
        // With `second` in the outer loop the pairs are appended in rising index order, and pairs
        // that do not occur are left out.
        for (int second = 0; second < 256; ++second) {
            for (int first = 0; first < 256; ++first) {
                const std::uint64_t count = chroma.Count(first, second);
                if (count == 0) continue;
                cells.chroma.push_back({static_cast<std::uint32_t>(second * 256 + first), FrameCount(count)});
            }
        }
    }
}
