/*
 * Replaces entries of a table that InitKernels has already filled; the pixel kernels keep the same
 * index-to-flags mapping, so PixelRow finds the matching variant at either level.
 */
#include "kernels/curve_kernels_avx2.h"
#include "kernels/deep_kernels_avx2.h"
#include "kernels/kernel_table.h"
#include "kernels/polar_kernels_avx2.h"

void InitKernelsAvx2(KernelTable& table) {
    table.curve_row = ApplyCurveToRowAvx2;
    for (unsigned i = 0; i < kPixelKernelCount; ++i)
        table.pixel_row[i] = Avx2PixelRowKernel(FlagsOfPixelKernel(i));
    table.chroma_row = ApplyChromaMapToRowsAvx2;
    table.deep_curve_row = ApplyDeepCurveToRowAvx2;
    table.matched_chroma_row = MatchChromaRowAvx2;
    table.gamma_chroma_row = ScaleChromaRowAvx2;
}
