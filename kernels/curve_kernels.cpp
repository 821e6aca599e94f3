#include "kernels/curve_kernels.h"

#include "kernels/curve_kernels_avx2.h"

namespace {

constexpr std::size_t kPixelBytes = 4;
// Pixels per step of the RGB32 loop: all loads of a step come before its
// stores, so the lookups of four pixels can overlap.
constexpr std::size_t kPixelsPerStep = 4;

template <bool First, bool Second, bool Third>
void ApplyCurvesToPixels(std::uint8_t* row, std::size_t row_size, const ChannelCurveSet& curves) {
    const std::uint8_t* first = curves[0].data();
    const std::uint8_t* second = curves[1].data();
    const std::uint8_t* third = curves[2].data();
    const std::size_t pixels = row_size / kPixelBytes;
    std::size_t pixel = 0;
    for (; pixel + kPixelsPerStep <= pixels; pixel += kPixelsPerStep) {
        std::uint8_t* p = row + pixel * kPixelBytes;
        std::uint8_t in[kPixelsPerStep][3];
        for (std::size_t k = 0; k < kPixelsPerStep; ++k) {
            if constexpr (First) in[k][0] = p[k * kPixelBytes];
            if constexpr (Second) in[k][1] = p[k * kPixelBytes + 1];
            if constexpr (Third) in[k][2] = p[k * kPixelBytes + 2];
        }
        for (std::size_t k = 0; k < kPixelsPerStep; ++k) {
            if constexpr (First) p[k * kPixelBytes] = first[in[k][0]];
            if constexpr (Second) p[k * kPixelBytes + 1] = second[in[k][1]];
            if constexpr (Third) p[k * kPixelBytes + 2] = third[in[k][2]];
        }
    }
    for (; pixel < pixels; ++pixel) {
        std::uint8_t* p = row + pixel * kPixelBytes;
        if constexpr (First) p[0] = first[p[0]];
        if constexpr (Second) p[1] = second[p[1]];
        if constexpr (Third) p[2] = third[p[2]];
    }
    // A row that ends inside a pixel has its colour bytes mapped up to the end.
    std::uint8_t* tail = row + pixels * kPixelBytes;
    const std::size_t tail_bytes = row_size % kPixelBytes;
    if (First && tail_bytes > 0) tail[0] = first[tail[0]];
    if (Second && tail_bytes > 1) tail[1] = second[tail[1]];
    if (Third && tail_bytes > 2) tail[2] = third[tail[2]];
}

}  // namespace

void ApplyCurveToRow(std::uint8_t* row, std::size_t width, const Curve& curve) {
    const std::uint8_t* table = curve.data();
    // Eight loads before eight stores: the compiler must assume a store to the
    // row may change the table, so a plain loop would serialise every lookup.
    constexpr std::size_t kStep = 8;
    std::size_t x = 0;
    for (; x + kStep <= width; x += kStep) {
        std::uint8_t in[kStep];
        for (std::size_t k = 0; k < kStep; ++k) in[k] = row[x + k];
        for (std::size_t k = 0; k < kStep; ++k) row[x + k] = table[in[k]];
    }
    for (; x < width; ++x) row[x] = table[row[x]];
}

PixelRowKernel SelectPixelRowKernel(ChannelFlags flags) {
    static constexpr PixelRowKernel kKernels[8] = {
        ApplyCurvesToPixels<false, false, false>, ApplyCurvesToPixels<true, false, false>,
        ApplyCurvesToPixels<false, true, false>,  ApplyCurvesToPixels<true, true, false>,
        ApplyCurvesToPixels<false, false, true>,  ApplyCurvesToPixels<true, false, true>,
        ApplyCurvesToPixels<false, true, true>,   ApplyCurvesToPixels<true, true, true>,
    };
    const unsigned index = (flags.first ? 1u : 0u) | (flags.second ? 2u : 0u) | (flags.third ? 4u : 0u);
    return kKernels[index];
}

CurveRowKernel SelectCurveRowKernel(KernelLevel level) {
#if defined(__x86_64__)
    if (level == KernelLevel::kAvx2) return ApplyCurveToRowAvx2;
#else
    (void)level;
#endif
    return ApplyCurveToRow;
}

PixelRowKernel SelectPixelRowKernel(ChannelFlags flags, KernelLevel level) {
#if defined(__x86_64__)
    if (level == KernelLevel::kAvx2) return SelectPixelRowKernelAvx2(flags);
#else
    (void)level;
#endif
    return SelectPixelRowKernel(flags);
}
