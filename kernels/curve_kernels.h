// Row kernels of the channel curve filters: they map bytes of one row through
// lookup tables in place and know nothing of frames, planes or pitch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kernel_level.h"
#include "kernels/channel_flags.h"
#include "matching/curve.h"

// Replaces each of the `width` bytes at `row` by its curve entry. This is the
// plain, portable kernel and the reference for the fast ones.
void ApplyCurveToRow(std::uint8_t* row, std::size_t width, const Curve& curve);

using CurveRowKernel = void (*)(std::uint8_t* row, std::size_t width, const Curve& curve);

// The byte lookup of a kernel level; kPlain gives ApplyCurveToRow.
CurveRowKernel SelectCurveRowKernel(KernelLevel level);

// Maps `row_size` bytes of 4-byte pixels: byte k of every pixel (k = 0, 1, 2)
// through curves[k]; byte 3 is never touched, nor any byte past row_size.
using PixelRowKernel = void (*)(std::uint8_t* row, std::size_t row_size, const ChannelCurveSet& curves);

// The plain kernel for a set of flags; the flags are fixed in it, so the
// per-pixel loop tests none. Every set has one (all false gives a kernel that
// writes nothing).
PixelRowKernel SelectPixelRowKernel(ChannelFlags flags);

// The kernel for a set of flags at a kernel level.
PixelRowKernel SelectPixelRowKernel(ChannelFlags flags, KernelLevel level);
