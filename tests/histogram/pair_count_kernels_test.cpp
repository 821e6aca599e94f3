#include "histogram/pair_count_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/kernel_level.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PAIR_COUNT_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PAIR_COUNT_TEST_ASAN 1
#endif
#ifdef PAIR_COUNT_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr std::size_t kPairCodes = 65536;
constexpr std::size_t kGuardBytes = 64;
constexpr std::size_t kAlignments = 64;

using Bytes = std::vector<std::uint8_t>;

std::uint32_t CodeAt(const Bytes& row, std::size_t word) { return row[2 * word] | row[2 * word + 1] << 8; }

struct FastKernel {
    const char* name;
    PairCountKernel kernel;
};

// The fast kernels this processor can run, as the accumulator gets them.
std::vector<FastKernel> FastKernels() {
    std::vector<FastKernel> kernels;
    if (CpuHasAvx2()) kernels.push_back({"AVX2", SelectPairCountKernel(KernelLevel::kAvx2)});
    return kernels;
}

// Runs the plain kernel and a fast one on the same row, placed at a chosen
// distance from a 64-byte boundary between random guard bytes, and checks
// both against the counts the pair code defines. Under AddressSanitizer the
// guards are poisoned while a kernel runs, as the pitch gaps of host frames
// are, so even a read of them stops the run; elsewhere a counted guard shows
// in the counts. Counters start at a value of their own, so that a kernel
// that sets a counter instead of adding to it is seen.
class PairCountCheck {
public:
    explicit PairCountCheck(FastKernel fast)
        : fast_(fast), plain_table_(kPairCodes), fast_table_(kPairCodes) {}

    void Expect(const Bytes& row, std::size_t alignment, std::mt19937& random, const std::string& label) {
        const std::size_t words = row.size() / 2;
        std::map<std::uint32_t, std::uint32_t> expected;
        for (std::size_t k = 0; k < words; ++k) ++expected[CodeAt(row, k)];
        for (auto& [code, count] : expected) {
            const std::uint32_t start = 1000 + code % 7;
            plain_table_[code] = start;
            fast_table_[code] = start;
            count += start;
        }
        Run(CountPairsInRow, row, alignment, random, plain_table_);
        Run(fast_.kernel, row, alignment, random, fast_table_);
        for (const auto& [code, count] : expected) {
            EXPECT_EQ(plain_table_[code], count) << "plain kernel, " << label << ", code " << code;
            EXPECT_EQ(fast_table_[code], plain_table_[code])
                << fast_.name << " kernel, " << label << ", code " << code;
            plain_table_[code] = 0;
            fast_table_[code] = 0;
        }
    }

    // Codes outside the rows were counted since the last call when a counter
    // is left that Expect did not clear.
    void ExpectNothingElseCounted(const std::string& label) {
        const auto stray = [](const std::vector<std::uint32_t>& table) {
            return std::find_if(table.begin(), table.end(), [](std::uint32_t count) { return count != 0; }) -
                   table.begin();
        };
        EXPECT_EQ(stray(plain_table_), static_cast<std::ptrdiff_t>(kPairCodes)) << "plain kernel, " << label;
        EXPECT_EQ(stray(fast_table_), static_cast<std::ptrdiff_t>(kPairCodes))
            << fast_.name << " kernel, " << label;
    }

private:
    static void Run(PairCountKernel kernel, const Bytes& row, std::size_t alignment, std::mt19937& random,
                    std::vector<std::uint32_t>& table) {
        Bytes storage(kAlignments + kGuardBytes + row.size() + kGuardBytes);
        std::uniform_int_distribution<int> byte(0, 255);
        for (auto& b : storage) b = static_cast<std::uint8_t>(byte(random));
        const auto address = reinterpret_cast<std::uintptr_t>(storage.data() + kGuardBytes);
        const std::size_t start =
            kGuardBytes + (kAlignments - address % kAlignments) % kAlignments + alignment % kAlignments;
        std::copy(row.begin(), row.end(), storage.begin() + static_cast<std::ptrdiff_t>(start));
#ifdef PAIR_COUNT_TEST_ASAN
        const std::size_t end = start + row.size();
        ASAN_POISON_MEMORY_REGION(storage.data(), start);
        ASAN_POISON_MEMORY_REGION(storage.data() + end, storage.size() - end);
#endif
        kernel(storage.data() + start, row.size() / 2, table.data());
#ifdef PAIR_COUNT_TEST_ASAN
        ASAN_UNPOISON_MEMORY_REGION(storage.data(), storage.size());
#endif
    }

    FastKernel fast_;
    std::vector<std::uint32_t> plain_table_;
    std::vector<std::uint32_t> fast_table_;
};

struct RowContent {
    const char* name;
    std::function<Bytes(std::size_t size, std::mt19937& random)> make;
};

template <typename Byte>
Bytes MakeRow(std::size_t size, Byte byte) {
    Bytes row(size);
    for (std::size_t x = 0; x < size; ++x) row[x] = static_cast<std::uint8_t>(byte(x));
    return row;
}

// Random bytes, and the kinds of rows that take the fast kernel's run path or
// come close to it: one value, one code made of two values, codes that change
// at every pair, runs of random lengths as flat areas of pictures have, and
// noise with a few runs in it.
std::vector<RowContent> Contents() {
    return {
        {"random bytes",
         [](std::size_t size, std::mt19937& random) {
             return MakeRow(size, [&](std::size_t) { return random(); });
         }},
        {"one value",
         [](std::size_t size, std::mt19937&) { return MakeRow(size, [](std::size_t) { return 200; }); }},
        {"alternating bytes",
         [](std::size_t size, std::mt19937&) {
             return MakeRow(size, [](std::size_t x) { return x % 2 == 0 ? 17 : 230; });
         }},
        {"alternating pairs",
         [](std::size_t size, std::mt19937&) {
             return MakeRow(size, [](std::size_t x) { return x % 4 < 2 ? 40 + x % 2 : 41 - x % 2; });
         }},
        {"a period of three bytes",
         [](std::size_t size, std::mt19937&) {
             return MakeRow(size, [](std::size_t x) { return 60 + x % 3; });
         }},
        {"runs of random lengths",
         [](std::size_t size, std::mt19937& random) {
             Bytes row;
             while (row.size() < size) {
                 const std::size_t length = std::min<std::size_t>(random() % 70 + 1, size - row.size());
                 row.insert(row.end(), length, static_cast<std::uint8_t>(random() % 4 * 50));
             }
             return row;
         }},
        // Long rows of noise are counted with or without the run path depending
        // on where their runs fall; these take both over the widths and alignments.
        {"random bytes and three long runs",
         [](std::size_t size, std::mt19937& random) {
             Bytes row = MakeRow(size, [&](std::size_t) { return random(); });
             for (int run = 0; run < 3 && size > 0; ++run) {
                 const std::size_t start = random() % size;
                 const std::size_t end = std::min(size, start + 40 + random() % 100);
                 std::fill(row.begin() + static_cast<std::ptrdiff_t>(start),
                           row.begin() + static_cast<std::ptrdiff_t>(end),
                           static_cast<std::uint8_t>(random()));
             }
             return row;
         }},
    };
}

// Every row size up to 300 bytes (an odd size leaves a last byte that the
// kernels are not given) and a few long rows about 1080p sizes and powers of two.
std::vector<std::size_t> Words() {
    std::vector<std::size_t> words;
    for (std::size_t n = 0; n <= 150; ++n) words.push_back(n);
    for (const std::size_t n : {479, 480, 481, 959, 960, 961, 1023, 1024, 1025, 2047, 4099})
        words.push_back(n);
    return words;
}

TEST(PairCountKernels, MatchThePlainKernelOnRowsOfEveryWidthAndAlignment) {
    const std::vector<FastKernel> kernels = FastKernels();
    if (kernels.empty()) GTEST_SKIP() << "this processor has no fast pair counting kernel";
    std::mt19937 random(0x70616972);
    for (const FastKernel& fast : kernels) {
        PairCountCheck check(fast);
        for (const RowContent& content : Contents()) {
            for (const std::size_t words : Words()) {
                const std::string group = std::string(content.name) + ", " + std::to_string(words) + " words";
                for (std::size_t alignment = 0; alignment < kAlignments; ++alignment) {
                    check.Expect(content.make(2 * words, random), alignment, random,
                                 group + ", alignment " + std::to_string(alignment));
                }
                check.ExpectNothingElseCounted(group);
                if (testing::Test::HasFailure()) return;
            }
        }
    }
}

// A run of one code broken by one byte, or changing to another run, at every
// offset of the row: the fast kernel's blocks must neither take a broken
// block for a run nor lose the codes on either side of the break.
TEST(PairCountKernels, MatchThePlainKernelOnRunsBrokenAtEveryOffset) {
    const std::vector<FastKernel> kernels = FastKernels();
    if (kernels.empty()) GTEST_SKIP() << "this processor has no fast pair counting kernel";
    std::vector<std::size_t> widths;
    for (std::size_t n = 1; n <= 150; ++n) widths.push_back(n);
    for (const std::size_t n : {480, 961}) widths.push_back(n);
    struct Break {
        const char* name;
        std::function<std::uint8_t(std::size_t x, std::size_t offset)> byte;
    };
    const std::vector<Break> breaks = {
        {"one byte differs",
         [](std::size_t x, std::size_t offset) { return std::uint8_t(x == offset ? 91 : 90); }},
        {"a step to another value",
         [](std::size_t x, std::size_t offset) { return std::uint8_t(x < offset ? 90 : 35); }},
        {"a step within a code of two values",
         [](std::size_t x, std::size_t offset) {
             return std::uint8_t(x < offset ? 90 + x % 2 : 92 + x % 2);
         }},
    };
    std::mt19937 random(0x72756e73);
    for (const FastKernel& fast : kernels) {
        PairCountCheck check(fast);
        for (const Break& broken : breaks) {
            for (const std::size_t words : widths) {
                const std::string group = std::string(broken.name) + ", " + std::to_string(words) + " words";
                for (std::size_t offset = 0; offset < 2 * words; ++offset) {
                    const Bytes row =
                        MakeRow(2 * words, [&](std::size_t x) { return broken.byte(x, offset); });
                    const std::size_t alignment = (offset * 37 + words) % kAlignments;
                    check.Expect(row, alignment, random,
                                 group + ", break at " + std::to_string(offset) + ", alignment " +
                                     std::to_string(alignment));
                }
                check.ExpectNothingElseCounted(group);
                if (testing::Test::HasFailure()) return;
            }
        }
    }
}

#if defined(__x86_64__)
TEST(PairCountKernels, EachLevelHasItsOwnKernel) {
    EXPECT_EQ(SelectPairCountKernel(KernelLevel::kPlain), &CountPairsInRow);
    EXPECT_NE(SelectPairCountKernel(KernelLevel::kAvx2), &CountPairsInRow);
}
#endif

}  // namespace
