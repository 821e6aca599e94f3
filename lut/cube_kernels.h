// Row kernels that apply a cube to planar RGB rows. Rows come as the planes
// of planar RGB are stored: G, B, R. A kernel takes three input rows and
// three output rows (an output row may be its input row) and knows nothing
// of frames.
//
// The arithmetic is ffmpeg's lut3d and lut1d: a sample x of `bits` bits
// points at x / (2^bits - 1) * (size - 1) on its axis, scaled down when the
// cube's domain is wider than 1 (DOMAIN_MIN itself is ignored, and a domain
// narrower than 1 counts as 1, as ffmpeg reads one), and the interpolated
// value, in float with the cube's values scaled to the output range, is
// rounded half up. ffmpeg truncates instead, so a result is at most one level
// above ffmpeg's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/kernel_level.h"
#include "lut/cube.h"

enum class CubeInterpolation { kTetrahedral, kTrilinear };

// A 3-D cube ready for the kernels at one depth.
struct CubeGrid {
    int size = 0;
    float max_level = 0.0f;
    // From a sample to its place on the red, green and blue axes.
    std::array<float, 3> input_scale{};
    // Red, green, blue of each point times max_level, red fastest.
    std::vector<float> nodes;
};

// `bits` from 8 to 16; the cube must be 3-D.
CubeGrid MakeCubeGrid(const Cube& cube, int bits);

// A 1-D cube at one depth is three curves of a value per level: red, green,
// blue.
struct CubeCurves {
    int bits = 8;
    std::array<std::vector<std::uint16_t>, 3> levels;
};

// `bits` from 8 to 16; the cube must be 1-D. Linear between entries, as
// ffmpeg's lut1d by default.
CubeCurves MakeCubeCurves(const Cube& cube, int bits);

using Cube8RowKernel = void (*)(const std::uint8_t* const in[3], std::uint8_t* const out[3],
                                std::size_t width, const CubeGrid& grid);
// Samples of the grid's bits in uint16; a sample above the depth's maximum
// counts as the maximum.
using Cube16RowKernel = void (*)(const std::uint16_t* const in[3], std::uint16_t* const out[3],
                                 std::size_t width, const CubeGrid& grid);

// The plain kernels, the reference for the fast ones.
void ApplyCubeTetrahedral8(const std::uint8_t* const in[3], std::uint8_t* const out[3], std::size_t width,
                           const CubeGrid& grid);
void ApplyCubeTrilinear8(const std::uint8_t* const in[3], std::uint8_t* const out[3], std::size_t width,
                         const CubeGrid& grid);
void ApplyCubeTetrahedral16(const std::uint16_t* const in[3], std::uint16_t* const out[3], std::size_t width,
                            const CubeGrid& grid);
void ApplyCubeTrilinear16(const std::uint16_t* const in[3], std::uint16_t* const out[3], std::size_t width,
                          const CubeGrid& grid);

// The 3-D cube kernels of a kernel level, filled as the filters' KernelTable
// is: the plain kernels first, then the AVX2 file overrides them.
struct CubeKernelTable {
    Cube8RowKernel tetrahedral8;
    Cube8RowKernel trilinear8;
    Cube16RowKernel tetrahedral16;
    Cube16RowKernel trilinear16;

    Cube8RowKernel Row8(CubeInterpolation interpolation) const {
        return interpolation == CubeInterpolation::kTetrahedral ? tetrahedral8 : trilinear8;
    }
    Cube16RowKernel Row16(CubeInterpolation interpolation) const {
        return interpolation == CubeInterpolation::kTetrahedral ? tetrahedral16 : trilinear16;
    }
};

CubeKernelTable InitCubeKernels(KernelLevel level);

// Overrides the entries that have an AVX2 kernel (on x86-64 only).
void InitCubeKernelsAvx2(CubeKernelTable& table);

// The 1-D cube: a lookup per sample, which no vector unit makes faster.
void ApplyCubeCurves8(const std::uint8_t* const in[3], std::uint8_t* const out[3], std::size_t width,
                      const CubeCurves& curves);
void ApplyCubeCurves16(const std::uint16_t* const in[3], std::uint16_t* const out[3], std::size_t width,
                       const CubeCurves& curves);
