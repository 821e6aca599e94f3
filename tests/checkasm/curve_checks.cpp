// The 8-bit entries of the filters' table: the curve row, the eight pixel
// rows and the chroma row.
#include <string>
#include <vector>

#include "kernels/kernel_table.h"
#include "matching/match_curve.h"
#include "tests/checkasm/checkasm.h"

namespace checkasm {
namespace {

// Compares the 8-bit row kernels of a table built at the checker's level with those of the plain
// table, on random rows, then times both. CheckCurveKernels builds the two tables, checks which
// functions they hold, and passes both to the curve, pixel, chroma and benchmark functions in
// turn. Each comparison gives CompareRows a lambda that runs one kernel on the rows it receives
// and picks the tested or the plain one by a flag. The checks seed their own generators with fixed
// numbers, so the data of one does not depend on what ran before it.
Curve RandomCurve(std::mt19937& random) {
    Curve curve{};
    const std::vector<std::uint8_t> bytes = RandomBytes(curve.size(), random);
    std::copy(bytes.begin(), bytes.end(), curve.begin());
    return curve;
}

// The row proper starts kGuardBytes in. The guards on both sides are random as well, so callers
// ask only for the bytes that the kernel is to process.
std::vector<std::uint8_t> Guarded(std::size_t bytes, std::mt19937& random) {
    return RandomBytes(kGuardBytes + bytes + kGuardBytes, random);
}

// Curves that show a lookup from the wrong half, slice or channel: reversed,
// alternating top bits, constant.
std::vector<Curve> CurvesFor(std::mt19937& random) {
    Curve reversed{}, alternating{}, full{};
    for (int v = 0; v < 256; ++v) {
        // Entry 0 holds 255 and entry 200 holds 55, so no two inputs share an output and a lookup
        // at a wrong index gives a wrong byte.
        reversed[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(255 - v);
        // Odd values map to themselves and even ones have their top bit flipped: 2 gives 130, 3
        // gives 3, 200 gives 72. Neighbouring entries thus lie in opposite halves of the value
        // range.
        alternating[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>((v & 1) ? v : v ^ 0x80);
    }
    // With this curve the right output is 255 whatever the input, so any other byte was not looked
    // up.
    full.fill(255);
    return {RandomCurve(random), reversed, alternating, full, IdentityCurve()};
}

void CheckCurveRow(Checker& checker, const KernelTable& tested, const KernelTable& plain) {
    std::mt19937 random(0x6b65726e);
    const std::vector<Curve> curves = CurvesFor(random);
    for (const std::size_t width : Widths()) {
        // One curve per width keeps the run short: with five curves, width 7 takes index 2, the
        // alternating one. The loop at the end of the function runs them all at one width.
        const Curve& curve = curves[width % curves.size()];
        for (const Mode& mode : kModes) {
            const std::size_t alignment = width % kAlignments;
            if (!checker.CompareRows("curve_row", width, 8, mode, 1, {Guarded(width, random)}, alignment,
                                     random, [&](bool is_tested, const std::vector<std::uint8_t*>& rows) {
                                         const CurveRowKernel k =
                                             is_tested ? tested.curve_row : plain.curve_row;
                                         // In place, source and destination are the same row, so a
                                         // kernel that stores before it has loaded all it needs
                                         // would read its own output.
                                         k(rows[0], mode.in_place ? rows[0] : rows[1], width, curve);
                                     }))
                return;
        }
    }
    // Every value in every byte position of a vector.
    std::vector<std::uint8_t> every(kGuardBytes + 1024 + kGuardBytes);
    // Four adjacent bytes share a value, so 1024 bytes run through 0 to 255 once: offset 10 holds
    // 2 and offset 1023 holds 255.
    for (std::size_t i = 0; i < 1024; ++i) every[kGuardBytes + i] = static_cast<std::uint8_t>(i / 4);
    for (std::size_t c = 0; c < curves.size(); ++c) {
        // The result is not used here, so a mismatch with one curve does not keep the others from
        // being run.
        checker.CompareRows("curve_row", 1024, 8, kModes[0], 1, {every}, 0, random,
                            [&](bool is_tested, const std::vector<std::uint8_t*>& rows) {
                                (is_tested ? tested.curve_row : plain.curve_row)(rows[0], rows[0], 1024,
                                                                                 curves[c]);
                            });
    }
}

void CheckPixelRows(Checker& checker, const KernelTable& tested, const KernelTable& plain) {
    std::mt19937 random(0x70697865);
    for (unsigned index = 0; index < kPixelKernelCount; ++index) {
        const std::string name = "pixel_row[" + std::to_string(index) + "]";
        const ChannelFlags flags = FlagsOfPixelKernel(index);
        // Carries a failure out of the two inner loops. A kernel stops at its first mismatch, and
        // the outer loop still goes on to the next index.
        bool ok = true;
        for (const std::size_t width : Widths()) {
            // Three separate random curves, so that a kernel which applies one channel's curve to
            // another gives different bytes.
            const ChannelCurveSet curves = {RandomCurve(random), RandomCurve(random), RandomCurve(random)};
            for (const Mode& mode : kModes) {
                // The row holds `width` bytes and the kernel gets the same number, so widths count
                // bytes here, not pixels. The factor 7 makes the alignment move in larger steps
                // than the width does.
                ok = checker.CompareRows(
                    name, width, 8, mode, 1, {Guarded(width, random)}, (width * 7) % kAlignments, random,
                    [&](bool is_tested, const std::vector<std::uint8_t*>& rows) {
                        // The kernel is fetched through PixelRow(flags) and not by index, so the
                        // choice by flags is exercised along with the kernel.
                        const PixelRowKernel k = is_tested ? tested.PixelRow(flags) : plain.PixelRow(flags);
                        k(rows[0], mode.in_place ? rows[0] : rows[1], width, curves);
                    });
                if (!ok) break;
            }
            if (!ok) break;
        }
    }
}

ChromaMap RandomMap(std::mt19937& random) {
    ChromaMap map;
    std::uniform_int_distribution<int> byte(0, 255);
    for (int u = 0; u < 256; ++u) {
        // Both members of an entry depend on the pair (u, v), so a kernel has to use both samples
        // for each output. Braced initialisers are evaluated left to right, which fixes the order
        // of the two draws.
        for (int v = 0; v < 256; ++v)
            map[u][v] = {static_cast<std::uint8_t>(byte(random)), static_cast<std::uint8_t>(byte(random))};
    }
    return map;
}

void CheckChromaRow(Checker& checker, const KernelTable& tested, const KernelTable& plain) {
    std::mt19937 random(0x706f6c72);
    // A random map, and one that exchanges the samples (each read before
    // either is written).
    ChromaMap swap;
    // The pair (10, 200) becomes (200, 10). In place, a kernel that stored the new U before using
    // the old one would then write 200 to both rows.
    for (int u = 0; u < 256; ++u) {
        for (int v = 0; v < 256; ++v)
            swap[u][v] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(u)};
    }
    const ChromaLookupTable tables[] = {ChromaLookupTable(RandomMap(random)), ChromaLookupTable(swap)};
    for (const std::size_t width : Widths()) {
        // Even widths use the random map and odd widths the exchanging one.
        const ChromaLookupTable& table = tables[width % 2];
        for (const Mode& mode : kModes) {
            if (!checker.CompareRows(
                    "chroma_row", width, 8, mode, 1, {Guarded(width, random), Guarded(width, random)},
                    (width * 5) % kAlignments, random,
                    [&](bool is_tested, const std::vector<std::uint8_t*>& rows) {
                        const ChromaRowKernel k = is_tested ? tested.chroma_row : plain.chroma_row;
                        // The rows arrive with the two sources first and the destinations after
                        // them, so outputs are rows 2 and 3, or rows 0 and 1 again in place.
                        const std::size_t out = mode.in_place ? 0 : 2;
                        k(rows[0], rows[1], rows[out], rows[out + 1], width, table);
                    }))
                return;
        }
    }
}

void BenchCurveKernels(Checker& checker, const KernelTable& tested, const KernelTable& plain) {
    constexpr std::size_t kWidth = 1920, kRows = 256;
    std::mt19937 random(1);
    // Four bytes for each of 1920 x 256 pixels. The pixel kernels use the whole buffer, the curve
    // row its first quarter, and the chroma row a quarter from the start of each half.
    std::vector<std::uint8_t> src = RandomBytes(kWidth * 4 * kRows, random), dst(src.size());
    const Curve curve = RandomCurve(random);
    const ChannelCurveSet curves = {curve, curve, curve};
    const ChromaLookupTable table(RandomMap(random));
    // Turns a function for one row into a closure that runs it over all rows. The closure keeps
    // its own copy of `row`, but refers to the buffers, which must outlive it.
    const auto rows = [&](const std::function<void(const std::uint8_t*, std::uint8_t*)>& row) {
        return [&, row] {
            for (std::size_t y = 0; y < kRows; ++y) row(src.data() + y * kWidth, dst.data() + y * kWidth);
        };
    };
    checker.Bench(
        "curve_row", kWidth * kRows,
        rows([&](const std::uint8_t* s, std::uint8_t* d) { tested.curve_row(s, d, kWidth, curve); }),
        rows([&](const std::uint8_t* s, std::uint8_t* d) { plain.curve_row(s, d, kWidth, curve); }));
    for (unsigned index = 0; index < kPixelKernelCount; ++index) {
        const auto pixels = [&](PixelRowKernel k) {
            return [&, k] {
                // Both the stride and the kernel's width are 7680 bytes, four for each of 1920
                // pixels.
                for (std::size_t y = 0; y < kRows; ++y)
                    k(src.data() + y * kWidth * 4, dst.data() + y * kWidth * 4, kWidth * 4, curves);
            };
        };
        checker.Bench("pixel_row[" + std::to_string(index) + "]", kWidth * 4 * kRows,
                      pixels(tested.pixel_row[index]), pixels(plain.pixel_row[index]));
    }
    // U is read from the first half and V from the second. Each needs 1920 x 256 = 491520 bytes
    // and a half has 983040, so the two planes cannot overlap.
    const std::size_t half = src.size() / 2;
    const auto chroma = [&](ChromaRowKernel k) {
        return [&, k] {
            for (std::size_t y = 0; y < kRows; ++y) {
                const std::size_t at = y * kWidth;
                k(src.data() + at, src.data() + half + at, dst.data() + at, dst.data() + half + at, kWidth,
                  table);
            }
        };
    };
    checker.Bench("chroma_row", kWidth * kRows, chroma(tested.chroma_row), chroma(plain.chroma_row));
}

}  // namespace

void CheckCurveKernels(Checker& checker) {
    const KernelTable tested = InitKernels(checker.Level());
    const KernelTable plain = InitKernels(KernelLevel::kPlain);
    // The plain table holds the plain kernels; above it, every 8-bit entry
    // is the level's own.
    checker.ExpectEntries("curve_row", tested.curve_row, plain.curve_row, &ApplyCurveToRow,
                          "ApplyCurveToRow");
    checker.ExpectEntries("chroma_row", tested.chroma_row, plain.chroma_row, &ApplyChromaMapToRows,
                          "ApplyChromaMapToRows");
    for (unsigned index = 0; index < kPixelKernelCount; ++index) {
        // PlainPixelRowKernel gives the expected plain function for the same flags, so an entry
        // stored under the wrong index is noticed before any pixels are compared.
        checker.ExpectEntries("pixel_row[" + std::to_string(index) + "]", tested.pixel_row[index],
                              plain.pixel_row[index], PlainPixelRowKernel(FlagsOfPixelKernel(index)),
                              "the plain kernel");
    }
    CheckCurveRow(checker, tested, plain);
    CheckPixelRows(checker, tested, plain);
    CheckChromaRow(checker, tested, plain);
    BenchCurveKernels(checker, tested, plain);
}

}  // namespace checkasm
