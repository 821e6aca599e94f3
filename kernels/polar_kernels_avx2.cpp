#include "kernels/polar_kernels_avx2.h"

#include <immintrin.h>

#include <cstring>

#include "core/avx2.h"

namespace {

constexpr std::size_t kBlock = 32;  // pairs per step: one vector of each plane

// Eight pairs at once: 32-bit reads at byte offset 2 * index. The low half
// of each word is the pair looked up, the high half the next one (or the
// table's spare pair after the last).
HUEMIMIC_AVX2 inline __m256i GatherPairs(const ChromaPair* pairs, __m256i index) {
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(pairs), index, 2);
}

HUEMIMIC_AVX2 inline void MapBlock(const std::uint8_t* u_src, const std::uint8_t* v_src, std::uint8_t* u,
                                   std::uint8_t* v, const ChromaPair* pairs) {
    const __m256i in_u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u_src));
    const __m256i in_v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v_src));
    // Words v | u << 8 are the indices. Unpacks work per 128-bit lane: lane
    // 0 of `low` holds pairs 0-7 and lane 1 pairs 16-23; `high` 8-15, 24-31.
    const __m256i low = _mm256_unpacklo_epi8(in_v, in_u);
    const __m256i high = _mm256_unpackhi_epi8(in_v, in_u);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i pairs0 = GatherPairs(pairs, _mm256_unpacklo_epi16(low, zero));   // 0-3, 16-19
    const __m256i pairs1 = GatherPairs(pairs, _mm256_unpackhi_epi16(low, zero));   // 4-7, 20-23
    const __m256i pairs2 = GatherPairs(pairs, _mm256_unpacklo_epi16(high, zero));  // 8-11, 24-27
    const __m256i pairs3 = GatherPairs(pairs, _mm256_unpackhi_epi16(high, zero));  // 12-15, 28-31
    // New U bytes of the first four pairs of a lane to bytes 0-3, new V to
    // 8-11; those of the next four to 4-7 and 12-15. The rest become zero.
    const __m256i first = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, 1, 5, 9, 13, -1, -1, -1, -1,  //
                                           0, 4, 8, 12, -1, -1, -1, -1, 1, 5, 9, 13, -1, -1, -1, -1);
    const __m256i second = _mm256_setr_epi8(-1, -1, -1, -1, 0, 4, 8, 12, -1, -1, -1, -1, 1, 5, 9, 13,  //
                                            -1, -1, -1, -1, 0, 4, 8, 12, -1, -1, -1, -1, 1, 5, 9, 13);
    const __m256i low_out =
        _mm256_or_si256(_mm256_shuffle_epi8(pairs0, first), _mm256_shuffle_epi8(pairs1, second));
    const __m256i high_out =
        _mm256_or_si256(_mm256_shuffle_epi8(pairs2, first), _mm256_shuffle_epi8(pairs3, second));
    // Per lane: U of pairs 0-7 and of 8-15, then V of the same; so the
    // halves put every byte back where its sample came from.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(u), _mm256_unpacklo_epi64(low_out, high_out));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v), _mm256_unpackhi_epi64(low_out, high_out));
}

}  // namespace

HUEMIMIC_AVX2 void ApplyChromaMapToRowsAvx2(const std::uint8_t* u_src, const std::uint8_t* v_src,
                                            std::uint8_t* u_dst, std::uint8_t* v_dst, std::size_t width,
                                            const ChromaLookupTable& table) {
    const ChromaPair* pairs = table.Pairs();
    std::size_t i = 0;
    for (; i + kBlock <= width; i += kBlock) MapBlock(u_src + i, v_src + i, u_dst + i, v_dst + i, pairs);
    // The tail goes through copies: vector loads past the row could touch the
    // pitch gap. Their unused bytes are zero and look up pair (0, 0).
    if (i < width) {
        alignas(32) std::uint8_t tail_u[kBlock] = {};
        alignas(32) std::uint8_t tail_v[kBlock] = {};
        std::memcpy(tail_u, u_src + i, width - i);
        std::memcpy(tail_v, v_src + i, width - i);
        MapBlock(tail_u, tail_v, tail_u, tail_v, pairs);
        std::memcpy(u_dst + i, tail_u, width - i);
        std::memcpy(v_dst + i, tail_v, width - i);
    }
}
