#include "filters/deep_planes_avx2.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/avx2.h"

namespace {

constexpr int kBlock = 16;  // pairs per step: one vector of each plane

// A float's bits shifted right by this are its octave and its step in the
// octave: the table's index plus kFirstStep.
constexpr int kStepShift = 23 - 9;
static_assert(SaturationRadiusScale::kStepsPerOctave == 1 << 9);
constexpr int kFirstStep =
    (127 + SaturationRadiusScale::kLowestOctave) * SaturationRadiusScale::kStepsPerOctave;

struct Depth {
    __m256i top;        // 16-bit lanes
    __m256i neutral;    // 16-bit lanes
    __m256i neutral32;  // 32-bit lanes
};

HUEMIMIC_AVX2 inline Depth DepthOf(int bits) {
    return {_mm256_set1_epi16(static_cast<short>((1 << bits) - 1)),
            _mm256_set1_epi16(static_cast<short>(1 << (bits - 1))), _mm256_set1_epi32(1 << (bits - 1))};
}

// Sixteen pairs as offsets from the neutral point (clamped to the depth's top
// first), each pair's U and V side by side in a 32-bit lane: pairs 0-3 and
// 8-11 in `low`, 4-7 and 12-15 in `high`, the order that the 32-bit pack
// undoes. 16-bit offsets hold every depth's, -2^15 included.
struct Offsets {
    __m256i low, high;
};

HUEMIMIC_AVX2 inline Offsets LoadOffsets(const std::uint16_t* u, const std::uint16_t* v, const Depth& depth) {
    const __m256i a = _mm256_sub_epi16(
        _mm256_min_epu16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(u)), depth.top), depth.neutral);
    const __m256i b = _mm256_sub_epi16(
        _mm256_min_epu16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v)), depth.top), depth.neutral);
    return {_mm256_unpacklo_epi16(a, b), _mm256_unpackhi_epi16(a, b)};
}

// The U offset, the V offset and u^2 + v^2 of each lane of pairs. The square
// 2^31 of the corner (-2^15, -2^15) wraps to -2^31, and only that one.
HUEMIMIC_AVX2 inline __m256i FirstOffset(__m256i pairs) {
    return _mm256_madd_epi16(pairs, _mm256_set1_epi32(1));
}
HUEMIMIC_AVX2 inline __m256i SecondOffset(__m256i pairs) {
    return _mm256_madd_epi16(pairs, _mm256_set1_epi32(1 << 16));
}
HUEMIMIC_AVX2 inline __m256i WrappedSquare(__m256i pairs) { return _mm256_madd_epi16(pairs, pairs); }

HUEMIMIC_AVX2 inline void StoreSamples(std::uint16_t* u, std::uint16_t* v, __m256i u_low, __m256i u_high,
                                       __m256i v_low, __m256i v_high) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(u), _mm256_packus_epi32(u_low, u_high));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v), _mm256_packus_epi32(v_low, v_high));
}

// Halves away from zero: truncating x + copysign(0.5, x) is exact for any
// offset a sample can have but the largest number below 0.5 (it gives 1), a
// hair from the boundary. The clamp comes first so that the conversion
// never overflows; then back to samples. NaN (a scale without a value) is 0.
HUEMIMIC_AVX2 inline __m128i RoundToSamples(__m256d offset, __m256d lowest, __m256d highest,
                                            const Depth& depth) {
    const __m256d number = _mm256_and_pd(offset, _mm256_cmp_pd(offset, offset, _CMP_ORD_Q));
    const __m256d clamped = _mm256_min_pd(_mm256_max_pd(number, lowest), highest);
    const __m256d half = _mm256_or_pd(_mm256_and_pd(clamped, _mm256_set1_pd(-0.0)), _mm256_set1_pd(0.5));
    return _mm_add_epi32(_mm256_cvttpd_epi32(_mm256_add_pd(clamped, half)),
                         _mm256_castsi256_si128(depth.neutral32));
}

struct GammaTable {
    const float* steps;
    __m256 unit;  // a square of offsets of the depth in 8-bit units
};

// Two steps' knot and slope, by (float bits >> kStepShift) of their squares.
// `steps` is the table's address less 8 * kFirstStep, as an integer (no
// pointer may point there).
HUEMIMIC_AVX2 inline __m128i TwoSteps(std::uintptr_t steps, std::uint32_t i, std::uint32_t j) {
    long long first, second;
    std::memcpy(&first, reinterpret_cast<const void*>(steps + 8 * std::uintptr_t{i}), sizeof first);
    std::memcpy(&second, reinterpret_cast<const void*>(steps + 8 * std::uintptr_t{j}), sizeof second);
    return _mm_insert_epi64(_mm_cvtsi64_si128(first), second, 1);
}

// The scale of eight lanes of pairs; `unordered` gathers the lanes whose
// step holds no finite value.
HUEMIMIC_AVX2 inline __m256 GammaScale(__m256i pairs, const GammaTable& table, __m256& unordered) {
    const __m256 wrapped = _mm256_cvtepi32_ps(WrappedSquare(pairs));
    const __m256 square = _mm256_mul_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), wrapped), table.unit);
    const __m256i square_bits = _mm256_castps_si256(square);
    // Every square of 8 to 16 bits but 0 lies in the table's octaves; 0 takes
    // step 0, whose scale meets offsets of 0.
    const __m256i index =
        _mm256_max_epi32(_mm256_srli_epi32(square_bits, kStepShift), _mm256_set1_epi32(kFirstStep));
    alignas(32) std::uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
    const std::uintptr_t steps =
        reinterpret_cast<std::uintptr_t>(table.steps) - 8 * std::uintptr_t{kFirstStep};
    const __m256 first =
        _mm256_castsi256_ps(_mm256_set_m128i(TwoSteps(steps, at[4], at[5]), TwoSteps(steps, at[0], at[1])));
    const __m256 second =
        _mm256_castsi256_ps(_mm256_set_m128i(TwoSteps(steps, at[6], at[7]), TwoSteps(steps, at[2], at[3])));
    const __m256 knot = _mm256_shuffle_ps(first, second, 0x88);
    const __m256 slope = _mm256_shuffle_ps(first, second, 0xDD);
    unordered = _mm256_or_ps(unordered, _mm256_cmp_ps(slope, slope, _CMP_UNORD_Q));
    const __m256 start =
        _mm256_castsi256_ps(_mm256_and_si256(square_bits, _mm256_set1_epi32(-1 << kStepShift)));
    // Between the ends of its step: within 2^15, so that no scaled offset
    // overflows the conversion to integers.
    return _mm256_add_ps(knot, _mm256_mul_ps(_mm256_sub_ps(square, start), slope));
}

// The same in single precision without the clamp: the pack and the top
// clamp bring the samples into the depth's range.
HUEMIMIC_AVX2 inline __m256i RoundUnclamped(__m256 offset, const Depth& depth) {
    const __m256 half = _mm256_or_ps(_mm256_and_ps(offset, _mm256_set1_ps(-0.0f)), _mm256_set1_ps(0.5f));
    const __m256i whole = _mm256_cvttps_epi32(_mm256_add_ps(offset, half));
    return _mm256_add_epi32(whole, depth.neutral32);
}

HUEMIMIC_AVX2 inline __m256 ScaledOffset(__m256i offsets, __m256 scale) {
    return _mm256_mul_ps(_mm256_cvtepi32_ps(offsets), scale);
}

// Sixteen pairs, or false (nothing written) when a step has no finite value.
template <bool kCheckSteps>
HUEMIMIC_AVX2 __attribute__((always_inline)) inline bool GammaBlock(std::uint16_t* u, std::uint16_t* v,
                                                                    const Depth& depth,
                                                                    const GammaTable& table) {
    const Offsets pairs = LoadOffsets(u, v, depth);
    __m256 unordered = _mm256_setzero_ps();
    const __m256 low_scale = GammaScale(pairs.low, table, unordered);
    const __m256 high_scale = GammaScale(pairs.high, table, unordered);
    if (kCheckSteps && _mm256_movemask_ps(unordered) != 0) return false;
    const __m256i u_low = RoundUnclamped(ScaledOffset(FirstOffset(pairs.low), low_scale), depth);
    const __m256i u_high = RoundUnclamped(ScaledOffset(FirstOffset(pairs.high), high_scale), depth);
    const __m256i v_low = RoundUnclamped(ScaledOffset(SecondOffset(pairs.low), low_scale), depth);
    const __m256i v_high = RoundUnclamped(ScaledOffset(SecondOffset(pairs.high), high_scale), depth);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(u),
                        _mm256_min_epu16(_mm256_packus_epi32(u_low, u_high), depth.top));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v),
                        _mm256_min_epu16(_mm256_packus_epi32(v_low, v_high), depth.top));
    return true;
}

struct MatchedTable {
    const int* below;
    const double* points;
    __m256d unit;
    __m128i square_shift;  // an integer square >> this is its whole part in 8-bit units
    __m256d lowest, highest;
};

// Four pairs: their offsets and squares (as from the 32-bit lanes above) and
// the grid points below them, whose records are read whole and transposed.
HUEMIMIC_AVX2 inline __m128i MatchedQuad(__m128i offsets, __m128i wrapped_square, const int* grid,
                                         const MatchedTable& table, const Depth& depth, __m256d& scale) {
    const __m256d square =
        _mm256_mul_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_cvtepi32_pd(wrapped_square)), table.unit);
    const __m256d radius = _mm256_sqrt_pd(square);
    const __m256d p0 = _mm256_loadu_pd(table.points + 4 * grid[0]);
    const __m256d p1 = _mm256_loadu_pd(table.points + 4 * grid[1]);
    const __m256d p2 = _mm256_loadu_pd(table.points + 4 * grid[2]);
    const __m256d p3 = _mm256_loadu_pd(table.points + 4 * grid[3]);
    const __m256d low01 = _mm256_unpacklo_pd(p0, p1),
                  high01 = _mm256_unpackhi_pd(p0, p1);  // r r | l l, s s | 0 0
    const __m256d low23 = _mm256_unpacklo_pd(p2, p3), high23 = _mm256_unpackhi_pd(p2, p3);
    const __m256d grid_radius = _mm256_permute2f128_pd(low01, low23, 0x20);
    const __m256d grid_scale = _mm256_permute2f128_pd(high01, high23, 0x20);
    const __m256d slope = _mm256_permute2f128_pd(low01, low23, 0x31);
    // On a grid radius the difference is 0 and the scale the grid's own.
    scale = _mm256_add_pd(grid_scale, _mm256_mul_pd(_mm256_sub_pd(radius, grid_radius), slope));
    return RoundToSamples(_mm256_mul_pd(_mm256_cvtepi32_pd(offsets), scale), table.lowest, table.highest,
                          depth);
}

// Eight lanes of pairs: the new U samples in `first`, V in `second`.
HUEMIMIC_AVX2 inline void MatchedLanes(__m256i pairs, const MatchedTable& table, const Depth& depth,
                                       __m256i& first, __m256i& second) {
    const __m256i wrapped = WrappedSquare(pairs);
    // A logical shift: the corner's 2^31 stays positive.
    alignas(32) int whole[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(whole), _mm256_srl_epi32(wrapped, table.square_shift));
    int grid[8];
    for (int i = 0; i < 8; ++i) grid[i] = table.below[whole[i]];
    const __m256i u = FirstOffset(pairs), v = SecondOffset(pairs);
    __m256d low_scale, high_scale;
    const __m128i u_low = MatchedQuad(_mm256_castsi256_si128(u), _mm256_castsi256_si128(wrapped), grid, table,
                                      depth, low_scale);
    const __m128i u_high = MatchedQuad(_mm256_extracti128_si256(u, 1), _mm256_extracti128_si256(wrapped, 1),
                                       grid + 4, table, depth, high_scale);
    const __m128i v_low =
        RoundToSamples(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(v)), low_scale), table.lowest,
                       table.highest, depth);
    const __m128i v_high =
        RoundToSamples(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)), high_scale),
                       table.lowest, table.highest, depth);
    first = _mm256_set_m128i(u_high, u_low);
    second = _mm256_set_m128i(v_high, v_low);
}

HUEMIMIC_AVX2 __attribute__((always_inline)) inline void MatchedBlock(std::uint16_t* u, std::uint16_t* v,
                                                                      const Depth& depth,
                                                                      const MatchedTable& table) {
    const Offsets pairs = LoadOffsets(u, v, depth);
    __m256i u_low, v_low, u_high, v_high;
    MatchedLanes(pairs.low, table, depth, u_low, v_low);
    MatchedLanes(pairs.high, table, depth, u_high, v_high);
    StoreSamples(u, v, u_low, u_high, v_low, v_high);
}

// The last pairs of a row, through copies: vector loads past the row could
// touch the pitch gap. The unused pairs are neutral.
struct TailCopy {
    alignas(32) std::uint16_t u[kBlock];
    alignas(32) std::uint16_t v[kBlock];
    std::uint16_t* row_u;
    std::uint16_t* row_v;
    int count;

    TailCopy(std::uint16_t* first, std::uint16_t* second, int pairs, int bits)
        : row_u(first), row_v(second), count(pairs) {
        for (int i = 0; i < kBlock; ++i) u[i] = v[i] = static_cast<std::uint16_t>(1 << (bits - 1));
        std::memcpy(u, row_u, sizeof(std::uint16_t) * static_cast<std::size_t>(count));
        std::memcpy(v, row_v, sizeof(std::uint16_t) * static_cast<std::size_t>(count));
    }
    void Return() const {
        std::memcpy(row_u, u, sizeof(std::uint16_t) * static_cast<std::size_t>(count));
        std::memcpy(row_v, v, sizeof(std::uint16_t) * static_cast<std::size_t>(count));
    }
};

template <bool kCheckSteps>
HUEMIMIC_AVX2 void ScaleGammaRow(std::uint16_t* u, std::uint16_t* v, int width, int bits,
                                 const SaturationRadiusScale& scale) {
    const Depth depth = DepthOf(bits);
    const GammaTable table{scale.Steps(), _mm256_set1_ps(std::ldexp(1.0f, -2 * (bits - 8)))};
    int x = 0;
    for (; x + kBlock <= width; x += kBlock) {
        if (!GammaBlock<kCheckSteps>(u + x, v + x, depth, table))
            ScaleChromaRow(u + x, v + x, kBlock, bits, scale);
    }
    if (x < width) {
        TailCopy tail(u + x, v + x, width - x, bits);
        if (GammaBlock<kCheckSteps>(tail.u, tail.v, depth, table)) {
            tail.Return();
        } else {
            ScaleChromaRow(u + x, v + x, width - x, bits, scale);
        }
    }
}

}  // namespace

void ScaleChromaRowAvx2(std::uint16_t* u, std::uint16_t* v, int width, int bits,
                        const SaturationRadiusScale& scale) {
    // Without a step to compute exactly, the vector steps need no check.
    if (scale.AllStepsFinite()) {
        ScaleGammaRow<false>(u, v, width, bits, scale);
    } else {
        ScaleGammaRow<true>(u, v, width, bits, scale);
    }
}

HUEMIMIC_AVX2 void MatchChromaRowAvx2(std::uint16_t* u, std::uint16_t* v, int width, int bits,
                                      const MatchedRadiusScale& scale) {
    const Depth depth = DepthOf(bits);
    const MatchedTable table{scale.Below(),
                             scale.Points(),
                             _mm256_set1_pd(std::ldexp(1.0, -2 * (bits - 8))),
                             _mm_cvtsi32_si128(2 * (bits - 8)),
                             _mm256_set1_pd(-static_cast<double>(1 << (bits - 1))),
                             _mm256_set1_pd(static_cast<double>((1 << (bits - 1)) - 1))};
    int x = 0;
    for (; x + kBlock <= width; x += kBlock) MatchedBlock(u + x, v + x, depth, table);
    if (x < width) {
        TailCopy tail(u + x, v + x, width - x, bits);
        MatchedBlock(tail.u, tail.v, depth, table);
        tail.Return();
    }
}

#else

void ScaleChromaRowAvx2(std::uint16_t* u, std::uint16_t* v, int width, int bits,
                        const SaturationRadiusScale& scale) {
    ScaleChromaRow(u, v, width, bits, scale);
}

void MatchChromaRowAvx2(std::uint16_t* u, std::uint16_t* v, int width, int bits,
                        const MatchedRadiusScale& scale) {
    ScaleChromaRow(u, v, width, bits, scale);
}

#endif
