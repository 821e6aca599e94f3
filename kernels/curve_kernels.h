// Row kernels of the channel curve filters: they map the bytes of one row
// through lookup tables from a source row to a destination row (the same row
// when mapping in place) and know nothing of frames, planes or pitch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/channel_flags.h"
#include "matching/curve.h"

// dst[x] = curve[src[x]] for the `width` bytes of the row; src may be dst.
// This is the plain, portable kernel and the reference for the fast ones.
void ApplyCurveToRow(const std::uint8_t* src, std::uint8_t* dst, std::size_t width, const Curve& curve);

using CurveRowKernel = void (*)(const std::uint8_t* src, std::uint8_t* dst, std::size_t width,
                                const Curve& curve);

// Maps `row_size` bytes of 4-byte pixels: byte k of every pixel (k = 0, 1, 2)
// through curves[k] where the kernel's flag k is set; the other bytes are
// copied (in place, when src is dst, they are never touched), and no byte
// past row_size is.
using PixelRowKernel = void (*)(const std::uint8_t* src, std::uint8_t* dst, std::size_t row_size,
                                const ChannelCurveSet& curves);

// The index of a set of flags in a table of pixel kernels.
constexpr unsigned PixelKernelIndex(ChannelFlags flags) {
    return (flags.first ? 1u : 0u) | (flags.second ? 2u : 0u) | (flags.third ? 4u : 0u);
}
constexpr unsigned kPixelKernelCount = 8;
constexpr ChannelFlags FlagsOfPixelKernel(unsigned index) {
    return {(index & 1u) != 0, (index & 2u) != 0, (index & 4u) != 0};
}

// The plain pixel kernel for a set of flags; the flags are fixed in it, so
// the per-pixel loop tests none. Every set has one.
PixelRowKernel PlainPixelRowKernel(ChannelFlags flags);
