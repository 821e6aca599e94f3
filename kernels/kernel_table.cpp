/*
 * Fills the table with plain kernels first, so an entry the AVX2 step leaves alone still points at
 * a working function.
 */
#include "kernels/kernel_table.h"

#include "core/avx2.h"

KernelTable InitKernels(KernelLevel level) {
    KernelTable table{};
    table.curve_row = ApplyCurveToRow;
    for (unsigned i = 0; i < kPixelKernelCount; ++i)
        table.pixel_row[i] = PlainPixelRowKernel(FlagsOfPixelKernel(i));
    table.chroma_row = ApplyChromaMapToRows;
    table.deep_curve_row = ApplyDeepCurveToRow;
    // The type of each entry selects its ScaleChromaRow overload.
    table.matched_chroma_row = ScaleChromaRow;
    table.gamma_chroma_row = ScaleChromaRow;
    if constexpr (HUEMIMIC_X86_64) {
        if (level == KernelLevel::kAvx2) InitKernelsAvx2(table);
    }
    return table;
}
