// AVX2 versions of the channel curve kernels. They give exactly the bytes of
// the plain kernels in curve_kernels.h and, like them, touch no byte past the
// row. Call them only where CpuHasAvx2() is true.
#pragma once

#if defined(__x86_64__)

#include <cstddef>
#include <cstdint>

#include "kernels/channel_flags.h"
#include "kernels/curve_kernels.h"
#include "matching/curve.h"

void ApplyCurveToRowAvx2(std::uint8_t* row, std::size_t width, const Curve& curve);

// The AVX2 pixel kernel for a set of flags, with the flags fixed in it.
PixelRowKernel SelectPixelRowKernelAvx2(ChannelFlags flags);

#endif
