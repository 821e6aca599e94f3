// The entries of the filters' table for samples of 9 to 16 bits: the curve
// row and the two chroma scales, at every depth, with stray bits above the
// depth; and the matched scale over every 10-bit pair and across the fine
// squares at 16 bits.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kernels/kernel_table.h"
#include "matching/polar_matching.h"
#include "matching/radius_scale.h"
#include "tests/checkasm/checkasm.h"
#include "tests/support/chroma_cases.h"

namespace checkasm {
namespace {

// Compares the kernels for samples stored in 16 bits with the plain ones at depths from 9 to 16
// bits. Rows are made as bytes between guards, and Samples views them as 16-bit values when a
// kernel is called. CheckDeepKernels builds both tables and checks their entries, then runs the
// curve row, the chroma rows at many widths, the large windows of pairs and the benchmarks. A
// MatchedRadiusScale or SaturationRadiusScale is built once for the checker's level, and the
// tested and the plain kernel share it. Matched chroma has to agree exactly, while the saturation
// gamma may differ by one level.
constexpr int kLowestDepth = 9;
constexpr int kHighestDepth = 16;

// Samples of `bits` as bytes between guards; below 16 bits every seventh
// has stray bits above the depth.
std::vector<std::uint8_t> DeepRow(std::size_t width, int bits, std::mt19937& random) {
    // Two bytes per sample. The bytes between the guards are all overwritten below, so only the
    // guards keep these random values.
    std::vector<std::uint8_t> bytes = RandomBytes(kGuardBytes + 2 * width + kGuardBytes, random);
    std::uniform_int_distribution<int> level(0, (1 << bits) - 1), any(0, 0xFFFF);
    for (std::size_t x = 0; x < width; ++x) {
        // Samples 3, 10, 17 and so on are drawn from all 16 bits. At 10 bits the others stay
        // within 0 to 1023, while these may reach 65535; at 16 bits the two ranges are the same.
        const int sample = x % 7 == 3 ? any(random) : level(random);
        // Low byte first, the order in which a little-endian machine reads the pair back: 0x03A5
        // is stored as A5, 03.
        bytes[kGuardBytes + 2 * x] = static_cast<std::uint8_t>(sample);
        bytes[kGuardBytes + 2 * x + 1] = static_cast<std::uint8_t>(sample >> 8);
    }
    return bytes;
}

// The address must be even for 16-bit access. The checks here see to that by asking only for even
// alignments.
std::uint16_t* Samples(std::uint8_t* row) { return reinterpret_cast<std::uint16_t*>(row); }

void CheckDeepCurveRow(Checker& checker, const KernelTable& tested, const KernelTable& plain) {
    std::mt19937 random(0x64637276);
    for (int bits = kLowestDepth; bits <= kHighestDepth; ++bits) {
        // One entry per value of the depth: 512 at 9 bits, 65536 at 16.
        DeepCurve curve(std::size_t{1} << bits);
        std::uniform_int_distribution<int> level(0, 0xFFFF);
        // Entries take any 16-bit value, even above the depth, so a kernel that drops high bits of
        // what it looks up is noticed.
        for (auto& entry : curve) entry = static_cast<std::uint16_t>(level(random));
        const DeepCurveTable table(curve);
        for (const std::size_t width : Widths()) {
            for (const Mode& mode : kModes) {
                // The alignment is a whole number of samples, from 0 to 62 bytes: width 33 starts
                // 2 bytes in. An odd offset would split the 16-bit samples.
                if (!checker.CompareRows("deep_curve_row", width, bits, mode, 2,
                                         {DeepRow(width, bits, random)}, 2 * (width % 32), random,
                                         [&](bool is_tested, const std::vector<std::uint8_t*>& rows) {
                                             const DeepCurveRowKernel k =
                                                 is_tested ? tested.deep_curve_row : plain.deep_curve_row;
                                             k(Samples(rows[0]), Samples(mode.in_place ? rows[0] : rows[1]),
                                               width, table);
                                         }))
                    return;
            }
        }
    }
}

// A grid of every 8-bit radius with the scale that `scale` gives its index.
std::vector<RadiusScale> GridOf(const std::function<double(int index)>& scale) {
    // The matching is run only to get a list with its radii filled in; the loop below replaces
    // each scale. The function gets the position in the list, not the radius.
    std::vector<RadiusScale> grid = MatchRadiusScales(RandomChroma(1, 20.0), RandomChroma(2, 35.0));
    for (std::size_t i = 0; i < grid.size(); ++i) grid[i].scale = scale(static_cast<int>(i));
    return grid;
}

// The name appears in failure messages and also decides which sets get the 16-bit window, so it is
// more than a label. It is a bare pointer, which suits the string literals used here.
struct ScaleSet {
    const char* name;
    std::vector<RadiusScale> grid;
};

// Scales that the matching gives, and scales chosen to put scaled offsets
// on or a hair from rounding boundaries, to change steeply between grid
// radii, or to leave single precision's range.
std::vector<ScaleSet> KernelScaleSets() {
    const double nan = std::nan("");
    std::vector<RadiusScale> unordered = MatchRadiusScales(RandomChroma(3, 40.0), RandomChroma(4, 10.0));
    // The two entries trade places whole, so each radius keeps its own scale and only the order of
    // the list changes.
    std::swap(unordered[10], unordered[11]);
    // An offset of 5 scaled by 0.5 is 2.5, right on a rounding boundary. With 2^-30 added to the
    // scale it lies just above, yet in single precision that scale rounds back to 0.5, so a kernel
    // must notice when its single-precision result is too close to call. The same holds for 1.5
    // less 2^-28, which becomes 1.5 as a float.
    return {
        {"matched", MatchRadiusScales(RandomChroma(1, 20.0), RandomChroma(2, 35.0))},
        {"matched outward", MatchRadiusScales(RandomChroma(3, 40.0), RandomChroma(4, 10.0))},
        {"empty target", MatchRadiusScales(RandomChroma(5, 10.0), ChromaTable{})},
        {"halves", GridOf([](int) { return 0.5; })},
        {"a hair above halves", GridOf([](int) { return 0.5 + 0x1p-30; })},
        {"a hair below three halves", GridOf([](int) { return 1.5 - 0x1p-28; })},
        {"quarters and three quarters", GridOf([](int i) { return i % 2 ? 0.25 : 0.75; })},
        {"steep", GridOf([](int i) { return i % 2 ? 0.2 : 1.8; })},
        {"full mantissas", GridOf([](int i) { return std::sqrt(2.0) + 0.3 * std::sin(i); })},
        {"negative", GridOf([](int i) { return -1.0 - 0.001 * i; })},
        {"beyond single precision", GridOf([](int i) { return i % 50 == 7 ? 1e6 : 1.0 + 1e-4 * i; })},
        {"some without a value", GridOf([nan](int i) { return i % 40 < 3 ? nan : 0.9; })},
        {"infinite", GridOf([](int i) { return i == 30 ? HUGE_VAL : 1.1; })},
        {"out of order", unordered},
    };
}

// A row of U and a row of V: random pairs (with stray high bits below 16
// bits), pairs on and next to grid radii, and the edge pairs, by `kind`.
std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> ChromaRows(std::size_t width, int bits,
                                                                           int kind, std::mt19937& random) {
    std::vector<std::uint8_t> u = RandomBytes(kGuardBytes + 2 * width + kGuardBytes, random), v = u;
    // The copy above only gave v its size. New random bytes make its guards differ from those of
    // u.
    v = RandomBytes(v.size(), random);
    // `step` is one 8-bit level at this depth and `neutral` the centre: 4 and 512 at 10 bits, 256
    // and 32768 at 16.
    const int step = 1 << (bits - 8), neutral = 1 << (bits - 1);
    // Random samples run from 0 to 65535 at every depth, so at 10 bits most of them have bits set
    // above 1023.
    const int highest = bits < 16 ? 0xFFFF : (1 << bits) - 1;
    std::uniform_int_distribution<int> any(0, highest), level(-128, 127), near(-1, 1);
    const std::vector<std::pair<int, int>> edges = EdgePairs(bits);
    for (std::size_t x = 0; x < width; ++x) {
        // The two draws are made for each kind, though only kind 0 keeps them.
        int a = any(random), b = any(random);
        if (kind == 1) {
            // At 10 bits a level of 3 gives 512 + 3 * 4 = 524. Pairs at even positions stay on
            // whole 8-bit levels, and at odd ones each sample moves by -1, 0 or 1.
            a = neutral + level(random) * step + (x % 2 == 0 ? 0 : near(random));
            b = neutral + level(random) * step + (x % 2 == 0 ? 0 : near(random));
        } else if (kind == 2) {
            // The edge pairs are taken in order from the first, so a row shorter than the list
            // reaches only its beginning.
            std::tie(a, b) = edges[x % edges.size()];
        }
        // The lowest level lands on 0 at each depth, and a shift of -1 then gives -1. Without the
        // clamp the stored bytes would read as 65535, far from the radius meant.
        a = std::clamp(a, 0, 0xFFFF);
        b = std::clamp(b, 0, 0xFFFF);
        u[kGuardBytes + 2 * x] = static_cast<std::uint8_t>(a);
        u[kGuardBytes + 2 * x + 1] = static_cast<std::uint8_t>(a >> 8);
        v[kGuardBytes + 2 * x] = static_cast<std::uint8_t>(b);
        v[kGuardBytes + 2 * x + 1] = static_cast<std::uint8_t>(b >> 8);
    }
    return {u, v};
}

// A template because the matched and the gamma kernels take different scale types but the same
// other arguments. Returns false at the first mismatch, which the caller takes as the sign to stop
// altogether.
template <typename Scale, typename Kernel>
bool CheckChromaRowsOf(Checker& checker, const std::string& name, Kernel tested, Kernel plain,
                       const Scale& scale, int bits, int tolerance, std::mt19937& random) {
    for (const std::size_t width : Widths()) {
        for (const Mode& mode : kModes) {
            // The kind of row follows the width: multiples of 3 get random pairs, width 7 gets
            // pairs near grid radii and width 8 the edge pairs.
            const auto [u, v] = ChromaRows(width, bits, static_cast<int>(width % 3), random);
            if (!checker.CompareRows(
                    name, width, bits, mode, 2, {u, v}, 2 * (width % 32), random,
                    [&](bool is_tested, const std::vector<std::uint8_t*>& rows) {
                        // Sources are rows 0 and 1. Outputs go to rows 2 and 3, or back over the
                        // sources in place.
                        const std::size_t out = mode.in_place ? 0 : 2;
                        (is_tested ? tested : plain)(Samples(rows[0]), Samples(rows[1]), Samples(rows[out]),
                                                     Samples(rows[out + 1]), static_cast<int>(width), bits,
                                                     scale);
                    },
                    tolerance))
                return false;
        }
    }
    return true;
}

void CheckChromaRows(Checker& checker, const KernelTable& tested, const KernelTable& plain) {
    std::mt19937 random(0x63687261);
    const std::vector<ScaleSet> sets = KernelScaleSets();
    for (int bits = kLowestDepth; bits <= kHighestDepth; ++bits) {
        // Every set at 9, 12 and 16 bits; a third of them in turn at the others.
        const bool every_set = bits == 9 || bits == 12 || bits == 16;
        // At 10 bits this takes sets 1, 4, 7, 10 and 13, at 11 bits 2, 5, 8 and 11, and at 15 bits
        // 0, 3, 6, 9 and 12. The reduced depths together thus still cover all the sets.
        for (std::size_t s = every_set ? 0 : static_cast<std::size_t>(bits) % 3; s < sets.size();
             s += every_set ? 1 : 3) {
            const MatchedRadiusScale scale(sets[s].grid, checker.Level());
            if (!CheckChromaRowsOf(checker, std::string("matched_chroma_row (") + sets[s].name + ")",
                                   tested.matched_chroma_row, plain.matched_chroma_row, scale, bits, 0,
                                   random))
                return;
        }
        // The saturation gamma's fast form keeps within a level of the plain loop.
        for (const double gamma : {0.5, 0.6, 1.7}) {
            // The second argument alternates with the depth, 127 at odd depths and 100 at even
            // ones, so both values are tried with each gamma.
            const SaturationRadiusScale scale(gamma, bits % 2 ? 127.0 : 100.0, checker.Level());
            if (!CheckChromaRowsOf(checker, "gamma_chroma_row (gamma " + std::to_string(gamma) + ")",
                                   tested.gamma_chroma_row, plain.gamma_chroma_row, scale, bits, 1, random))
                return;
        }
    }
}

// Every pair of a 1024 x 1024 window, through the tested and the plain
// entry, row by row; false (having said where) at the first pair where they
// differ.
bool SameOverWindow(Checker& checker, const std::string& name, const KernelTable& tested,
                    const KernelTable& plain, int bits, const std::vector<RadiusScale>& grid, int u_start,
                    int v_start, int v_step) {
    constexpr int kSide = 1024;
    const MatchedRadiusScale scale(grid, checker.Level());
    std::vector<std::uint16_t> u(kSide), v(kSide), u_fast(kSide), v_fast(kSide), u_plain(kSide),
        v_plain(kSide);
    // U rises by one along the row and is the same for all rows, so it is filled once. The start
    // plus 1023 has to fit in 16 bits.
    for (int x = 0; x < kSide; ++x) u[static_cast<std::size_t>(x)] = static_cast<std::uint16_t>(u_start + x);
    for (int y = 0; y < kSide; ++y) {
        // V is constant along a row and moves by v_step from row to row. A step of -1 from 32768
        // ends at 31745.
        std::fill(v.begin(), v.end(), static_cast<std::uint16_t>(v_start + v_step * y));
        // Both kernels write to buffers of their own, so the inputs stay intact for the next row
        // and for the failure message.
        tested.matched_chroma_row(u.data(), v.data(), u_fast.data(), v_fast.data(), kSide, bits, scale);
        plain.matched_chroma_row(u.data(), v.data(), u_plain.data(), v_plain.data(), kSide, bits, scale);
        // Counted once per row, so a full window adds 1024 checks.
        checker.Checked();
        for (int x = 0; x < kSide; ++x) {
            const auto i = static_cast<std::size_t>(x);
            // Both outputs must be equal, with no tolerance; one differing sample is enough to
            // fail the pair.
            if (u_fast[i] == u_plain[i] && v_fast[i] == v_plain[i]) continue;
            checker.Fail(name, "width " + std::to_string(kSide) + ", depth " + std::to_string(bits) +
                                   ", pair (" + std::to_string(u[i]) + ", " + std::to_string(v[i]) +
                                   "), first differing index " + std::to_string(x) + ": (" +
                                   std::to_string(u_fast[i]) + ", " + std::to_string(v_fast[i]) +
                                   ") from the kernel, (" + std::to_string(u_plain[i]) + ", " +
                                   std::to_string(v_plain[i]) + ") from the plain one");
            return false;
        }
    }
    return true;
}

void CheckMatchedChromaWindows(Checker& checker, const KernelTable& tested, const KernelTable& plain) {
    if (checker.Level() == KernelLevel::kPlain) return;  // the plain entry against itself
    // Starting at (0, 0) with a step of 1, the 1024 x 1024 window holds each pair of 10-bit
    // samples exactly once, 1048576 in all.
    for (const ScaleSet& set : KernelScaleSets()) {
        // Every 10-bit pair.
        if (!SameOverWindow(checker, std::string("matched_chroma_row (") + set.name + ")", tested, plain, 10,
                            set.grid, 0, 0, 1))
            return;
        // Every 16-bit pair of a window from 6 to 11 8-bit levels off centre,
        // where the tabulated root changes from sixteenths of a square to
        // whole squares, with the scales that change most there.
        const std::string name = set.name;
        // These strings must match the names in KernelScaleSets. If a set is renamed there, its
        // 16-bit window is skipped without any message.
        if (name != "matched" && name != "steep" && name != "full mantissas") continue;
        // U runs from 1536 to 2559 above the centre and V from 0 to 1023 below it. With 256 to an
        // 8-bit level, the distances go from 6 levels to about 10.8 at the far corner.
        if (!SameOverWindow(checker, "matched_chroma_row (" + name + ")", tested, plain, 16, set.grid,
                            (1 << 15) + 1536, 1 << 15, -1))
            return;
    }
}

void BenchDeepKernels(Checker& checker, const KernelTable& tested, const KernelTable& plain) {
    // Leaves before the large buffers, curves and scales are built, which only the timing needs.
    if (!checker.Benchmarking()) return;
    constexpr std::size_t kWidth = 1920, kRows = 128;
    std::mt19937 random(2);
    for (const int bits : {10, 16}) {
        // Two planes of 128 rows, one after the other: the first serves as U and the second as V.
        std::vector<std::uint16_t> src(kWidth * kRows * 2), dst(src.size());
        std::uniform_int_distribution<int> level(0, (1 << bits) - 1), noise(-4, 3);
        // Smooth chroma with a little noise, as pictures have.
        for (std::size_t i = 0; i < src.size(); ++i) {
            // The wave swings 40 8-bit levels either way, and each row shifts its phase by one
            // radian.
            const double wave =
                40 * std::sin(static_cast<double>(i % kWidth) / 18.0 + static_cast<double>(i / kWidth));
            // The sum is in 8-bit levels and is scaled to the depth afterwards: 128 becomes 512 at
            // 10 bits and 32768 at 16. The clamp keeps the result within the depth.
            src[i] = static_cast<std::uint16_t>(std::clamp(
                (128 + wave + noise(random)) * std::ldexp(1.0, bits - 8), 0.0, std::ldexp(1.0, bits) - 1));
        }
        DeepCurve curve(std::size_t{1} << bits);
        // A reversed curve: at 10 bits, 0 gives 1023 and 1023 gives 0.
        for (std::size_t s = 0; s < curve.size(); ++s)
            curve[s] = static_cast<std::uint16_t>(curve.size() - 1 - s);
        const DeepCurveTable table(curve);
        const std::size_t half = src.size() / 2;
        const auto curve_rows = [&](DeepCurveRowKernel k) {
            return [&, k] {
                // The curve row treats samples singly, so it runs over both planes, which is why
                // its count passed to Bench is twice that of the chroma kernels.
                for (std::size_t y = 0; y < 2 * kRows; ++y)
                    k(src.data() + y * kWidth, dst.data() + y * kWidth, kWidth, table);
            };
        };
        const std::string depth = " " + std::to_string(bits) + " bits";
        checker.Bench("deep_curve_row" + depth, kWidth * kRows * 2, curve_rows(tested.deep_curve_row),
                      curve_rows(plain.deep_curve_row));
        const MatchedRadiusScale matched(MatchRadiusScales(RandomChroma(1, 25.0), RandomChroma(2, 40.0)),
                                         checker.Level());
        const SaturationRadiusScale gamma(0.5, 127.0, checker.Level());
        // Serves both kinds of kernel. The closure copies the kernel but only refers to the scale,
        // so `matched` and `gamma` must live until Bench returns.
        const auto chroma = [&](auto k, const auto& scale) {
            return [&, k] {
                for (std::size_t y = 0; y < kRows; ++y) {
                    const std::size_t at = y * kWidth;
                    k(src.data() + at, src.data() + half + at, dst.data() + at, dst.data() + half + at,
                      static_cast<int>(kWidth), bits, scale);
                }
            };
        };
        checker.Bench("matched_chroma_row" + depth, kWidth * kRows,
                      chroma(tested.matched_chroma_row, matched), chroma(plain.matched_chroma_row, matched));
        checker.Bench("gamma_chroma_row" + depth, kWidth * kRows, chroma(tested.gamma_chroma_row, gamma),
                      chroma(plain.gamma_chroma_row, gamma));
    }
}

}  // namespace

void CheckDeepKernels(Checker& checker) {
    const KernelTable tested = InitKernels(checker.Level());
    const KernelTable plain = InitKernels(KernelLevel::kPlain);
    // The curve entry is also compared with a named plain function. The two chroma entries below
    // are only compared between the tables.
    checker.ExpectEntries("deep_curve_row", tested.deep_curve_row, plain.deep_curve_row, &ApplyDeepCurveToRow,
                          "ApplyDeepCurveToRow");
    checker.ExpectOwnEntry("matched_chroma_row", tested.matched_chroma_row, plain.matched_chroma_row);
    checker.ExpectOwnEntry("gamma_chroma_row", tested.gamma_chroma_row, plain.gamma_chroma_row);
    CheckDeepCurveRow(checker, tested, plain);
    CheckChromaRows(checker, tested, plain);
    CheckMatchedChromaWindows(checker, tested, plain);
    BenchDeepKernels(checker, tested, plain);
}

}  // namespace checkasm
