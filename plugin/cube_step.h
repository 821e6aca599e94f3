// A `.cube` applied to an RGB frame: one step that reads the three colour
// channels of each pixel and writes all three, the planes of planar RGB or
// the B, G, R bytes of each RGB32 pixel (whose alpha it keeps).
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "core/kernel_level.h"
#include "lut/cube.h"
#include "lut/cube_kernels.h"
#include "plugin/sample_format.h"

// "tetrahedral" or "trilinear"; nothing for another name.
std::optional<CubeInterpolation> ParseCubeInterpolation(std::string_view name);

struct CubeStep {
    SampleFormat format;
    // A 3-D cube's grid at the format's depth with the row kernel of its
    // interpolation, or a 1-D cube's curves (linear between entries, as
    // ffmpeg's lut1d by default): one of the two is set. Shared, as a job's
    // steps are copied and a 65-point grid is a few MiB.
    std::shared_ptr<const CubeGrid> grid;
    Cube8RowKernel row8 = nullptr;
    Cube16RowKernel row16 = nullptr;
    std::shared_ptr<const CubeCurves> curves;
};

// `format` RGB: planar of 8 to 16 bits or packed RGB32.
CubeStep MakeCubeStep(const Cube& cube, CubeInterpolation interpolation, const SampleFormat& format,
                      KernelLevel level);
