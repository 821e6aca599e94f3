// AVX2 versions of the 3-D cube kernels: eight pixels a step, the same float
// operations in the same order as the plain kernels, so they give exactly
// their samples; the last width % 8 pixels go through the plain kernels. Built
// on x86-64 only; reached through InitCubeKernels at KernelLevel::kAvx2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lut/cube_kernels.h"

void ApplyCubeTetrahedral8Avx2(const std::uint8_t* const in[3], std::uint8_t* const out[3], std::size_t width,
                               const CubeGrid& grid);
void ApplyCubeTrilinear8Avx2(const std::uint8_t* const in[3], std::uint8_t* const out[3], std::size_t width,
                             const CubeGrid& grid);
void ApplyCubeTetrahedral16Avx2(const std::uint16_t* const in[3], std::uint16_t* const out[3],
                                std::size_t width, const CubeGrid& grid);
void ApplyCubeTrilinear16Avx2(const std::uint16_t* const in[3], std::uint16_t* const out[3],
                              std::size_t width, const CubeGrid& grid);
