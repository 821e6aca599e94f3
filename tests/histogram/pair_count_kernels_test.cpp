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
#include "tests/support/guarded_row.h"
#include "tests/support/kernel_levels.h"

namespace {

constexpr std::size_t kPairCodes = 65536;

using Bytes = std::vector<std::uint8_t>;

std::uint32_t CodeAt(const Bytes& row, std::size_t word) { return row[2 * word] | row[2 * word + 1] << 8; }

// Runs a kernel on a row placed at a chosen distance from a 64-byte boundary
// between random guard bytes, and checks its counts against those the pair
// code defines. A counted guard shows in the counts (and under
// AddressSanitizer a read of one stops the run). Counters start at a value
// of their own, so that a kernel that sets a counter instead of adding to it
// is seen.
class PairCountCheck {
public:
    PairCountCheck(const char* name, PairCountKernel kernel)
        : name_(name), kernel_(kernel), table_(kPairCodes) {}

    void Expect(const Bytes& row, std::size_t alignment, std::mt19937& random, const std::string& label) {
        const std::size_t words = row.size() / 2;
        std::map<std::uint32_t, std::uint32_t> expected;
        for (std::size_t k = 0; k < words; ++k) ++expected[CodeAt(row, k)];
        for (auto& [code, count] : expected) {
            const std::uint32_t start = 1000 + code % 7;
            table_[code] = start;
            count += start;
        }
        Bytes contents(kGuardBytes + row.size() + kGuardBytes);
        std::uniform_int_distribution<int> byte(0, 255);
        for (auto& b : contents) b = static_cast<std::uint8_t>(byte(random));
        std::copy(row.begin(), row.end(), contents.begin() + static_cast<std::ptrdiff_t>(kGuardBytes));
        GuardedRow guarded(contents, alignment);
        guarded.Run(
            [&](const std::uint8_t* start, std::size_t size) { kernel_(start, size / 2, table_.data()); });
        for (const auto& [code, count] : expected) {
            EXPECT_EQ(table_[code], count) << name_ << " kernel, " << label << ", code " << code;
            table_[code] = 0;
        }
    }

    // Codes outside the rows were counted since the last call when a counter
    // is left that Expect did not clear.
    void ExpectNothingElseCounted(const std::string& label) {
        const auto stray =
            std::find_if(table_.begin(), table_.end(), [](std::uint32_t count) { return count != 0; });
        EXPECT_EQ(stray - table_.begin(), static_cast<std::ptrdiff_t>(kPairCodes))
            << name_ << " kernel, " << label;
    }

private:
    const char* name_;
    PairCountKernel kernel_;
    std::vector<std::uint32_t> table_;
};

class PairCountKernels : public KernelLevelTest {
protected:
    PairCountCheck Check() const {
        return {Level() == KernelLevel::kAvx2 ? "AVX2" : "plain", InitHistogramKernels(Level()).count_pairs};
    }
};
HUEMIMIC_INSTANTIATE_KERNEL_LEVELS(PairCountKernels);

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

TEST_P(PairCountKernels, MatchTheReferenceOnRowsOfEveryWidthAndAlignment) {
    std::mt19937 random(0x70616972);
    {
        PairCountCheck check = Check();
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
TEST_P(PairCountKernels, MatchTheReferenceOnRunsBrokenAtEveryOffset) {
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
    {
        PairCountCheck check = Check();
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

}  // namespace
