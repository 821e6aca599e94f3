// The channel curves as a 1-D cube: through ffmpeg's lut1d and through our
// curve kernels, an RGB frame comes out as the curves applied directly, each
// to its own channel (the histogram row labelled R holds blue).
#include "matching/curve_cube.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "histogram/deep_histogram_file.h"
#include "lut/cube_kernels.h"
#include "matching/deep_match_curve.h"
#include "tests/lut/ffmpeg_raw.h"

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 96;

// Planes red, green, blue of samples of `bits`.
struct RgbFrame {
    std::vector<std::uint16_t> red, green, blue;
};

// Each channel with a distribution of its own, so that a curve in the wrong
// column shows.
RgbFrame MakeFrame(int bits, unsigned seed, bool graded) {
    const double top = (1 << bits) - 1;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    RgbFrame frame;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        double r = uniform(random), g = uniform(random), b = uniform(random);
        r = r * r, b = 0.2 + 0.6 * b;
        if (graded) r = std::sqrt(r), g = 0.1 + 0.8 * g * g, b = std::pow(b, 1.7);
        frame.red.push_back(static_cast<std::uint16_t>(std::lround(r * top)));
        frame.green.push_back(static_cast<std::uint16_t>(std::lround(g * top)));
        frame.blue.push_back(static_cast<std::uint16_t>(std::lround(b * top)));
    }
    return frame;
}

// The channel histogram file of an RGB clip: rows of blue, green, red,
// labelled R, G, B.
std::string HistogramFile(const RgbFrame& frame, int bits) {
    DeepChannelHistogram histogram;
    histogram.bits = bits;
    const std::vector<std::uint16_t>* rows[3] = {&frame.blue, &frame.green, &frame.red};
    for (int k = 0; k < 3; ++k) {
        histogram.channels[k].assign(LevelCount(bits), 0.0);
        for (const std::uint16_t v : *rows[k]) histogram.channels[k][v] += 1.0;
    }
    std::ostringstream text;
    WriteDeepRGBHistogram(text, histogram);
    return text.str();
}

DeepChannelHistogram Read(const std::string& text) {
    std::istringstream in(text);
    return ReadDeepRGBHistogram(in);
}

// gbrp's planes: green, blue, red, little-endian words above 8 bits.
std::string GbrpBytes(const RgbFrame& frame, int bits) {
    std::string bytes;
    for (const auto* plane : {&frame.green, &frame.blue, &frame.red}) {
        for (const std::uint16_t v : *plane) {
            bytes += static_cast<char>(v & 0xff);
            if (bits > 8) bytes += static_cast<char>(v >> 8);
        }
    }
    return bytes;
}

RgbFrame FromGbrpBytes(const std::string& bytes, int bits) {
    RgbFrame frame;
    const std::size_t count = kWidth * kHeight, width = bits > 8 ? 2 : 1;
    if (bytes.size() != 3 * count * width) return frame;
    std::vector<std::uint16_t>* planes[3] = {&frame.green, &frame.blue, &frame.red};
    for (std::size_t p = 0; p < 3; ++p) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = (p * count + i) * width;
            const auto low = static_cast<unsigned char>(bytes[at]);
            planes[p]->push_back(static_cast<std::uint16_t>(
                width == 2 ? low | static_cast<unsigned char>(bytes[at + 1]) << 8 : low));
        }
    }
    return frame;
}

// Our 1-D kernels on gbrp rows.
RgbFrame ThroughCurveKernels(RgbFrame frame, const Cube& cube, int bits) {
    const CubeCurves curves = MakeCubeCurves(cube, bits);
    if (bits == 8) {
        std::vector<std::uint8_t> planes[3];
        const std::vector<std::uint16_t>* from[3] = {&frame.green, &frame.blue, &frame.red};
        for (int p = 0; p < 3; ++p) planes[p].assign(from[p]->begin(), from[p]->end());
        std::uint8_t* const out[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
        const std::uint8_t* const in[3] = {out[0], out[1], out[2]};
        ApplyCubeCurves8(in, out, planes[0].size(), curves);
        frame.green.assign(planes[0].begin(), planes[0].end());
        frame.blue.assign(planes[1].begin(), planes[1].end());
        frame.red.assign(planes[2].begin(), planes[2].end());
    } else {
        std::uint16_t* const out[3] = {frame.green.data(), frame.blue.data(), frame.red.data()};
        const std::uint16_t* const in[3] = {out[0], out[1], out[2]};
        ApplyCubeCurves16(in, out, frame.green.size(), curves);
    }
    return frame;
}

// The largest amount by which `got` lies below and above `want`, channel by channel.
struct Gap {
    int below = 0, above = 0;
};
Gap Compare(const RgbFrame& got, const RgbFrame& want) {
    Gap gap;
    const std::vector<std::uint16_t>* a[3] = {&got.red, &got.green, &got.blue};
    const std::vector<std::uint16_t>* b[3] = {&want.red, &want.green, &want.blue};
    for (int k = 0; k < 3; ++k) {
        if (a[k]->size() != b[k]->size()) return {1 << 20, 1 << 20};
        for (std::size_t i = 0; i < a[k]->size(); ++i) {
            const int d = int{(*a[k])[i]} - int{(*b[k])[i]};
            gap.below = std::max(gap.below, -d);
            gap.above = std::max(gap.above, d);
        }
    }
    return gap;
}

// A source frame, the cube that matches it to a graded frame's histogram,
// and the curves applied directly: channel 0 (labelled R) to blue.
struct CurveCase {
    RgbFrame source, want;
    Cube cube;
};

CurveCase MakeCase(int bits) {
    CurveCase c;
    c.source = MakeFrame(bits, 3, false);
    const DeepChannelHistogram source_histogram = Read(HistogramFile(c.source, bits));
    // The target of another depth too: the curves take the source's.
    const int target_bits = bits == 16 ? 12 : bits;
    const DeepChannelHistogram target_histogram =
        Read(HistogramFile(MakeFrame(target_bits, 4, true), target_bits));
    const DeepChannelCurveSet curves = MatchDeepChannelCurves(source_histogram, target_histogram);
    EXPECT_NE(curves.curves[0], curves.curves[2]) << "the fixture cannot tell blue from red";
    c.cube = CurveCubeOfHistograms(source_histogram, target_histogram);
    for (std::size_t i = 0; i < c.source.red.size(); ++i) {
        c.want.blue.push_back(curves.curves[0][c.source.blue[i]]);
        c.want.green.push_back(curves.curves[1][c.source.green[i]]);
        c.want.red.push_back(curves.curves[2][c.source.red[i]]);
    }
    return c;
}

constexpr int kDepths[] = {8, 10, 16};

// Each entry is a curve's level exactly, so our kernels give it.
TEST(CurveCubeTest, OurCurveKernelsApplyTheCurvesToTheirOwnChannels) {
    for (const int bits : kDepths) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        const CurveCase c = MakeCase(bits);
        ASSERT_EQ(c.cube.dimensions, CubeDimensions::kOne);
        ASSERT_EQ(c.cube.size, 1 << bits);
        const Gap gap = Compare(ThroughCurveKernels(c.source, c.cube, bits), c.want);
        EXPECT_EQ(gap.below, 0);
        EXPECT_EQ(gap.above, 0);
    }
}

TEST(CurveCubeTest, FfmpegsLut1dAppliesTheCurvesToTheirOwnChannels) {
    if (!FfmpegAvailable()) GTEST_SKIP() << kNoFfmpeg;
    ScratchDirectory scratch;
    for (const int bits : kDepths) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        const CurveCase c = MakeCase(bits);
        std::ostringstream text;
        WriteCube(text, c.cube);
        WriteFile(scratch.Path("curves.cube"), text.str());
        const std::string format = bits == 8 ? "gbrp" : "gbrp" + std::to_string(bits) + "le";
        std::string error;
        const std::string out =
            ThroughFfmpegFilter(scratch, GbrpBytes(c.source, bits), format, kWidth, kHeight,
                                "lut1d=file=" + scratch.Path("curves.cube") + ":interp=linear", error);
        ASSERT_FALSE(out.empty()) << error;
        // ffmpeg reads each entry in float and truncates: the curve's level
        // or one below.
        const Gap gap = Compare(FromGbrpBytes(out, bits), c.want);
        EXPECT_LE(gap.below, 1);
        EXPECT_EQ(gap.above, 0);
    }
}

TEST(CurveCubeTest, RefusesCurvesThatMakeNoCube) {
    DeepChannelCurveSet curves;
    curves.bits = 10;
    for (DeepCurve& curve : curves.curves) curve.assign(1024, 0);
    EXPECT_NO_THROW(CurveCube(curves, ""));
    curves.curves[1].resize(1000);
    EXPECT_THROW(CurveCube(curves, ""), std::invalid_argument);
    curves.bits = 7;
    EXPECT_THROW(CurveCube(curves, ""), std::invalid_argument);
}

}  // namespace
