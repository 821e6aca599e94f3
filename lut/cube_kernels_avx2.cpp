/*
 * Interpolates eight pixels at a time through a 3-D cube, with one template serving both sample
 * widths and both interpolations. The overloaded loads turn samples into floats, each axis yields
 * a whole grid point and a fraction, and gathers fetch the surrounding nodes, whose blend is
 * rounded and packed back into samples. Thin wrappers give the template the signatures of the
 * kernel table, and InitCubeKernelsAvx2 puts them there.
 */
#include "lut/cube_kernels_avx2.h"

#include <immintrin.h>

#include "core/avx2.h"

namespace {

constexpr std::size_t kStep = 8;

HUEMIMIC_AVX2 inline __m256 Load8(const std::uint8_t* row) {
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row))));
}
HUEMIMIC_AVX2 inline __m256 Load8(const std::uint16_t* row) {
    return _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row))));
}

// Levels already rounded and held in [0, max level].
HUEMIMIC_AVX2 inline void Store8(std::uint8_t* row, __m256 levels) {
    const __m256i whole = _mm256_cvttps_epi32(levels);
    // The halves go in as two 128-bit operands, which keeps the pixels in order; a 256-bit pack
    // works within each half and would interleave them.
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(whole), _mm256_extracti128_si256(whole, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row), _mm_packus_epi16(words, words));
}
HUEMIMIC_AVX2 inline void Store8(std::uint16_t* row, __m256 levels) {
    const __m256i whole = _mm256_cvttps_epi32(levels);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row),
                     _mm_packus_epi32(_mm256_castsi256_si128(whole), _mm256_extracti128_si256(whole, 1)));
}

// Halves go up, so 2.5 becomes 3, where a conversion in the default rounding mode gives 2. Zero is
// the second operand of the max, so a NaN becomes 0.
HUEMIMIC_AVX2 inline __m256 Rounded(__m256 value, __m256 max_level) {
    const __m256 rounded = _mm256_floor_ps(_mm256_add_ps(value, _mm256_set1_ps(0.5f)));
    return _mm256_min_ps(_mm256_max_ps(rounded, _mm256_setzero_ps()), max_level);
}

// Indexes count floats, not grid points: the strides already hold the factor 3.
HUEMIMIC_AVX2 inline __m256 Gather(const float* nodes, __m256i index) {
    return _mm256_i32gather_ps(nodes, index, 4);
}

HUEMIMIC_AVX2 inline __m256 GatherAt(const float* nodes, __m256i base, __m256i offset) {
    return Gather(nodes, _mm256_add_epi32(base, offset));
}

HUEMIMIC_AVX2 inline __m256 Lerp(__m256 a, __m256 b, __m256 t) {
    return _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), t));
}

// The blend takes its second operand where the mask is set, hence the swapped order. Compare masks
// fill whole lanes, so the bytewise blend does not split an index.
HUEMIMIC_AVX2 inline __m256i Select(__m256 mask, __m256i when_set, __m256i otherwise) {
    return _mm256_blendv_epi8(otherwise, when_set, _mm256_castps_si256(mask));
}

// Each step loads all three planes before it stores one, which is what lets an output row be its
// input row.
template <bool Tetrahedral, typename Sample>
HUEMIMIC_AVX2 void ApplyCube(const Sample* const in[3], Sample* const out[3], std::size_t width,
                             const CubeGrid& grid) {
    const __m256 last = _mm256_set1_ps(static_cast<float>(grid.size - 1));
    const __m256i last_point = _mm256_set1_epi32(grid.size - 1);
    const __m256 max_level = _mm256_set1_ps(grid.max_level);
    // Floats between neighbours on the red, green and blue axes: 3, 99 and 3267 for a cube of size
    // 33.
    const int strides[3] = {3, 3 * grid.size, 3 * grid.size * grid.size};
    const float* nodes = grid.nodes.data();
    std::size_t x = 0;
    for (; x + kStep <= width; x += kStep) {
        // Red, green, blue from the G, B, R planes.
        const __m256 samples[3] = {Load8(in[2] + x), Load8(in[0] + x), Load8(in[1] + x)};
        __m256 d[3];
        __m256i step[3];
        __m256i base = _mm256_setzero_si256();
        for (int k = 0; k < 3; ++k) {
            // The clamp keeps the position in [0, size - 1], so the point taken from it stays
            // inside the table.
            const __m256 s =
                _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(samples[k], _mm256_set1_ps(grid.input_scale[k])),
                                            _mm256_setzero_ps()),
                              last);
            const __m256i p = _mm256_cvttps_epi32(s);
            d[k] = _mm256_sub_ps(s, _mm256_cvtepi32_ps(p));
            const __m256i stride = _mm256_set1_epi32(strides[k]);
            base = _mm256_add_epi32(base, _mm256_mullo_epi32(p, stride));
            // On the last point of an axis the step is 0, so the upper neighbour is the point
            // itself and no gather runs past the table. The fraction is 0 there, so the result is
            // unchanged.
            step[k] = _mm256_andnot_si256(_mm256_cmpeq_epi32(p, last_point), stride);
        }
        __m256 result[3];
        if constexpr (Tetrahedral) {
            const __m256 high = _mm256_max_ps(d[0], _mm256_max_ps(d[1], d[2]));
            const __m256 low = _mm256_min_ps(d[0], _mm256_min_ps(d[1], d[2]));
            // The median without a sort: fractions 0.7, 0.2, 0.5 give max(0.2, min(0.7, 0.5)) =
            // 0.5.
            const __m256 middle =
                _mm256_max_ps(_mm256_min_ps(d[0], d[1]), _mm256_min_ps(_mm256_max_ps(d[0], d[1]), d[2]));
            const __m256 red_high =
                _mm256_and_ps(_mm256_cmp_ps(d[0], d[1], _CMP_GE_OQ), _mm256_cmp_ps(d[0], d[2], _CMP_GE_OQ));
            const __m256 red_low =
                _mm256_and_ps(_mm256_cmp_ps(d[0], d[1], _CMP_LE_OQ), _mm256_cmp_ps(d[0], d[2], _CMP_LE_OQ));
            // The axis with the largest fraction is walked first and the one with the smallest
            // last. Ties may fall either way, since the corner that depends on their order then
            // has weight 0.
            const __m256i first =
                Select(red_high, step[0], Select(_mm256_cmp_ps(d[1], d[2], _CMP_GE_OQ), step[1], step[2]));
            const __m256i third =
                Select(red_low, step[0], Select(_mm256_cmp_ps(d[1], d[2], _CMP_LE_OQ), step[1], step[2]));
            const __m256i all = _mm256_add_epi32(_mm256_add_epi32(step[0], step[1]), step[2]);
            const __m256 one = _mm256_set1_ps(1.0f);
            // The weights add up to 1: red 0.7, green 0.2, blue 0.5 give 0.3, 0.2, 0.3, 0.2 for
            // the base, red, red and blue, and the opposite corner.
            const __m256 w0 = _mm256_sub_ps(one, high), w1 = _mm256_sub_ps(high, middle),
                         w2 = _mm256_sub_ps(middle, low), w3 = low;
            const __m256i i0 = base;
            const __m256i i1 = _mm256_add_epi32(base, first);
            // Taking the smallest axis away from all three leaves the two largest, so the middle
            // axis need not be found.
            const __m256i i2 = _mm256_sub_epi32(_mm256_add_epi32(base, all), third);
            const __m256i i3 = _mm256_add_epi32(base, all);
            for (int k = 0; k < 3; ++k) {
                const float* channel = nodes + k;
                __m256 sum = _mm256_mul_ps(w0, Gather(channel, i0));
                sum = _mm256_add_ps(sum, _mm256_mul_ps(w1, Gather(channel, i1)));
                sum = _mm256_add_ps(sum, _mm256_mul_ps(w2, Gather(channel, i2)));
                result[k] = _mm256_add_ps(sum, _mm256_mul_ps(w3, Gather(channel, i3)));
            }
        } else {
            const __m256i r = step[0], g = step[1], b = step[2];
            const __m256i rg = _mm256_add_epi32(r, g), rb = _mm256_add_epi32(r, b),
                          gb = _mm256_add_epi32(g, b);
            const __m256i rgb = _mm256_add_epi32(rg, b);
            for (int k = 0; k < 3; ++k) {
                const float* channel = nodes + k;
                // Eight corners shrink to four along red, then two along green, then one along
                // blue. In the names the first digit is the green side and the second the blue
                // side.
                const __m256 c00 = Lerp(Gather(channel, base), GatherAt(channel, base, r), d[0]);
                const __m256 c10 = Lerp(GatherAt(channel, base, g), GatherAt(channel, base, rg), d[0]);
                const __m256 c01 = Lerp(GatherAt(channel, base, b), GatherAt(channel, base, rb), d[0]);
                const __m256 c11 = Lerp(GatherAt(channel, base, gb), GatherAt(channel, base, rgb), d[0]);
                result[k] = Lerp(Lerp(c00, c10, d[1]), Lerp(c01, c11, d[1]), d[2]);
            }
        }
        // Results are in red, green, blue order and go back to the G, B, R planes.
        Store8(out[0] + x, Rounded(result[1], max_level));
        Store8(out[1] + x, Rounded(result[2], max_level));
        Store8(out[2] + x, Rounded(result[0], max_level));
    }
    if (x == width) return;
    const Sample* const tail_in[3] = {in[0] + x, in[1] + x, in[2] + x};
    Sample* const tail_out[3] = {out[0] + x, out[1] + x, out[2] + x};
    // The choice must be made at compile time, because the plain kernels of the other sample width
    // do not accept these pointers.
    if constexpr (sizeof(Sample) == 1) {
        (Tetrahedral ? ApplyCubeTetrahedral8 : ApplyCubeTrilinear8)(tail_in, tail_out, width - x, grid);
    } else {
        (Tetrahedral ? ApplyCubeTetrahedral16 : ApplyCubeTrilinear16)(tail_in, tail_out, width - x, grid);
    }
}

}  // namespace

void ApplyCubeTetrahedral8Avx2(const std::uint8_t* const in[3], std::uint8_t* const out[3], std::size_t width,
                               const CubeGrid& grid) {
    ApplyCube<true>(in, out, width, grid);
}
void ApplyCubeTrilinear8Avx2(const std::uint8_t* const in[3], std::uint8_t* const out[3], std::size_t width,
                             const CubeGrid& grid) {
    ApplyCube<false>(in, out, width, grid);
}
void ApplyCubeTetrahedral16Avx2(const std::uint16_t* const in[3], std::uint16_t* const out[3],
                                std::size_t width, const CubeGrid& grid) {
    ApplyCube<true>(in, out, width, grid);
}
void ApplyCubeTrilinear16Avx2(const std::uint16_t* const in[3], std::uint16_t* const out[3],
                              std::size_t width, const CubeGrid& grid) {
    ApplyCube<false>(in, out, width, grid);
}

void InitCubeKernelsAvx2(CubeKernelTable& table) {
    table.tetrahedral8 = ApplyCubeTetrahedral8Avx2;
    table.trilinear8 = ApplyCubeTrilinear8Avx2;
    table.tetrahedral16 = ApplyCubeTetrahedral16Avx2;
    table.trilinear16 = ApplyCubeTrilinear16Avx2;
}
