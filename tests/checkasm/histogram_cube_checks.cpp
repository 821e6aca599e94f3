// The accumulators' table (pair counting) and the cube kernels' table.
#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "histogram/pair_count_kernels.h"
#include "lut/cube.h"
#include "lut/cube_kernels.h"
#include "tests/checkasm/checkasm.h"

namespace checkasm {
namespace {

// Rows of random bytes, of runs of one pair code (flat areas) and of a few
// codes, so that both of the AVX2 kernel's paths are taken.
std::vector<std::uint8_t> PairRow(std::size_t words, int kind, std::mt19937& random) {
    // `words` counts pair codes of two bytes each. Kind 0 keeps these random bytes as they are.
    std::vector<std::uint8_t> bytes = RandomBytes(kGuardBytes + 2 * words + kGuardBytes, random);
    std::uniform_int_distribution<int> few(0, 3);
    for (std::size_t i = 0; i < 2 * words; ++i) {
        std::uint8_t& b = bytes[kGuardBytes + i];
        // Even bytes are 17 and odd ones 200, so each pair in the row is the same and all counts
        // fall on one counter.
        if (kind == 1) b = static_cast<std::uint8_t>(i % 2 == 0 ? 17 : 200);
        // The bytes are 0, 60, 120 or 180, which leaves at most 16 different pairs, so codes
        // repeat often without forming one long run.
        if (kind == 2) b = static_cast<std::uint8_t>(few(random) * 60);
    }
    return bytes;
}

void CheckCountPairs(Checker& checker) {
    const HistogramKernelTable tested = InitHistogramKernels(checker.Level());
    const HistogramKernelTable plain = InitHistogramKernels(KernelLevel::kPlain);
    checker.ExpectEntries("count_pairs", tested.count_pairs, plain.count_pairs, &CountPairsInRow,
                          "CountPairsInRow");
    std::mt19937 random(0x70616972);
    // One counter for each combination of two bytes, 256 x 256.
    std::vector<std::uint32_t> got(65536), want(65536);
    for (const std::size_t words : Widths()) {
        for (int kind = 0; kind < 3; ++kind) {
            checker.Checked();
            // Counters that start other than at zero: a kernel adds to them.
            std::uniform_int_distribution<std::uint32_t> start(0, 1000);
            // Both arrays get the same start values. A kernel that stored its counts instead of
            // adding them would lose the start value and differ from the plain result.
            for (std::size_t c = 0; c < got.size(); ++c) got[c] = want[c] = start(random);
            // The offset depends on both width and kind, so the three kinds of one width start at
            // different alignments.
            GuardedRow row(PairRow(words, kind, random), (words * 3 + kind) % kAlignments);
            // Held only around the two kernel calls and lifted again before the results are
            // compared, so it covers the kernels' own reads of the row.
            row.Poison(true);
            tested.count_pairs(row.Row(), words, got.data());
            plain.count_pairs(row.Row(), words, want.data());
            row.Poison(false);
            // All 65536 counters are compared, not just those of codes in the row, so a count
            // added to the wrong place shows up too.
            const auto mismatch = std::mismatch(got.begin(), got.end(), want.begin());
            if (mismatch.first != got.end()) {
                checker.Fail("count_pairs", "width " + std::to_string(words) +
                                                " pair codes, depth 8, first differing index " +
                                                std::to_string(mismatch.first - got.begin()) + ": " +
                                                std::to_string(*mismatch.first) + " from the kernel, " +
                                                std::to_string(*mismatch.second) + " from the plain one");
                // Also skips the benchmark below, so a kernel that counts wrongly is not timed.
                return;
            }
        }
    }
    if (!checker.Benchmarking()) return;
    constexpr std::size_t kWords = 960, kRows = 512;
    const std::vector<std::uint8_t> picture = RandomBytes(2 * kWords * kRows, random);
    const auto count = [&](PairCountKernel k) {
        return [&, k] {
            // The counters go on growing from pass to pass, since `got` is no longer compared.
            // Rows are 1920 bytes apart, two for each of the 960 codes.
            for (std::size_t y = 0; y < kRows; ++y) k(picture.data() + 2 * kWords * y, kWords, got.data());
        };
    };
    checker.Bench("count_pairs", 2 * kWords * kRows, count(tested.count_pairs), count(plain.count_pairs));
}

Cube RandomCube(int size, std::mt19937& random) {
    Cube cube;
    cube.dimensions = CubeDimensions::kThree;
    cube.size = size;
    // The range goes a little below 0 and above 1, so the cube also has points outside the nominal
    // output range.
    std::uniform_real_distribution<float> value(-0.05f, 1.05f);
    // Three values per point. The dimensions and the size are set first because the number of
    // points follows from them.
    cube.values.resize(cube.Points() * 3);
    for (float& v : cube.values) v = value(random);
    // A wide domain, so that samples fall on the last points as well.
    cube.domain_max = {1.0f, 1.5f, 1.0f};
    return cube;
}

// Tetrahedral comes first in each pair and the 8-bit names precede the 16-bit ones, so
// interpolation k is entry k at 8 bits and entry 2 + k at 16. The kernel arrays in CheckCubes keep
// the same order.
const char* const kCubeNames[4] = {"tetrahedral8", "trilinear8", "tetrahedral16", "trilinear16"};

// Sample is named by the caller and sets the bytes per sample; the kernel type is deduced. Returns
// false at the first mismatch, and CheckCubes then stops.
template <typename Sample, typename Kernel>
bool CheckCubeRows(Checker& checker, const char* name, Kernel tested, Kernel plain, const CubeGrid& grid,
                   int bits, std::mt19937& random) {
    constexpr std::size_t kBytes = sizeof(Sample);
    // `any` spans the whole storage type: 0 to 255 for one byte, 0 to 65535 for two. It goes
    // beyond `level` only at depths from 9 to 15.
    std::uniform_int_distribution<int> level(0, (1 << bits) - 1), any(0, (1 << (8 * kBytes)) - 1);
    for (const std::size_t width : Widths()) {
        for (const Mode& mode : kModes) {
            std::vector<std::vector<std::uint8_t>> planes;
            for (int p = 0; p < 3; ++p) {
                std::vector<std::uint8_t> row =
                    RandomBytes(kGuardBytes + kBytes * width + kGuardBytes, random);
                for (std::size_t x = 0; x < width; ++x) {
                    // Samples of the depth, and a few above it.
                    const int sample = x % 13 == 5 ? any(random) : level(random);
                    // Stores the low byte first; an 8-bit sample takes a single pass.
                    for (std::size_t b = 0; b < kBytes; ++b)
                        row[kGuardBytes + kBytes * x + b] = static_cast<std::uint8_t>(sample >> (8 * b));
                }
                planes.push_back(std::move(row));
            }
            // The offset is a multiple of the sample size, so 16-bit samples stay aligned: width
            // 30 starts one sample in, at 2 bytes.
            if (!checker.CompareRows(
                    name, width, bits, mode, kBytes, planes, kBytes * (width % 29), random,
                    [&](bool is_tested, const std::vector<std::uint8_t*>& rows) {
                        // Three source planes come first, so separate outputs begin at row 3. In
                        // place, each plane is written over its own source.
                        const std::size_t out = mode.in_place ? 0 : 3;
                        const Sample* const in[3] = {reinterpret_cast<const Sample*>(rows[0]),
                                                     reinterpret_cast<const Sample*>(rows[1]),
                                                     reinterpret_cast<const Sample*>(rows[2])};
                        Sample* const written[3] = {reinterpret_cast<Sample*>(rows[out]),
                                                    reinterpret_cast<Sample*>(rows[out + 1]),
                                                    reinterpret_cast<Sample*>(rows[out + 2])};
                        (is_tested ? tested : plain)(in, written, width, grid);
                    }))
                return false;
        }
    }
    return true;
}

void CheckCubes(Checker& checker) {
    const CubeKernelTable tested = InitCubeKernels(checker.Level());
    const CubeKernelTable plain = InitCubeKernels(KernelLevel::kPlain);
    // Index 0 is tetrahedral and 1 trilinear in all four arrays. The order has to stay the same,
    // or a tested kernel would be compared with the plain one of the other interpolation.
    const Cube8RowKernel tested8[2] = {tested.tetrahedral8, tested.trilinear8};
    const Cube8RowKernel plain8[2] = {plain.tetrahedral8, plain.trilinear8};
    const Cube16RowKernel tested16[2] = {tested.tetrahedral16, tested.trilinear16};
    const Cube16RowKernel plain16[2] = {plain.tetrahedral16, plain.trilinear16};
    for (int k = 0; k < 2; ++k) {
        checker.ExpectOwnEntry(kCubeNames[k], tested8[k], plain8[k]);
        checker.ExpectOwnEntry(kCubeNames[2 + k], tested16[k], plain16[k]);
    }
    std::mt19937 random(0x63756265);
    // Size 2 is the smallest case, with a single cell between its points; 17 and 33 have 16 and 32
    // cells along an axis.
    for (const int size : {2, 17, 33}) {
        const Cube cube = RandomCube(size, random);
        // A grid is made for one sample depth, so the same cube gets a new one for each depth
        // tested.
        const CubeGrid grid8 = MakeCubeGrid(cube, 8);
        for (int k = 0; k < 2; ++k) {
            if (!CheckCubeRows<std::uint8_t>(checker, kCubeNames[k], tested8[k], plain8[k], grid8, 8, random))
                return;
        }
        for (int bits = 9; bits <= 16; ++bits) {
            const CubeGrid grid = MakeCubeGrid(cube, bits);
            // Both interpolations at 10 and 16 bits, one in turn at the others.
            for (int k = 0; k < 2; ++k) {
                // Odd depths take k = 1, trilinear, and even ones k = 0, tetrahedral: 9 bits runs
                // trilinear16 and 12 bits tetrahedral16.
                if (bits != 10 && bits != 16 && k != bits % 2) continue;
                if (!CheckCubeRows<std::uint16_t>(checker, kCubeNames[2 + k], tested16[k], plain16[k], grid,
                                                  bits, random))
                    return;
            }
        }
    }
    if (!checker.Benchmarking()) return;
    constexpr std::size_t kWidth = 1920, kRows = 32;
    const CubeGrid grid = MakeCubeGrid(RandomCube(33, random), 16);
    const CubeGrid grid8 = MakeCubeGrid(RandomCube(33, random), 8);
    std::vector<std::uint16_t> planes(3 * kWidth * kRows), out(planes.size());
    std::uniform_int_distribution<int> sample(0, 0xFFFF);
    for (auto& s : planes) s = static_cast<std::uint16_t>(sample(random));
    // Each 16-bit sample is narrowed to its low byte, 0x1234 to 0x34, so the 8-bit planes are
    // random over their full range too.
    std::vector<std::uint8_t> planes8(planes.begin(), planes.end()), out8(planes8.size());
    // Every row of the three planes through `kernel`, at either sample size.
    const auto rows = [](const auto& in_planes, auto& out_planes, auto kernel, const CubeGrid& cube) {
        // The closure holds references to the planes and the cube and a copy of the kernel
        // pointer. The vectors and grids must therefore outlive it, as they do here.
        return [&in_planes, &out_planes, kernel, &cube] {
            using Sample = typename std::remove_cvref_t<decltype(in_planes)>::value_type;
            for (std::size_t y = 0; y < kRows; ++y) {
                // The planes follow one another in a single vector, 1920 x 32 = 61440 samples
                // apart, so `at` finds the same row in each.
                const std::size_t at = y * kWidth, plane = kWidth * kRows;
                const Sample* const in[3] = {&in_planes[at], &in_planes[plane + at],
                                             &in_planes[2 * plane + at]};
                Sample* const o[3] = {&out_planes[at], &out_planes[plane + at], &out_planes[2 * plane + at]};
                kernel(in, o, kWidth, cube);
            }
        };
    };
    for (int k = 0; k < 2; ++k) {
        // The count given is pixels, 1920 x 32, although each pixel takes a sample from all three
        // planes.
        checker.Bench(kCubeNames[k], kWidth * kRows, rows(planes8, out8, tested8[k], grid8),
                      rows(planes8, out8, plain8[k], grid8));
        checker.Bench(kCubeNames[2 + k], kWidth * kRows, rows(planes, out, tested16[k], grid),
                      rows(planes, out, plain16[k], grid));
    }
}

}  // namespace

void CheckHistogramKernels(Checker& checker) { CheckCountPairs(checker); }

void CheckCubeKernels(Checker& checker) { CheckCubes(checker); }

}  // namespace checkasm
