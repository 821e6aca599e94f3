#include "histogram/pair_count_kernels_avx2.h"

#include <immintrin.h>

#include <cstring>

#include "core/avx2.h"
#include "histogram/pair_count_kernels.h"

namespace {

constexpr std::size_t kBlockWords = 16;  // pair codes of one 32-byte vector
constexpr std::size_t kBlockBytes = 2 * kBlockWords;
// Blocks tested, spread over a row, to tell whether it has runs at all.
constexpr std::size_t kSampledBlocks = 8;

std::uint64_t LoadEight(const std::uint8_t* bytes) {
    std::uint64_t eight;
    std::memcpy(&eight, bytes, sizeof eight);
    return eight;
}

std::uint32_t FirstCode(const std::uint8_t* bytes) {
    return bytes[0] | static_cast<std::uint32_t>(bytes[1]) << 8;
}

// True when the 16 pair codes of the block are one code.
HUEMIMIC_AVX2 inline bool IsRun(const std::uint8_t* block) {
    const __m256i codes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i first = _mm256_broadcastw_epi16(_mm256_castsi256_si128(codes));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi16(codes, first)) == -1;
}

void CountFour(std::uint64_t four, std::uint32_t* table) {
    for (int shift = 0; shift < 64; shift += 16) ++table[(four >> shift) & 0xFFFF];
}

void CountBlock(const std::uint8_t* block, std::uint32_t* table) {
    for (std::size_t k = 0; k < kBlockBytes; k += 8) CountFour(LoadEight(block + k), table);
}

// Flat areas (a bar, a sky, the inside of a shape) make runs of one code.
// Counted one by one, a run waits at every increment for the previous store
// to the same counter; a block of 16 equal codes is added at once instead.
// The row is walked as two halves side by side, so that the codes of blocks
// that are not runs meet their own counters half as often: codes repeat at
// short distances in natural pictures even outside the runs. Measured on
// 1080p planes this beat memory order, four quarters and 64-byte runs taken
// together; the codes are taken with 8-byte loads rather than out of the
// vector, whose extractions cost more than the loads.
HUEMIMIC_AVX2 void CountPairsWithRuns(const std::uint8_t* row, std::size_t words, std::uint32_t* table) {
    const std::size_t half = words / (2 * kBlockWords) * kBlockBytes;  // bytes, whole blocks
    const std::uint8_t* a = row;
    const std::uint8_t* b = row + half;
    for (std::size_t k = 0; k < half; k += kBlockBytes) {
        const bool a_run = IsRun(a + k);
        const bool b_run = IsRun(b + k);
        if (a_run) table[FirstCode(a + k)] += kBlockWords;
        if (b_run) table[FirstCode(b + k)] += kBlockWords;
        if (!a_run && !b_run) {
            for (std::size_t j = 0; j < kBlockBytes; j += 8) {
                const std::uint64_t wa = LoadEight(a + k + j);
                const std::uint64_t wb = LoadEight(b + k + j);
                for (int shift = 0; shift < 64; shift += 16) {
                    ++table[(wa >> shift) & 0xFFFF];
                    ++table[(wb >> shift) & 0xFFFF];
                }
            }
        } else if (!a_run) {
            CountBlock(a + k, table);
        } else if (!b_run) {
            CountBlock(b + k, table);
        }
    }
    for (std::size_t k = half; k < words; ++k) ++table[row[2 * k] | row[2 * k + 1] << 8];
}

// True when one of the blocks sampled over the row is a run, or the row is
// too short to sample. A row without runs (noise, fine texture) is counted by
// the plain kernel, whose four quarters spread repeated codes further apart:
// on 1080p rows of noise that measured 8 to 10% faster than the run kernel,
// of which the samples took back about 2%.
HUEMIMIC_AVX2 bool MayHaveRuns(const std::uint8_t* row, std::size_t words) {
    const std::size_t blocks = words / kBlockWords;
    if (blocks < kSampledBlocks) return true;
    for (std::size_t i = 0; i < kSampledBlocks; ++i) {
        if (IsRun(row + kBlockBytes * ((2 * i + 1) * blocks / (2 * kSampledBlocks)))) return true;
    }
    return false;
}

}  // namespace

HUEMIMIC_AVX2 void CountPairsInRowAvx2(const std::uint8_t* row, std::size_t words, std::uint32_t* table) {
    if (MayHaveRuns(row, words)) {
        CountPairsWithRuns(row, words, table);
    } else {
        CountPairsInRow(row, words, table);
    }
}

void InitHistogramKernelsAvx2(HistogramKernelTable& table) { table.count_pairs = CountPairsInRowAvx2; }
