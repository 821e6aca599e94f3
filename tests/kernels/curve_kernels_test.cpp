#include "kernels/curve_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/kernel_level.h"
#include "kernels/kernel_table.h"
#include "matching/match_curve.h"
#include "tests/support/guarded_row.h"
#include "tests/support/kernel_levels.h"

namespace {

constexpr std::uint32_t kBaseSeed = 0x6b65726e;

ChannelFlags FlagsFromMask(int mask) { return {(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0}; }

std::vector<std::uint8_t> RandomBytes(std::size_t size, std::mt19937& random) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(random));
    return bytes;
}

ChannelCurveSet RandomCurves(std::mt19937& random) {
    std::uniform_int_distribution<int> byte(0, 255);
    ChannelCurveSet curves{};
    for (Curve& curve : curves) {
        for (auto& entry : curve) entry = static_cast<std::uint8_t>(byte(random));
    }
    return curves;
}

std::vector<std::size_t> Widths() {
    std::vector<std::size_t> widths;
    for (std::size_t width = 0; width <= 200; ++width) widths.push_back(width);
    // A 1080p chroma row, a luma row, an RGB32 row, each with an odd tail.
    for (std::size_t width : {960 + 31, 1920 + 1, 7680 + 127}) widths.push_back(width);
    return widths;
}

// The references: one lookup per byte, and per colour byte of each pixel,
// with no unrolling, no templates and no vectors.
void LookUpEachByte(std::uint8_t* row, std::size_t width, const Curve& curve) {
    for (std::size_t x = 0; x < width; ++x) row[x] = curve[row[x]];
}

void LookUpEachPixel(std::uint8_t* row, std::size_t row_size, const ChannelCurveSet& curves,
                     ChannelFlags flags) {
    const bool mapped[3] = {flags.first, flags.second, flags.third};
    for (std::size_t x = 0; x < row_size; ++x) {
        const std::size_t channel = x % 4;
        if (channel < 3 && mapped[channel]) row[x] = curves[channel][row[x]];
    }
}

class CurveKernels : public KernelLevelTest {};
HUEMIMIC_INSTANTIATE_KERNEL_LEVELS(CurveKernels);

// The kernels of the level, as the filters get them through the selectors,
// against the references on random rows and random curves, at every width up
// to 200 and a few long ones, starting at every distance from a 64-byte
// boundary.
TEST_P(CurveKernels, MatchTheReferenceOnRandomRows) {
    const CurveRowKernel row_kernel = InitKernels(Level()).curve_row;
    for (std::size_t width : Widths()) {
        for (std::size_t alignment = 0; alignment < kAlignments; ++alignment) {
            const std::uint32_t seed =
                kBaseSeed + static_cast<std::uint32_t>(width * kAlignments + alignment);
            std::mt19937 random(seed);
            const ChannelCurveSet curves = RandomCurves(random);
            const std::vector<std::uint8_t> contents = RandomBytes(kGuardBytes + width + kGuardBytes, random);
            for (int mask = -1; mask < 8; ++mask) {
                GuardedRow got(contents, alignment);
                GuardedRow want(contents, alignment);
                std::string kernel = "byte lookup";
                if (mask < 0) {
                    got.Run([&](std::uint8_t* row, std::size_t n) { row_kernel(row, row, n, curves[1]); });
                    want.Run([&](std::uint8_t* row, std::size_t n) { LookUpEachByte(row, n, curves[1]); });
                } else {
                    const ChannelFlags flags = FlagsFromMask(mask);
                    const PixelRowKernel pixels = InitKernels(Level()).PixelRow(flags);
                    kernel = "pixel kernel, flags " + std::to_string(mask);
                    got.Run([&](std::uint8_t* row, std::size_t n) { pixels(row, row, n, curves); });
                    want.Run(
                        [&](std::uint8_t* row, std::size_t n) { LookUpEachPixel(row, n, curves, flags); });
                }
                const std::vector<std::uint8_t> got_bytes = got.Contents();
                const std::vector<std::uint8_t> want_bytes = want.Contents();
                ASSERT_TRUE(got_bytes == want_bytes)
                    << kernel << ", width " << width << ", alignment " << alignment << ", seed " << seed
                    << ": " << FirstDifference(got_bytes, want_bytes);
            }
        }
    }
}

Curve ConstantCurve(std::uint8_t value) {
    Curve curve{};
    curve.fill(value);
    return curve;
}

Curve ReversedCurve() {
    Curve curve{};
    for (int v = 0; v < 256; ++v) curve[v] = static_cast<std::uint8_t>(255 - v);
    return curve;
}

// Neighbouring entries that differ in their top bit, so that a shuffle that
// answers from the wrong half or the wrong slice changes the result.
Curve AlternatingCurve() {
    Curve curve{};
    for (int v = 0; v < 256; ++v) curve[v] = static_cast<std::uint8_t>((v & 1) ? v : v ^ 0x80);
    return curve;
}

// Every value 0-255 in every channel position through curves of known shape;
// the expected bytes come from the curves themselves, not from a kernel.
TEST_P(CurveKernels, MapEveryValueInEveryPosition) {
    std::mt19937 random(kBaseSeed);
    struct CurveCase {
        const char* name;
        Curve curve;
    };
    const std::vector<CurveCase> cases = {
        {"identity", IdentityCurve()},       {"reversed", ReversedCurve()},
        {"zero", ConstantCurve(0)},          {"full", ConstantCurve(255)},
        {"alternating", AlternatingCurve()}, {"random", RandomCurves(random)[0]},
    };
    // Pixel p holds the value p in all four bytes, and the byte row holds
    // each value at four positions in a vector.
    constexpr std::size_t kPixels = 256;
    std::vector<std::uint8_t> row(kPixels * 4);
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i / 4);
    for (const CurveCase& c : cases) {
        std::vector<std::uint8_t> bytes = row;
        InitKernels(Level()).curve_row(bytes.data(), bytes.data(), bytes.size(), c.curve);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            ASSERT_EQ(bytes[i], c.curve[row[i]]) << c.name << " curve, byte lookup, offset " << i;
        }
        // Each channel gets the curve in turn, the others a curve that
        // would show if it were applied to the wrong channel.
        for (int channel = 0; channel < 3; ++channel) {
            ChannelCurveSet curves = {ReversedCurve(), ReversedCurve(), ReversedCurve()};
            curves[channel] = c.curve;
            const ChannelFlags flags = FlagsFromMask(1 << channel);
            std::vector<std::uint8_t> pixels = row;
            InitKernels(Level()).PixelRow(flags)(pixels.data(), pixels.data(), pixels.size(), curves);
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                const bool mapped = static_cast<int>(i % 4) == channel;
                ASSERT_EQ(pixels[i], mapped ? c.curve[row[i]] : row[i])
                    << c.name << " curve, pixel kernel, channel " << channel << ", offset " << i;
            }
        }
    }
}

}  // namespace
