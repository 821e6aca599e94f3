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

SceneFrameCounts DetectorCounts(const SceneCountsLayout& layout, std::span<const std::uint32_t> cells) {
    if (cells.size() != layout.Cells()) {
        throw std::invalid_argument("DetectorCounts: " + std::to_string(cells.size()) + " counts, not " +
                                    std::to_string(layout.Cells()));
    }
    SceneFrameCounts counts;
    const std::size_t levels = layout.Levels();
    const int shift = layout.bits - 8;
    const std::size_t planes = layout.kind == HistogramFileKind::kPolar ? 1 : 3;
    for (std::size_t k = 0; k < planes; ++k) {
        for (std::size_t level = 0; level < levels; ++level) {
            counts.planes[k][level >> shift] += cells[k * levels + level];
        }
    }
    if (layout.kind != HistogramFileKind::kPolar) return counts;
    const std::uint32_t* table = cells.data() + levels;
    for (std::size_t second = 0; second < 256; ++second) {
        std::uint64_t row = 0;
        for (std::size_t first = 0; first < 256; ++first) {
            const std::uint32_t cell = table[second * 256 + first];
            row += cell;
            counts.planes[1][first] += cell;
        }
        counts.planes[2][second] = row;
    }
    return counts;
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
    if (layout_.bits != 8) throw std::invalid_argument("SceneFrameCounter: 8-bit planes for a deeper file");
    // Every cell is set below.
    cells.resize(layout_.Cells());
    const std::size_t planes_counted = layout_.kind == HistogramFileKind::kPolar ? 1 : 3;
    for (std::size_t k = 0; k < planes_counted; ++k) {
        planes_[k].AddPlane(planes[k]);
        const std::array<std::uint64_t, 256> counts = planes_[k].TakeCounts();
        for (std::size_t v = 0; v < 256; ++v) cells[k * 256 + v] = FrameCount(counts[v]);
    }
    if (layout_.kind == HistogramFileKind::kPolar) {
        chroma_->AddPlanePair(planes[1], planes[2]);
        chroma_->TakeCountsBySecond(cells.data() + 256);
    }
}

void SceneFrameCounter::Count(const std::array<DeepPlaneView, 3>& planes, SceneCells& cells) {
    cells.resize(layout_.Cells());
    const std::size_t levels = layout_.Levels();
    const std::size_t planes_counted = layout_.kind == HistogramFileKind::kPolar ? 1 : 3;
    for (std::size_t k = 0; k < planes_counted; ++k) {
        DeepPlaneAccumulator plane(layout_.bits);
        plane.AddPlane(planes[k]);
        const std::vector<std::uint64_t> counts = plane.Counts();
        for (std::size_t v = 0; v < levels; ++v) cells[k * levels + v] = FrameCount(counts[v]);
    }
    if (layout_.kind == HistogramFileKind::kPolar) {
        DeepChromaPairAccumulator chroma(layout_.bits);
        chroma.AddPlanePair(planes[1], planes[2]);
        for (int first = 0; first < 256; ++first) {
            for (int second = 0; second < 256; ++second) {
                cells[levels + static_cast<std::size_t>(second * 256 + first)] =
                    FrameCount(chroma.Count(first, second));
            }
        }
    }
}
