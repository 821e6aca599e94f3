/*
 * Supplies pieces of scene measuring: the level counts of a packed frame, the layout the counts
 * are kept in, and the comment lines of a scene list.
 */
#include "plugin/scene_measurement.h"

#include <sstream>

void CountPackedRGB32(const PlaneView& plane, SceneCells& cells) {
    // Starts from zero on each call, so the cells can be reused between frames.
    cells.levels.assign(3 * 256, 0);
    cells.chroma.clear();
    for (int y = 0; y < plane.height; ++y) {
        const std::uint8_t* row = plane.Row(y);
        for (int x = 0; x + 4 <= plane.row_size; x += 4) {
            // Channel k owns entries k * 256 to k * 256 + 255: a green byte (k = 1) of 200 counts
            // at 456. The fourth byte is skipped.
            for (std::size_t k = 0; k < 3; ++k) ++cells.levels[k * 256 + row[x + static_cast<int>(k)]];
        }
    }
}

SceneCountsLayout SceneLayoutOf(const Measurement& measurement) {
    const SampleFormat& format = measurement.format;
    if (measurement.kind == Measurement::Kind::kScenePolar) return {HistogramFileKind::kPolar, format.bits};
    return {format.IsRGB() ? HistogramFileKind::kRGBChannel : HistogramFileKind::kYUVChannel, format.bits};
}

std::vector<std::string> SceneListComments(const Measurement& measurement) {
    std::ostringstream settings;
    // Keeps a global locale from grouping digits or changing the decimal point.
    settings.imbue(std::locale::classic());
    settings << "scenes of a clip of " << measurement.frames << " frames, threshold ";
    if (measurement.cut_settings.threshold > 0.0) {
        settings << measurement.cut_settings.threshold;
    } else {
        settings << "adaptive";
    }
    settings << ", min_scene " << measurement.cut_settings.min_scene;
    return {"FIRST LAST (both included)", settings.str()};
}
