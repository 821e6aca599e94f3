#include "kernels/deep_kernels_avx2.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/avx2.h"

namespace {

constexpr int kBlock = 16;  // pairs per step: one vector of each plane
// Sixteenths of a square and whole squares number the records alike where
// they meet.
static_assert(MatchedRadiusScale::kFineParts == 16 &&
              MatchedRadiusScale::kFineSquares * 16 ==
                  MatchedRadiusScale::FloatSquareRecord(MatchedRadiusScale::kFineSquares));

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

HUEMIMIC_AVX2 inline Offsets OffsetsOf(__m256i u, __m256i v, const Depth& depth) {
    const __m256i a = _mm256_sub_epi16(_mm256_min_epu16(u, depth.top), depth.neutral);
    const __m256i b = _mm256_sub_epi16(_mm256_min_epu16(v, depth.top), depth.neutral);
    return {_mm256_unpacklo_epi16(a, b), _mm256_unpackhi_epi16(a, b)};
}

HUEMIMIC_AVX2 inline Offsets LoadOffsets(const std::uint16_t* u, const std::uint16_t* v, const Depth& depth) {
    return OffsetsOf(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(u)),
                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v)), depth);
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
HUEMIMIC_AVX2 __attribute__((always_inline)) inline bool GammaBlock(const std::uint16_t* u_src,
                                                                    const std::uint16_t* v_src,
                                                                    std::uint16_t* u, std::uint16_t* v,
                                                                    const Depth& depth,
                                                                    const GammaTable& table) {
    const Offsets pairs = LoadOffsets(u_src, v_src, depth);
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
    const float* squares;           // MatchedRadiusScale::FloatSquares()
    __m256 unit;                    // a square of offsets of the depth in 8-bit units
    __m128i square_shift;           // an integer square >> this is its whole part in 8-bit units
    __m128i fine_left, fine_right;  // << and >> these its sixteenths
    __m256i rest_mask;              // and its rest in the depth's units, by this mask
    __m256 step;                    // one 8-bit level in the depth's units
};

// Eight offsets times the scale high + rest, rounded to offset samples
// (unclamped: the pack and the top clamp bring them into the depth's range;
// a scale of at most 2^15 keeps them within 32-bit integers), and in
// `distance` their distances from the nearest integer. Ties round to even
// here, but lie at the largest distance, 1/2, and are never kept.
HUEMIMIC_AVX2 __attribute__((always_inline)) inline __m256i RoundMatched(__m256i offsets, __m256 high,
                                                                         __m256 rest, const Depth& depth,
                                                                         __m256& distance) {
    const __m256 offset = _mm256_cvtepi32_ps(offsets);
    const __m256 exact = _mm256_mul_ps(offset, high);
    const __m256 small = _mm256_mul_ps(offset, rest);
    const __m256 nearest =
        _mm256_round_ps(_mm256_add_ps(exact, small), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    distance = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), _mm256_add_ps(_mm256_sub_ps(exact, nearest), small));
    return _mm256_add_epi32(_mm256_cvttps_epi32(nearest), depth.neutral32);
}

HUEMIMIC_AVX2 inline __m256 TwoRecords(const char* squares, std::uint32_t low, std::uint32_t high) {
    return _mm256_insertf128_ps(
        _mm256_castps128_ps256(_mm_loadu_ps(reinterpret_cast<const float*>(squares + low))),
        _mm_loadu_ps(reinterpret_cast<const float*>(squares + high)), 1);
}

// Eight lanes of pairs and their records: each lane takes the record of the
// whole part of its square.
struct MatchedLanes {
    __m256i pairs, square;
    __m256 high_and_margin, low, linear, quadratic;
};

HUEMIMIC_AVX2 __attribute__((always_inline)) inline MatchedLanes LookUpLanes(__m256i pairs,
                                                                             const MatchedTable& table) {
    const __m256i square = WrappedSquare(pairs);
    // Logical shifts: the corner's 2^31 stays positive. Below kFineSquares
    // a record per sixteenth of a square, above it one per square: the
    // smaller of the two numbers is the one that applies. Then to bytes.
    const __m256i whole = _mm256_srl_epi32(square, table.square_shift);
    const __m256i sixteenths = _mm256_srl_epi32(_mm256_sll_epi32(square, table.fine_left), table.fine_right);
    const __m256i record = _mm256_min_epi32(
        sixteenths, _mm256_add_epi32(whole, _mm256_set1_epi32(MatchedRadiusScale::FloatSquareRecord(0))));
    alignas(32) std::uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_slli_epi32(record, 4));
    static_assert(sizeof(float) * 4 == 1 << 4);
    const char* squares = reinterpret_cast<const char*>(table.squares);
    // The records of lanes 0-3 go to the low halves, 4-7 to the high ones,
    // and are transposed.
    const __m256 r0 = TwoRecords(squares, at[0], at[4]), r1 = TwoRecords(squares, at[1], at[5]);
    const __m256 r2 = TwoRecords(squares, at[2], at[6]), r3 = TwoRecords(squares, at[3], at[7]);
    const __m256d t0 = _mm256_castps_pd(_mm256_unpacklo_ps(r0, r1));  // fields 0 and 1 of lanes 0 and 1
    const __m256d t1 = _mm256_castps_pd(_mm256_unpackhi_ps(r0, r1));  // fields 2 and 3
    const __m256d t2 = _mm256_castps_pd(_mm256_unpacklo_ps(r2, r3));
    const __m256d t3 = _mm256_castps_pd(_mm256_unpackhi_ps(r2, r3));
    return {pairs,
            square,
            _mm256_castpd_ps(_mm256_unpacklo_pd(t0, t2)),
            _mm256_castpd_ps(_mm256_unpackhi_pd(t0, t2)),
            _mm256_castpd_ps(_mm256_unpacklo_pd(t1, t3)),
            _mm256_castpd_ps(_mm256_unpackhi_pd(t1, t3))};
}

// The new U samples of eight lanes in `first`, V in `second`.
HUEMIMIC_AVX2 __attribute__((always_inline)) inline void ScaleLanes(const MatchedLanes& lanes,
                                                                    const MatchedTable& table,
                                                                    const Depth& depth, __m256i& first,
                                                                    __m256i& second, __m256& unsafe) {
    const __m256 rest =
        _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(lanes.square, table.rest_mask)), table.unit);
    const __m256i packed = _mm256_castps_si256(lanes.high_and_margin);
    const __m256 high = _mm256_castsi256_ps(_mm256_and_si256(packed, _mm256_set1_epi32(-0x10000)));
    const __m256 margin = _mm256_mul_ps(_mm256_castsi256_ps(_mm256_slli_epi32(packed, 16)), table.step);
    const __m256 low = _mm256_add_ps(
        lanes.low, _mm256_mul_ps(rest, _mm256_add_ps(lanes.linear, _mm256_mul_ps(rest, lanes.quadratic))));
    __m256 u_distance, v_distance;
    first = RoundMatched(FirstOffset(lanes.pairs), high, low, depth, u_distance);
    second = RoundMatched(SecondOffset(lanes.pairs), high, low, depth, v_distance);
    // Within the margin of a rounding boundary, or without a margin: only
    // there could the plain loop round otherwise. (A NaN distance comes with
    // an infinite margin.)
    const __m256 nearer = _mm256_add_ps(_mm256_max_ps(u_distance, v_distance), margin);
    unsafe = _mm256_or_ps(unsafe, _mm256_cmp_ps(nearer, _mm256_set1_ps(0.5f - 0x1p-22f), _CMP_NLT_UQ));
}

// Sixteen pairs as read, with their records.
struct MatchedPairs {
    MatchedLanes low, high;
};

HUEMIMIC_AVX2 __attribute__((always_inline)) inline MatchedPairs LookUpBlock(const std::uint16_t* u,
                                                                             const std::uint16_t* v,
                                                                             const Depth& depth,
                                                                             const MatchedTable& table) {
    const __m256i u_in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u));
    const __m256i v_in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v));
    const Offsets pairs = OffsetsOf(u_in, v_in, depth);
    return {LookUpLanes(pairs.low, table), LookUpLanes(pairs.high, table)};
}

// Sixteen pairs written; those that single precision may not round as the
// plain loop does are then computed again by it.
HUEMIMIC_AVX2 __attribute__((always_inline)) inline void ScaleBlock(
    const std::uint16_t* u_src, const std::uint16_t* v_src, std::uint16_t* u, std::uint16_t* v,
    const MatchedPairs& block, int bits, const Depth& depth, const MatchedTable& table,
    const MatchedRadiusScale& scale) {
    __m256i u_low, v_low, u_high, v_high;
    __m256 unsafe_low = _mm256_setzero_ps(), unsafe_high = _mm256_setzero_ps();
    ScaleLanes(block.low, table, depth, u_low, v_low, unsafe_low);
    ScaleLanes(block.high, table, depth, u_high, v_high, unsafe_high);
    const __m256i u_out = _mm256_min_epu16(_mm256_packus_epi32(u_low, u_high), depth.top);
    const __m256i v_out = _mm256_min_epu16(_mm256_packus_epi32(v_low, v_high), depth.top);
    // The pack puts the lanes back in the order of the pairs, two bits each.
    unsigned unsafe = static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_packs_epi32(_mm256_castps_si256(unsafe_low), _mm256_castps_si256(unsafe_high))));
    if (unsafe == 0) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(u), u_out);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(v), v_out);
        return;
    }
    alignas(32) std::uint16_t u_pairs[kBlock], v_pairs[kBlock];
    std::memcpy(u_pairs, u_src, sizeof u_pairs);
    std::memcpy(v_pairs, v_src, sizeof v_pairs);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(u), u_out);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v), v_out);
    while (unsafe != 0) {
        const int k = std::countr_zero(unsafe) / 2;
        unsafe &= ~(3u << (2 * k));
        ScaleChromaRow(u_pairs + k, v_pairs + k, u_pairs + k, v_pairs + k, 1, bits, scale);
        u[k] = u_pairs[k];
        v[k] = v_pairs[k];
    }
}

// The last pairs of a row, through copies: vector loads past the row could
// touch the pitch gap. The unused pairs are neutral.
struct TailCopy {
    alignas(32) std::uint16_t u[kBlock];
    alignas(32) std::uint16_t v[kBlock];
    std::uint16_t* row_u;
    std::uint16_t* row_v;
    int count;

    TailCopy(const std::uint16_t* u_src, const std::uint16_t* v_src, std::uint16_t* u_dst,
             std::uint16_t* v_dst, int pairs, int bits)
        : row_u(u_dst), row_v(v_dst), count(pairs) {
        for (int i = 0; i < kBlock; ++i) u[i] = v[i] = static_cast<std::uint16_t>(1 << (bits - 1));
        std::memcpy(u, u_src, sizeof(std::uint16_t) * static_cast<std::size_t>(count));
        std::memcpy(v, v_src, sizeof(std::uint16_t) * static_cast<std::size_t>(count));
    }
    void Return() const {
        std::memcpy(row_u, u, sizeof(std::uint16_t) * static_cast<std::size_t>(count));
        std::memcpy(row_v, v, sizeof(std::uint16_t) * static_cast<std::size_t>(count));
    }
};

template <bool kCheckSteps>
HUEMIMIC_AVX2 void ScaleGammaRow(const std::uint16_t* u_src, const std::uint16_t* v_src, std::uint16_t* u,
                                 std::uint16_t* v, int width, int bits, const SaturationRadiusScale& scale) {
    const Depth depth = DepthOf(bits);
    const GammaTable table{scale.Steps(), _mm256_set1_ps(std::ldexp(1.0f, -2 * (bits - 8)))};
    int x = 0;
    for (; x + kBlock <= width; x += kBlock) {
        if (!GammaBlock<kCheckSteps>(u_src + x, v_src + x, u + x, v + x, depth, table))
            ScaleChromaRow(u_src + x, v_src + x, u + x, v + x, kBlock, bits, scale);
    }
    if (x < width) {
        TailCopy tail(u_src + x, v_src + x, u + x, v + x, width - x, bits);
        if (GammaBlock<kCheckSteps>(tail.u, tail.v, tail.u, tail.v, depth, table)) {
            tail.Return();
        } else {
            ScaleChromaRow(u_src + x, v_src + x, u + x, v + x, width - x, bits, scale);
        }
    }
}

constexpr std::size_t kCurveBlock = 16;  // samples per step: one vector

// Sixteen samples: clamped to the top, widened to 32-bit indices and looked
// up as 32-bit reads at byte offset 2 * index, whose low halves are the
// entries (the spare entry keeps the top one's read inside the table).
HUEMIMIC_AVX2 inline void MapCurveBlock(const std::uint16_t* src, std::uint16_t* dst, const int* entries,
                                        __m256i top) {
    const __m256i samples = _mm256_min_epu16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)), top);
    const __m256i zero = _mm256_setzero_si256();
    // Per 128-bit lane, samples 0-3 and 8-11 in `low`, 4-7 and 12-15 in
    // `high`: the order the 32-bit pack undoes.
    const __m256i low = _mm256_i32gather_epi32(entries, _mm256_unpacklo_epi16(samples, zero), 2);
    const __m256i high = _mm256_i32gather_epi32(entries, _mm256_unpackhi_epi16(samples, zero), 2);
    const __m256i mask = _mm256_set1_epi32(0xFFFF);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                        _mm256_packus_epi32(_mm256_and_si256(low, mask), _mm256_and_si256(high, mask)));
}

}  // namespace

HUEMIMIC_AVX2 void ApplyDeepCurveToRowAvx2(const std::uint16_t* src, std::uint16_t* dst, std::size_t width,
                                           const DeepCurveTable& curve) {
    const int* entries = reinterpret_cast<const int*>(curve.Entries());
    const __m256i top = _mm256_set1_epi16(static_cast<short>(curve.Top()));
    std::size_t x = 0;
    for (; x + kCurveBlock <= width; x += kCurveBlock) MapCurveBlock(src + x, dst + x, entries, top);
    // The tail goes through a copy: vector loads past the row could touch
    // the pitch gap. Its unused samples are 0, a valid index.
    if (x < width) {
        alignas(32) std::uint16_t tail[kCurveBlock] = {};
        std::memcpy(tail, src + x, sizeof(std::uint16_t) * (width - x));
        MapCurveBlock(tail, tail, entries, top);
        std::memcpy(dst + x, tail, sizeof(std::uint16_t) * (width - x));
    }
}

void ScaleChromaRowAvx2(const std::uint16_t* u_src, const std::uint16_t* v_src, std::uint16_t* u_dst,
                        std::uint16_t* v_dst, int width, int bits, const SaturationRadiusScale& scale) {
    // Without a step to compute exactly, the vector steps need no check.
    if (scale.AllStepsFinite()) {
        ScaleGammaRow<false>(u_src, v_src, u_dst, v_dst, width, bits, scale);
    } else {
        ScaleGammaRow<true>(u_src, v_src, u_dst, v_dst, width, bits, scale);
    }
}

HUEMIMIC_AVX2 void MatchChromaRowAvx2(const std::uint16_t* u_src, const std::uint16_t* v_src,
                                      std::uint16_t* u, std::uint16_t* v, int width, int bits,
                                      const MatchedRadiusScale& scale) {
    // A scale made for the plain kernels has no single-precision records.
    if (scale.FloatSquares() == nullptr) {
        ScaleChromaRow(u_src, v_src, u, v, width, bits, scale);
        return;
    }
    const Depth depth = DepthOf(bits);
    const int shift = 2 * (bits - 8);
    const MatchedTable table{scale.FloatSquares(),
                             _mm256_set1_ps(std::ldexp(1.0f, -shift)),
                             _mm_cvtsi32_si128(shift),
                             _mm_cvtsi32_si128(std::max(4 - shift, 0)),
                             _mm_cvtsi32_si128(std::max(shift - 4, 0)),
                             _mm256_set1_epi32((1 << shift) - 1),
                             _mm256_set1_ps(std::ldexp(1.0f, bits - 8))};
    // Each block's records are read while the one before is scaled.
    int x = 0;
    if (width >= kBlock) {
        MatchedPairs next = LookUpBlock(u_src, v_src, depth, table);
        for (; x + 2 * kBlock <= width; x += kBlock) {
            const MatchedPairs current = next;
            next = LookUpBlock(u_src + x + kBlock, v_src + x + kBlock, depth, table);
            ScaleBlock(u_src + x, v_src + x, u + x, v + x, current, bits, depth, table, scale);
        }
        ScaleBlock(u_src + x, v_src + x, u + x, v + x, next, bits, depth, table, scale);
        x += kBlock;
    }
    if (x < width) {
        TailCopy tail(u_src + x, v_src + x, u + x, v + x, width - x, bits);
        ScaleBlock(tail.u, tail.v, tail.u, tail.v, LookUpBlock(tail.u, tail.v, depth, table), bits, depth,
                   table, scale);
        tail.Return();
    }
}
