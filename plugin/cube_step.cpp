/*
 * Builds the step that applies a cube, setting either the curves of a 1-D cube or the grid and row
 * kernels of a 3-D one.
 */
#include "plugin/cube_step.h"

#include <utility>

std::optional<CubeInterpolation> ParseCubeInterpolation(std::string_view name) {
    if (name == "tetrahedral") return CubeInterpolation::kTetrahedral;
    if (name == "trilinear") return CubeInterpolation::kTrilinear;
    return std::nullopt;
}

CubeStep MakeCubeStep(const Cube& cube, CubeInterpolation interpolation, const SampleFormat& format,
                      KernelLevel level) {
    CubeStep step;
    step.format = format;
    if (cube.dimensions == CubeDimensions::kOne) {
        // Returns with both row kernels still null, so users of the step must test `curves` first.
        step.curves = std::make_shared<const CubeCurves>(MakeCubeCurves(cube, format.bits));
        return step;
    }
    step.grid = std::make_shared<const CubeGrid>(MakeCubeGrid(cube, format.bits));
    const CubeKernelTable kernels = InitCubeKernels(level);
    step.row8 = kernels.Row8(interpolation);
    step.row16 = kernels.Row16(interpolation);
    return step;
}
