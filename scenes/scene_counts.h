// Exact counts of one frame, or of a scene's sampled frames, laid out as the
// histogram file they go to, and what the cut detector and the file make of
// them. A measuring pass counts each frame into such cells (SceneFrameCounter)
// and the scene measuring adds them up per scene.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/deep_plane_view.h"
#include "core/plane_view.h"
#include "histogram/chroma_pair_accumulator.h"
#include "histogram/histogram_file_kind.h"
#include "histogram/plane_accumulator.h"
#include "scenes/scene_cut_detector.h"

// A scene's totals (SceneTotals): for channel files the three planes' counts
// by level, 2^bits each, in the file's channel order; for polar files the
// luma counts by level (2^bits), then the 256 x 256 chroma pairs of 8-bit
// levels, index second * 256 + first (the order the 8-bit pair counters
// keep). A frame's counts (SceneCells) hold the same levels, and for polar
// files only the chroma pairs it has.
struct SceneCountsLayout {
    HistogramFileKind kind = HistogramFileKind::kYUVChannel;
    int bits = 8;

    std::size_t Levels() const { return std::size_t{1} << bits; }
    std::size_t Cells() const { return kind == HistogramFileKind::kPolar ? Levels() + 65536 : 3 * Levels(); }
    std::size_t LevelCells() const { return kind == HistogramFileKind::kPolar ? Levels() : 3 * Levels(); }
    bool operator==(const SceneCountsLayout&) const = default;
};

// One frame's counts: 32 bits each (a plane holds at most kMaxFrameSamples
// samples). The chroma pairs of a frame fill few of the 65536 cells, so they
// are kept as a list: a frame's counts then pass through little memory.
struct SceneCells {
    std::vector<std::uint32_t> levels;    // LevelCells() counts
    std::vector<ChromaPairCount> chroma;  // polar files: the pairs counted, by index
};
// A scene's counts.
using SceneTotals = std::vector<std::uint64_t>;

// Raises std::invalid_argument for a depth outside 8 to 16 bits.
void CheckLayout(const SceneCountsLayout& layout, const char* who);

// The detector's 8-bit counts of the three planes: each channel reduced to
// its top 8 bits; for a polar file the luma and the two chroma planes (the
// table's rows and columns summed).
// Raises std::invalid_argument for counts of another layout.
SceneFrameCounts DetectorCounts(const SceneCountsLayout& layout, const SceneCells& cells);
// Raises std::invalid_argument unless the counts fit the layout (the levels'
// size, chroma indices below 65536, no chroma in a channel layout).
void CheckCells(const SceneCountsLayout& layout, const SceneCells& cells, const char* who);
// Adds a frame's counts to a scene's totals (of layout.Cells() values).
void AddCells(const SceneCountsLayout& layout, const SceneCells& cells, std::vector<std::uint64_t>& totals);

// The histogram of the counts, normalised as the ordinary measuring
// normalises its own: what WriteHistogram (WritePolarHistogram) writes of the
// same frames.
HistogramFile HistogramOfCells(const SceneCountsLayout& layout, std::span<const std::uint64_t> cells);

// Counts one frame's planes into cells, as the ordinary measuring counts
// them; one per worker (it keeps its counters between frames). Channel
// files: the planes in the file's channel order; polar files: luma, then the
// chroma pair (first, second).
class SceneFrameCounter {
public:
    explicit SceneFrameCounter(SceneCountsLayout layout);
    SceneCells Count(const std::array<PlaneView, 3>& planes);      // 8-bit layouts
    SceneCells Count(const std::array<DeepPlaneView, 3>& planes);  // any depth
    // The same into `cells`, whatever it held (SceneMeasuring::SpareCells
    // gives back the cells of frames counted, so that no frame allocates).
    void Count(const std::array<PlaneView, 3>& planes, SceneCells& cells);
    void Count(const std::array<DeepPlaneView, 3>& planes, SceneCells& cells);

private:
    SceneCountsLayout layout_;
    std::vector<PlaneAccumulator> planes_;         // 8-bit layouts: one per plane counted
    std::optional<ChromaPairAccumulator> chroma_;  // 8-bit polar layouts
};
