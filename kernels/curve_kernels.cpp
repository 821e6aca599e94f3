/*
 * Maps rows of bytes through lookup tables in plain C++: one curve for a whole row, or up to three
 * curves for the bytes of 4-byte pixels. For pixels, PlainPixelRowKernel picks a function by its
 * flags, which compares src with dst once per row and runs MapPixels in its in-place or its
 * copying form. Flags and form are template arguments, so the loops test neither. No state is kept
 * between calls.
 */
#include "kernels/curve_kernels.h"

#include <cstring>

namespace {

constexpr std::size_t kPixelBytes = 4;
// Pixels per step of the RGB32 loop: all loads of a step come before its
// stores, so the lookups of four pixels can overlap.
constexpr std::size_t kPixelsPerStep = 4;

// In place, only the mapped bytes are written; from another row, every byte.
template <bool First, bool Second, bool Third, bool InPlace>
void MapPixels(const std::uint8_t* src, std::uint8_t* dst, std::size_t row_size,
               const ChannelCurveSet& curves) {
    const std::uint8_t* first = curves[0].data();
    const std::uint8_t* second = curves[1].data();
    const std::uint8_t* third = curves[2].data();
    // A row of 23 bytes has 5 whole pixels: one step of four, one pixel in the single loop, then a
    // tail of 3 bytes.
    const std::size_t pixels = row_size / kPixelBytes;
    std::size_t pixel = 0;
    for (; pixel + kPixelsPerStep <= pixels; pixel += kPixelsPerStep) {
        const std::uint8_t* s = src + pixel * kPixelBytes;
        std::uint8_t* d = dst + pixel * kPixelBytes;
        std::uint8_t in[kPixelsPerStep][kPixelBytes];
        for (std::size_t k = 0; k < kPixelsPerStep; ++k) {
            // In place, bytes that are not mapped stay unset in `in`; the store loop below has
            // matching conditions, so it never reads them.
            if constexpr (First || !InPlace) in[k][0] = s[k * kPixelBytes];
            if constexpr (Second || !InPlace) in[k][1] = s[k * kPixelBytes + 1];
            if constexpr (Third || !InPlace) in[k][2] = s[k * kPixelBytes + 2];
            if constexpr (!InPlace) in[k][3] = s[k * kPixelBytes + 3];
        }
        for (std::size_t k = 0; k < kPixelsPerStep; ++k) {
            if constexpr (First) {
                d[k * kPixelBytes] = first[in[k][0]];
            } else if constexpr (!InPlace) {
                d[k * kPixelBytes] = in[k][0];
            }
            if constexpr (Second) {
                d[k * kPixelBytes + 1] = second[in[k][1]];
            } else if constexpr (!InPlace) {
                d[k * kPixelBytes + 1] = in[k][1];
            }
            if constexpr (Third) {
                d[k * kPixelBytes + 2] = third[in[k][2]];
            } else if constexpr (!InPlace) {
                d[k * kPixelBytes + 2] = in[k][2];
            }
            if constexpr (!InPlace) d[k * kPixelBytes + 3] = in[k][3];
        }
    }
    for (; pixel < pixels; ++pixel) {
        const std::uint8_t* s = src + pixel * kPixelBytes;
        std::uint8_t* d = dst + pixel * kPixelBytes;
        // The whole pixel is copied first, so the bytes without a curve are already right; the
        // mapped ones are then overwritten from s, which the copy left unchanged.
        if constexpr (!InPlace) std::memcpy(d, s, kPixelBytes);
        if constexpr (First) d[0] = first[s[0]];
        if constexpr (Second) d[1] = second[s[1]];
        if constexpr (Third) d[2] = third[s[2]];
    }
    // A row that ends inside a pixel has its colour bytes mapped up to the end.
    const std::uint8_t* s = src + pixels * kPixelBytes;
    std::uint8_t* d = dst + pixels * kPixelBytes;
    const std::size_t tail_bytes = row_size % kPixelBytes;
    if constexpr (!InPlace) std::memcpy(d, s, tail_bytes);
    // The tail has at most 3 bytes, so it never holds a pixel's fourth byte. With 2 bytes, d[0]
    // and d[1] may be mapped and d[2], past the row, is left alone.
    if (First && tail_bytes > 0) d[0] = first[s[0]];
    if (Second && tail_bytes > 1) d[1] = second[s[1]];
    if (Third && tail_bytes > 2) d[2] = third[s[2]];
}

template <bool First, bool Second, bool Third>
void ApplyCurvesToPixels(const std::uint8_t* src, std::uint8_t* dst, std::size_t row_size,
                         const ChannelCurveSet& curves) {
    // Only equal pointers count as in place. Rows that overlap in part would reach the copying
    // form, whose memcpy needs separate ranges.
    if (src == dst) {
        MapPixels<First, Second, Third, true>(src, dst, row_size, curves);
    } else {
        MapPixels<First, Second, Third, false>(src, dst, row_size, curves);
    }
}

}  // namespace

void ApplyCurveToRow(const std::uint8_t* src, std::uint8_t* dst, std::size_t width, const Curve& curve) {
    const std::uint8_t* table = curve.data();
    // Eight loads before eight stores: the compiler must assume a store to the
    // row may change the table, so a plain loop would serialise every lookup.
    constexpr std::size_t kStep = 8;
    std::size_t x = 0;
    // A width of 19 takes two steps of eight and three single bytes. Each result depends on the
    // byte at its own position alone, so src may be dst.
    for (; x + kStep <= width; x += kStep) {
        std::uint8_t in[kStep];
        for (std::size_t k = 0; k < kStep; ++k) in[k] = src[x + k];
        for (std::size_t k = 0; k < kStep; ++k) dst[x + k] = table[in[k]];
    }
    for (; x < width; ++x) dst[x] = table[src[x]];
}

PixelRowKernel PlainPixelRowKernel(ChannelFlags flags) {
    // The order must follow PixelKernelIndex, where first adds 1, second 2 and third 4: first and
    // third together give 5, the entry <true, false, true>.
    static constexpr PixelRowKernel kKernels[kPixelKernelCount] = {
        ApplyCurvesToPixels<false, false, false>, ApplyCurvesToPixels<true, false, false>,
        ApplyCurvesToPixels<false, true, false>,  ApplyCurvesToPixels<true, true, false>,
        ApplyCurvesToPixels<false, false, true>,  ApplyCurvesToPixels<true, false, true>,
        ApplyCurvesToPixels<false, true, true>,   ApplyCurvesToPixels<true, true, true>,
    };
    return kKernels[PixelKernelIndex(flags)];
}
