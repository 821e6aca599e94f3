#include "histogram/pair_count_kernels.h"

#include <cstring>

#include "core/avx2.h"

namespace {

std::uint64_t LoadEight(const std::uint8_t* bytes) {
    std::uint64_t eight;
    std::memcpy(&eight, bytes, sizeof eight);
    return eight;
}

}  // namespace

// The row is counted as four quarters side by side, so that a run of one
// code (flat areas, common in pictures) meets its own counter only every
// fourth increment rather than at every one: this measured 1.3 to 1.6 times
// as fast as counting in memory order on natural pictures, where more tables,
// one per quarter, lost to a plain byte loop on random bytes (their counters
// no longer fit in the cache).
void CountPairsInRow(const std::uint8_t* row, std::size_t words, std::uint32_t* table) {
    const std::size_t quarter = words / 16 * 4;  // words, four to an 8-byte load
    const std::uint8_t* a = row;
    const std::uint8_t* b = row + 2 * quarter;
    const std::uint8_t* c = row + 4 * quarter;
    const std::uint8_t* d = row + 6 * quarter;
    for (std::size_t k = 0; k < 2 * quarter; k += 8) {
        const std::uint64_t wa = LoadEight(a + k);
        const std::uint64_t wb = LoadEight(b + k);
        const std::uint64_t wc = LoadEight(c + k);
        const std::uint64_t wd = LoadEight(d + k);
        for (int shift = 0; shift < 64; shift += 16) {
            ++table[(wa >> shift) & 0xFFFF];
            ++table[(wb >> shift) & 0xFFFF];
            ++table[(wc >> shift) & 0xFFFF];
            ++table[(wd >> shift) & 0xFFFF];
        }
    }
    for (std::size_t k = 4 * quarter; k < words; ++k) ++table[row[2 * k] | row[2 * k + 1] << 8];
}

HistogramKernelTable InitHistogramKernels(KernelLevel level) {
    HistogramKernelTable table{};
    table.count_pairs = CountPairsInRow;
    if constexpr (HUEMIMIC_X86_64) {
        if (level == KernelLevel::kAvx2) InitHistogramKernelsAvx2(table);
    }
    return table;
}
