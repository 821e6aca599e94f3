// AVX2 versions of the channel curve kernels. They give exactly the bytes of
// the plain kernels in curve_kernels.h and, like them, touch no byte past the
// row. Built on x86-64 only; reached through InitKernels at KernelLevel::kAvx2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/channel_flags.h"
#include "kernels/curve_kernels.h"
#include "matching/curve.h"

void ApplyCurveToRowAvx2(const std::uint8_t* src, std::uint8_t* dst, std::size_t width, const Curve& curve);

// The AVX2 pixel kernel for a set of flags, with the flags fixed in it.
PixelRowKernel Avx2PixelRowKernel(ChannelFlags flags);
