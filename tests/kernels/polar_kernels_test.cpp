#include "kernels/polar_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/kernel_level.h"
#include "kernels/kernel_table.h"
#include "tests/support/guarded_row.h"
#include "tests/support/kernel_levels.h"

namespace {

constexpr std::uint32_t kBaseSeed = 0x706f6c72;

// Runs a kernel over a guarded U row and a guarded V row, with both rows'
// guards poisoned.
template <typename Kernel>
void RunGuarded(GuardedRow& u, GuardedRow& v, std::size_t width, const Kernel& kernel) {
    u.Poison(true);
    v.Poison(true);
    kernel(u.Row(), v.Row(), width);
    u.Poison(false);
    v.Poison(false);
}

std::string FirstDifference(const char* plane, const std::vector<std::uint8_t>& got,
                            const std::vector<std::uint8_t>& want) {
    return std::string(plane) + " " + ::FirstDifference(got, want);
}

struct NamedMap {
    std::string name;
    ChromaMap map;
};

ChromaMap MapOf(const std::function<ChromaPair(int u, int v)>& entry) {
    ChromaMap map;
    for (int u = 0; u < 256; ++u) {
        for (int v = 0; v < 256; ++v) map[u][v] = entry(u, v);
    }
    return map;
}

std::uint8_t Byte(int value) { return static_cast<std::uint8_t>(value); }

// Random maps, maps of only 0 and 255, and maps whose last entry [255][255]
// differs from all others (a gather that mishandles the table's end shows).
std::vector<NamedMap> Maps() {
    std::mt19937 random(kBaseSeed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<NamedMap> maps;
    maps.push_back({"random", MapOf([&](int, int) {
                        return ChromaPair{Byte(byte(random)), Byte(byte(random))};
                    })});
    maps.push_back({"all (0, 0)", MapOf([](int, int) { return ChromaPair{0, 0}; })});
    maps.push_back({"all (255, 255)", MapOf([](int, int) { return ChromaPair{255, 255}; })});
    maps.push_back({"random 0 or 255", MapOf([&](int, int) {
                        return ChromaPair{Byte(255 * (byte(random) & 1)), Byte(255 * (byte(random) & 1))};
                    })});
    ChromaMap last_apart = MapOf([](int, int) { return ChromaPair{255, 0}; });
    last_apart[255][255] = {0, 255};
    maps.push_back({"(255, 0) but (0, 255) at [255][255]", last_apart});
    return maps;
}

// Uniform random samples, or samples near the ends of the range only, so
// that pairs such as (255, 255), (0, 255) and (255, 0) turn up in most rows.
std::vector<std::uint8_t> RandomSamples(std::size_t size, bool extremes, std::mt19937& random) {
    static constexpr std::uint8_t kExtremes[] = {0, 1, 127, 128, 254, 255, 255, 255};
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> samples(size);
    for (auto& s : samples) {
        const int value = byte(random);
        s = extremes ? kExtremes[value % 8] : Byte(value);
    }
    return samples;
}

std::vector<std::size_t> Widths() {
    std::vector<std::size_t> widths;
    for (std::size_t width = 0; width <= 200; ++width) widths.push_back(width);
    // A 1080p chroma row, a 4K one, each with an odd tail, and one that
    // ends one pair short of a whole number of vectors.
    for (std::size_t width : {960 + 31, 1920 + 13, 4095}) widths.push_back(width);
    return widths;
}

class ChromaRowKernels : public KernelLevelTest {
protected:
    ChromaRowKernel Kernel() const { return InitKernels(Level()).chroma_row; }
    const char* Name() const { return Level() == KernelLevel::kAvx2 ? "AVX2 kernel" : "plain word kernel"; }
};
HUEMIMIC_INSTANTIATE_KERNEL_LEVELS(ChromaRowKernels);

// The AVX2 kernel reads four bytes at each pair, so at the last pair two
// bytes past the map; the table must own them. Only AddressSanitizer can
// tell, as a gather past an allocation would read what lies there unnoticed.
TEST(ChromaLookupTable, OwnsTwoBytesPastTheLastPair) {
#ifdef HUEMIMIC_TEST_ASAN
    const ChromaLookupTable table(ChromaMap{});
    const void* bad = __asan_region_is_poisoned(const_cast<ChromaPair*>(table.Pairs()), 2 * 65536 + 2);
    EXPECT_EQ(bad, nullptr) << "first unowned byte at offset "
                            << (static_cast<const std::uint8_t*>(bad) -
                                reinterpret_cast<const std::uint8_t*>(table.Pairs()));
#else
    GTEST_SKIP() << "needs AddressSanitizer";
#endif
}

// A table never changes once made, so a copy (each filter's) is the same
// table, not 128 KiB more.
TEST(ChromaLookupTable, CopiesShareOneTable) {
    ChromaMap map;
    map[3][4] = {5, 6};
    const ChromaLookupTable table(map);
    const ChromaLookupTable copy = table;  // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_EQ(copy.Pairs(), table.Pairs());
    EXPECT_EQ(copy.Pairs()[3 * 256 + 4], (ChromaPair{5, 6}));
}

// The level's kernel against the pair loop on random rows, at every width up to 200
// and a few long ones, the U row starting at every distance from a 64-byte
// boundary (the V row at another), with random guard bytes around both.
TEST_P(ChromaRowKernels, MatchThePairLoopOnRandomRows) {
    const ChromaRowKernel kernel = Kernel();
    const std::vector<NamedMap> maps = Maps();
    for (std::size_t m = 0; m < maps.size(); ++m) {
        const ChromaLookupTable table(maps[m].map);
        for (std::size_t width : Widths()) {
            for (std::size_t alignment = 0; alignment < kAlignments; ++alignment) {
                const std::size_t v_alignment = (alignment * 37 + 11) % kAlignments;
                const bool extremes = alignment % 2 == 1;
                const std::uint32_t seed =
                    kBaseSeed + static_cast<std::uint32_t>((m * 8192 + width) * kAlignments + alignment);
                std::mt19937 random(seed);
                const std::size_t size = width + 2 * kGuardBytes;
                const std::vector<std::uint8_t> u_contents = RandomSamples(size, extremes, random);
                const std::vector<std::uint8_t> v_contents = RandomSamples(size, extremes, random);
                GuardedRow u_plain(u_contents, alignment);
                GuardedRow v_plain(v_contents, v_alignment);
                RunGuarded(u_plain, v_plain, width, [&](std::uint8_t* u, std::uint8_t* v, std::size_t n) {
                    ApplyChromaMapToRowsReference(u, v, n, maps[m].map);
                });
                const std::vector<std::uint8_t> u_want = u_plain.Contents();
                const std::vector<std::uint8_t> v_want = v_plain.Contents();
                {
                    GuardedRow u_fast(u_contents, alignment);
                    GuardedRow v_fast(v_contents, v_alignment);
                    RunGuarded(u_fast, v_fast, width, [&](std::uint8_t* u, std::uint8_t* v, std::size_t n) {
                        kernel(u, v, u, v, n, table);
                    });
                    const std::vector<std::uint8_t> u_got = u_fast.Contents();
                    const std::vector<std::uint8_t> v_got = v_fast.Contents();
                    ASSERT_TRUE(u_got == u_want && v_got == v_want)
                        << Name() << ", map " << maps[m].name << ", width " << width << ", U alignment "
                        << alignment << ", V alignment " << v_alignment
                        << (extremes ? ", extreme samples" : ", uniform samples") << ", seed " << seed << ": "
                        << FirstDifference("U", u_got, u_want) << "; " << FirstDifference("V", v_got, v_want);
                }
            }
        }
    }
}

// Every one of the 65,536 pairs in one row, so that each entry of the map is
// read once; the expected bytes come from the map's defining function, not
// from another kernel. The row is rotated so that the last entry [255][255]
// falls at the start, in the middle of a vector, in its last lane and in the
// row's tail.
TEST_P(ChromaRowKernels, LookUpEveryPairAtItsOwnEntry) {
    struct MapCase {
        const char* name;
        std::function<ChromaPair(int u, int v)> entry;
    };
    // Neighbouring entries differ, and [u][v] differs from [v][u] off the
    // diagonal, so a lookup of the next pair or with U and V crossed shows.
    const std::vector<MapCase> cases = {
        {"(v, u)",
         [](int u, int v) {
             return ChromaPair{Byte(v), Byte(u)};
         }},
        {"scrambled",
         [](int u, int v) {
             return ChromaPair{Byte(u * 7 + v * 3 + 1), Byte(v * 5 + u + 128)};
         }},
    };
    constexpr std::size_t kPairs = 65536;
    constexpr std::size_t kWidth = kPairs + 45;  // 13 pairs past the last whole vector
    constexpr std::size_t kLastPair = kPairs - 1;
    for (const MapCase& c : cases) {
        const ChromaMap map = MapOf(c.entry);
        const ChromaLookupTable table(map);
        for (const std::size_t position : {std::size_t{0}, std::size_t{17}, kLastPair, kWidth - 1}) {
            const std::size_t shift = (kLastPair + kPairs - position % kPairs) % kPairs;
            std::vector<std::uint8_t> u(kWidth), v(kWidth);
            for (std::size_t i = 0; i < kWidth; ++i) {
                const std::size_t pair = (i + shift) % kPairs;
                u[i] = Byte(static_cast<int>(pair >> 8));
                v[i] = Byte(static_cast<int>(pair & 0xFF));
            }
            ASSERT_EQ(u[position], 255);
            ASSERT_EQ(v[position], 255);
            {
                std::vector<std::uint8_t> u_out = u, v_out = v;
                Kernel()(u_out.data(), v_out.data(), u_out.data(), v_out.data(), kWidth, table);
                for (std::size_t i = 0; i < kWidth; ++i) {
                    const ChromaPair want = c.entry(u[i], v[i]);
                    ASSERT_TRUE(u_out[i] == want.u && v_out[i] == want.v)
                        << Name() << ", map " << c.name << ", (255, 255) at " << position << ": pair " << i
                        << " (" << int{u[i]} << ", " << int{v[i]} << ") became (" << int{u_out[i]} << ", "
                        << int{v_out[i]} << "), want (" << int{want.u} << ", " << int{want.v} << ")";
                }
            }
        }
    }
}

}  // namespace
