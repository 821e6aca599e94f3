#include "filters/deep_planes_avx2.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cmath>

#include "core/avx2.h"

namespace {

constexpr int kMantissaShift = 23 - 9;  // 2^9 steps per octave
constexpr int kOctaveBias = 127 + SaturationRadiusScale::kLowestOctave;

// Offsets of eight samples: clamped to the depth's top, less the neutral point.
HUEMIMIC_AVX2 inline __m256 Offsets(const std::uint16_t* samples, __m256i top, __m256i neutral) {
    const __m256i wide = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples)));
    return _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_min_epi32(wide, top), neutral));
}

// Halves away from zero within [lowest, highest], then back to samples.
HUEMIMIC_AVX2 inline void Store(std::uint16_t* samples, __m256 offset, __m256 lowest, __m256 highest,
                                __m256i neutral) {
    const __m256 clamped = _mm256_min_ps(_mm256_max_ps(offset, lowest), highest);
    const __m256 whole = _mm256_round_ps(clamped, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256 rest = _mm256_sub_ps(clamped, whole);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 up = _mm256_and_ps(_mm256_cmp_ps(rest, _mm256_set1_ps(0.5f), _CMP_GE_OQ), one);
    const __m256 down = _mm256_and_ps(_mm256_cmp_ps(rest, _mm256_set1_ps(-0.5f), _CMP_LE_OQ), one);
    const __m256i result =
        _mm256_add_epi32(_mm256_cvttps_epi32(_mm256_sub_ps(_mm256_add_ps(whole, up), down)), neutral);
    // 32-bit lanes 0-3 and 4-7 to 16-bit samples in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(result, result), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(samples), _mm256_castsi256_si128(packed));
}

}  // namespace

HUEMIMIC_AVX2 void ScaleChromaRowAvx2(std::uint16_t* u, std::uint16_t* v, int width, int bits,
                                      const SaturationRadiusScale& scale) {
    const __m256i top = _mm256_set1_epi32((1 << bits) - 1);
    const __m256i neutral = _mm256_set1_epi32(1 << (bits - 1));
    const __m256 lowest = _mm256_set1_ps(-static_cast<float>(1 << (bits - 1)));
    const __m256 highest = _mm256_set1_ps(static_cast<float>((1 << (bits - 1)) - 1));
    const __m256 unit = _mm256_set1_ps(std::ldexp(1.0f, -2 * (bits - 8)));
    const __m256i last_octave = _mm256_set1_epi32(SaturationRadiusScale::kOctaves - 1);
    const __m256i step_mask = _mm256_set1_epi32(SaturationRadiusScale::kStepsPerOctave - 1);
    const __m256i start_mask = _mm256_set1_epi32(~((1 << kMantissaShift) - 1));
    const float* knots = scale.Knots();
    const float* slopes = scale.Slopes();
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256 a = Offsets(u + x, top, neutral);
        const __m256 b = Offsets(v + x, top, neutral);
        const __m256 square = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(a, a), _mm256_mul_ps(b, b)), unit);
        const __m256i square_bits = _mm256_castps_si256(square);
        // The centre (a square of 0) takes step 0, whose scale meets offsets of 0.
        __m256i octave = _mm256_sub_epi32(_mm256_srli_epi32(square_bits, 23), _mm256_set1_epi32(kOctaveBias));
        octave = _mm256_min_epi32(_mm256_max_epi32(octave, _mm256_setzero_si256()), last_octave);
        const __m256i index =
            _mm256_or_si256(_mm256_slli_epi32(octave, 9),
                            _mm256_and_si256(_mm256_srli_epi32(square_bits, kMantissaShift), step_mask));
        const __m256 slope = _mm256_i32gather_ps(slopes, index, 4);
        if (_mm256_movemask_ps(_mm256_cmp_ps(slope, slope, _CMP_UNORD_Q)) != 0) {
            ScaleChromaRow(u + x, v + x, 8, bits, scale);
            continue;
        }
        const __m256 knot = _mm256_i32gather_ps(knots, index, 4);
        const __m256 start = _mm256_castsi256_ps(_mm256_and_si256(square_bits, start_mask));
        const __m256 k = _mm256_add_ps(knot, _mm256_mul_ps(_mm256_sub_ps(square, start), slope));
        Store(u + x, _mm256_mul_ps(a, k), lowest, highest, neutral);
        Store(v + x, _mm256_mul_ps(b, k), lowest, highest, neutral);
    }
    if (x < width) ScaleChromaRow(u + x, v + x, width - x, bits, scale);
}

#else

void ScaleChromaRowAvx2(std::uint16_t* u, std::uint16_t* v, int width, int bits,
                        const SaturationRadiusScale& scale) {
    ScaleChromaRow(u, v, width, bits, scale);
}

#endif
