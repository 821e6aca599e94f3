// Every row kernel of the filters, as one table of plain function pointers
// filled once per kernel level: the plain kernels first, then the AVX2 file
// overrides those it has. Filters, plane loops and deep paths take a level,
// keep the table it gives, and call through it; nothing chooses per row.
#pragma once

#include <array>

#include "core/kernel_level.h"
#include "kernels/curve_kernels.h"
#include "kernels/deep_kernels.h"
#include "kernels/polar_kernels.h"

struct KernelTable {
    CurveRowKernel curve_row;
    // By PixelKernelIndex of the channel flags.
    std::array<PixelRowKernel, kPixelKernelCount> pixel_row;
    ChromaRowKernel chroma_row;
    DeepCurveRowKernel deep_curve_row;
    MatchedChromaRowKernel matched_chroma_row;
    GammaChromaRowKernel gamma_chroma_row;

    PixelRowKernel PixelRow(ChannelFlags flags) const { return pixel_row[PixelKernelIndex(flags)]; }
};

// The kernels of a level; kPlain gives the plain ones.
KernelTable InitKernels(KernelLevel level);

// Overrides the entries that have an AVX2 kernel (kernel_table_avx2.cpp, on
// x86-64 only).
void InitKernelsAvx2(KernelTable& table);
