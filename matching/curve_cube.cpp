/*
 * Turns three integer curves into a 1-D cube with one red, green, blue row per level, checking
 * depth and curve lengths before it fills the table. CurveCubeOfHistograms derives the curves by
 * matching and hands them to the same conversion.
 */
#include "matching/curve_cube.h"

#include <stdexcept>

#include "matching/deep_match_curve.h"

Cube CurveCube(const DeepChannelCurveSet& curves, const std::string& title) {
    if (!IsSampleDepth(curves.bits)) {
        throw std::invalid_argument("CurveCube: " + std::to_string(curves.bits) + " bits is not 8 to 16");
    }
    const std::size_t levels = LevelCount(curves.bits);
    // The fill loop reads all three curves with the same index, so a shorter one would be read
    // past its end.
    for (const DeepCurve& curve : curves.curves) {
        if (curve.size() != levels) {
            throw std::invalid_argument("CurveCube: a curve of " + std::to_string(curve.size()) +
                                        " entries at " + DepthName(curves.bits));
        }
    }
    Cube cube;
    cube.dimensions = CubeDimensions::kOne;
    cube.size = static_cast<int>(levels);
    cube.title = title;
    cube.values.resize(levels * 3);
    const double top = static_cast<double>(levels - 1);
    // Columns red, green, blue from channels 2, 1, 0.
    constexpr std::size_t kChannelOfColumn[3] = {2, 1, 0};
    for (std::size_t v = 0; v < levels; ++v) {
        for (std::size_t column = 0; column < 3; ++column) {
            // At 8 bits, entry 128 becomes 128 / 255, about 0.502, and entry 255 exactly 1.
            const double level = curves.curves[kChannelOfColumn[column]][v];
            cube.values[v * 3 + column] = static_cast<float>(level / top);
        }
    }
    return cube;
}

Cube CurveCubeOfHistograms(const DeepChannelHistogram& source, const DeepChannelHistogram& target,
                           const std::string& title) {
    return CurveCube(MatchDeepChannelCurves(source, target), title);
}
