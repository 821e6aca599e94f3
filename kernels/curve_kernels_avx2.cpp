#include "kernels/curve_kernels_avx2.h"

#include <immintrin.h>

#include <cstring>

#include "core/avx2.h"

namespace {

// A 256-entry lookup from sixteen 16-entry shuffles. vpshufb reads the low
// nibble of each index and gives zero where bit 7 is set. Within a half of
// the table (values 0-127, or 128-255 after flipping bit 7), an index of
// v + 0x70 - 16i (saturated) keeps v's low nibble and has bit 7 clear exactly
// when v's slice is i or lower; so slice i answers for every slice up to i.
// Storing each slice XORed with the next one makes the answers of slices
// h..7 cancel down to slice h's entry. Values of the other half always have
// bit 7 set and get zero.
struct ShuffleTables {
    __m256i slice[16];
};

HUEMIMIC_AVX2 void PrepareTables(const Curve& curve, ShuffleTables& tables) {
    for (int i = 0; i < 16; ++i) {
        const __m128i entries = _mm_loadu_si128(reinterpret_cast<const __m128i*>(curve.data() + 16 * i));
        tables.slice[i] = _mm256_broadcastsi128_si256(entries);
    }
    for (int half = 0; half < 16; half += 8) {
        for (int i = half; i < half + 7; ++i) {
            tables.slice[i] = _mm256_xor_si256(tables.slice[i], tables.slice[i + 1]);
        }
    }
}

// Maps `Count` vectors at once, so that each slice is loaded once for all of
// them and their shuffle chains overlap.
template <int Count>
HUEMIMIC_AVX2 inline void LookUp(__m256i (&values)[Count], const ShuffleTables& tables) {
    const __m256i bias = _mm256_set1_epi8(0x70);
    const __m256i sign = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i step = _mm256_set1_epi8(16);
    __m256i lower_index[Count];
    __m256i upper_index[Count];
    __m256i lower[Count];
    __m256i upper[Count];
    for (int k = 0; k < Count; ++k) {
        lower_index[k] = _mm256_adds_epu8(values[k], bias);
        upper_index[k] = _mm256_adds_epu8(_mm256_xor_si256(values[k], sign), bias);
        lower[k] = _mm256_setzero_si256();
        upper[k] = _mm256_setzero_si256();
    }
    for (int i = 0; i < 8; ++i) {
        const __m256i lower_slice = tables.slice[i];
        const __m256i upper_slice = tables.slice[8 + i];
        for (int k = 0; k < Count; ++k) {
            lower[k] = _mm256_xor_si256(lower[k], _mm256_shuffle_epi8(lower_slice, lower_index[k]));
            upper[k] = _mm256_xor_si256(upper[k], _mm256_shuffle_epi8(upper_slice, upper_index[k]));
            // Indices of the other half start at 0xf0 or above and stay at
            // 0x80 or above through the eight steps; the others never
            // saturated, so plain subtraction is exact.
            lower_index[k] = _mm256_sub_epi8(lower_index[k], step);
            upper_index[k] = _mm256_sub_epi8(upper_index[k], step);
            // An empty asm that claims to change the chains: without it g++
            // regroups them into trees whose partial results spill to the
            // stack, about a fifth slower; clang's code is the same either way.
            __asm__("" : "+x"(lower_index[k]), "+x"(upper_index[k]), "+x"(lower[k]), "+x"(upper[k]));
        }
    }
    for (int k = 0; k < Count; ++k) values[k] = _mm256_xor_si256(lower[k], upper[k]);
}

constexpr std::size_t kVectorBytes = 32;
constexpr int kRowVectors = 2;
constexpr std::size_t kRowBlock = kVectorBytes * kRowVectors;

HUEMIMIC_AVX2 inline void MapRowBlock(const std::uint8_t* src, std::uint8_t* dst,
                                      const ShuffleTables& tables) {
    __m256i values[kRowVectors];
    for (int k = 0; k < kRowVectors; ++k) {
        values[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k * kVectorBytes));
    }
    LookUp(values, tables);
    for (int k = 0; k < kRowVectors; ++k) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k * kVectorBytes), values[k]);
    }
}

// 32 RGB32 pixels in four vectors. A byte shuffle gathers each lane's four
// pixels by channel, a 4x4 transpose of 32-bit words then puts each channel
// in a vector of its own; both steps are their own inverses.
constexpr std::size_t kPixelBlock = 4 * kVectorBytes;

HUEMIMIC_AVX2 inline void Transpose(__m256i& a, __m256i& b, __m256i& c, __m256i& d) {
    const __m256i ab_low = _mm256_unpacklo_epi32(a, b);
    const __m256i ab_high = _mm256_unpackhi_epi32(a, b);
    const __m256i cd_low = _mm256_unpacklo_epi32(c, d);
    const __m256i cd_high = _mm256_unpackhi_epi32(c, d);
    a = _mm256_unpacklo_epi64(ab_low, cd_low);
    b = _mm256_unpackhi_epi64(ab_low, cd_low);
    c = _mm256_unpacklo_epi64(ab_high, cd_high);
    d = _mm256_unpackhi_epi64(ab_high, cd_high);
}

template <bool First, bool Second, bool Third>
HUEMIMIC_AVX2 void MapPixelBlock(const std::uint8_t* src, std::uint8_t* dst,
                                 const ShuffleTables (&tables)[3]) {
    const __m256i by_channel = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,  //
                                                0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    __m256i v[4];
    for (int k = 0; k < 4; ++k) {
        v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k * kVectorBytes));
        v[k] = _mm256_shuffle_epi8(v[k], by_channel);
    }
    Transpose(v[0], v[1], v[2], v[3]);
    // v[0..2] now hold channels 0, 1 and 2 of the 32 pixels; v[3] is alpha.
    if constexpr (First) {
        __m256i one[1] = {v[0]};
        LookUp(one, tables[0]);
        v[0] = one[0];
    }
    if constexpr (Second) {
        __m256i one[1] = {v[1]};
        LookUp(one, tables[1]);
        v[1] = one[0];
    }
    if constexpr (Third) {
        __m256i one[1] = {v[2]};
        LookUp(one, tables[2]);
        v[2] = one[0];
    }
    Transpose(v[0], v[1], v[2], v[3]);
    for (int k = 0; k < 4; ++k) {
        v[k] = _mm256_shuffle_epi8(v[k], by_channel);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k * kVectorBytes), v[k]);
    }
}

template <bool First, bool Second, bool Third>
HUEMIMIC_AVX2 void ApplyCurvesToPixelsAvx2(const std::uint8_t* src, std::uint8_t* dst, std::size_t row_size,
                                           const ChannelCurveSet& curves) {
    if constexpr (!First && !Second && !Third) {
        if (src != dst) std::memcpy(dst, src, row_size);
        return;
    }
    ShuffleTables tables[3];
    if constexpr (First) PrepareTables(curves[0], tables[0]);
    if constexpr (Second) PrepareTables(curves[1], tables[1]);
    if constexpr (Third) PrepareTables(curves[2], tables[2]);
    std::size_t x = 0;
    for (; x + kPixelBlock <= row_size; x += kPixelBlock) {
        MapPixelBlock<First, Second, Third>(src + x, dst + x, tables);
    }
    // The tail goes through a copy: vector loads past the row could touch
    // the pitch gap. It starts on a pixel, so byte positions keep their channel.
    if (x < row_size) {
        alignas(32) std::uint8_t tail[kPixelBlock] = {};
        std::memcpy(tail, src + x, row_size - x);
        MapPixelBlock<First, Second, Third>(tail, tail, tables);
        std::memcpy(dst + x, tail, row_size - x);
    }
}

}  // namespace

HUEMIMIC_AVX2 void ApplyCurveToRowAvx2(const std::uint8_t* src, std::uint8_t* dst, std::size_t width,
                                       const Curve& curve) {
    ShuffleTables tables;
    PrepareTables(curve, tables);
    std::size_t x = 0;
    for (; x + kRowBlock <= width; x += kRowBlock) MapRowBlock(src + x, dst + x, tables);
    if (x < width) {
        alignas(32) std::uint8_t tail[kRowBlock] = {};
        std::memcpy(tail, src + x, width - x);
        MapRowBlock(tail, tail, tables);
        std::memcpy(dst + x, tail, width - x);
    }
}

PixelRowKernel Avx2PixelRowKernel(ChannelFlags flags) {
    static constexpr PixelRowKernel kKernels[kPixelKernelCount] = {
        ApplyCurvesToPixelsAvx2<false, false, false>, ApplyCurvesToPixelsAvx2<true, false, false>,
        ApplyCurvesToPixelsAvx2<false, true, false>,  ApplyCurvesToPixelsAvx2<true, true, false>,
        ApplyCurvesToPixelsAvx2<false, false, true>,  ApplyCurvesToPixelsAvx2<true, false, true>,
        ApplyCurvesToPixelsAvx2<false, true, true>,   ApplyCurvesToPixelsAvx2<true, true, true>,
    };
    return kKernels[PixelKernelIndex(flags)];
}
