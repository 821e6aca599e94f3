// The cube kernels against ffmpeg's lut3d and lut1d on made cubes, and every
// kernel level against the plain kernels on random guarded rows.
#include "lut/cube_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/kernel_level.h"
#include "tests/lut/ffmpeg_raw.h"
#include "tests/support/guarded_row.h"
#include "tests/support/kernel_levels.h"
#include "tests/support/test_support.h"

namespace {

// Made cubes and frames are deterministic inputs: MakeCube fills a lattice, RandomFrame fills
// planes from a seed, and both go down two paths. ThroughFfmpeg sends them through files in a
// scratch directory and an ffmpeg process, ThroughKernel through a kernel in memory, and Compare
// reduces the two results to a Gap that may lean one way only. The level tests need no ffmpeg:
// they run two kernels on equal copies of GuardedPlanes and demand identical bytes, or check that
// extreme cube values end in valid samples.
enum class MadeCube { kIdentity, kChannelSwap, kSmooth };

const char* Name(MadeCube made) {
    return made == MadeCube::kIdentity ? "identity" : made == MadeCube::kChannelSwap ? "swap" : "smooth";
}

// A smooth grade that mixes the channels: a matrix, a cast and a curve.
void SmoothGrade(const float in[3], float out[3]) {
    // The rows are deliberately unbalanced, so that some colours leave the range: white gives
    // 1.02, 0.97 and 1.05, and black gives 0.02, -0.03 and 0. The clamp below brings these back
    // before the curve is applied.
    const float mixed[3] = {0.8f * in[0] + 0.3f * in[1] - 0.1f * in[2] + 0.02f,
                            0.1f * in[0] + 0.7f * in[1] + 0.2f * in[2] - 0.03f,
                            -0.05f * in[0] + 0.25f * in[1] + 0.85f * in[2]};
    for (int k = 0; k < 3; ++k) {
        const float v = std::clamp(mixed[k], 0.0f, 1.0f);
        // The phase k gives each channel a curve of its own, so swapped channels change the result
        // even on greys. At v = 0 the curve adds 0 to red, about 0.067 to green and about 0.073 to
        // blue. The sine can push past either end, hence the second clamp.
        out[k] = std::clamp(v + 0.08f * std::sin(6.0f * v + static_cast<float>(k)), 0.0f, 1.0f);
    }
}

// Starts from the identity cube, where the value stored at each point is also that point's input
// colour. Each triple can therefore be read as the input of the grade and overwritten with its
// output, without working out lattice coordinates or the order of the points.
Cube MakeCube(MadeCube made, CubeDimensions dimensions, int size) {
    Cube cube = IdentityCube(dimensions, size);
    for (std::size_t i = 0; i < cube.values.size(); i += 3) {
        const float in[3] = {cube.values[i], cube.values[i + 1], cube.values[i + 2]};
        // Starting from the input leaves kIdentity with nothing to do, and keeps green and blue as
        // they were when the 1-D swap changes red alone.
        float out[3] = {in[0], in[1], in[2]};
        if (made == MadeCube::kChannelSwap) {
            // Red from blue, green from red, blue from green; a 1-D cube
            // cannot mix, so it inverts red instead.
            if (dimensions == CubeDimensions::kThree) {
                out[0] = in[2], out[1] = in[0], out[2] = in[1];
            } else {
                out[0] = 1.0f - in[0];
            }
        } else if (made == MadeCube::kSmooth) {
            if (dimensions == CubeDimensions::kThree) {
                SmoothGrade(in, out);
            } else {
                // Exponents of 0.6, 0.9 and 1.2 bend the three curves differently, so a curve
                // applied to the wrong channel would be seen.
                for (int k = 0; k < 3; ++k) out[k] = std::pow(in[k], 0.6f + 0.3f * static_cast<float>(k));
            }
        }
        std::copy(out, out + 3, cube.values.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return cube;
}

// A planar RGB frame of samples of `bits`, planes G, B, R: a grey ramp with
// black and white, then random colours.
struct Frame {
    // The grey ramp in RandomFrame takes 256 samples, so at this width it fills exactly the first
    // row. Code that cuts a frame down to one row relies on that.
    int width = 256, height = 256;
    std::vector<std::uint16_t> planes[3];
};

// Equal arguments give an equal frame, so a failure can be run again. All planes are sized first,
// then filled sample by sample across the three planes, which is what makes the ramp grey.
Frame RandomFrame(int bits, unsigned seed) {
    Frame frame;
    const int highest = (1 << bits) - 1;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> sample(0, highest);
    const auto count = static_cast<std::size_t>(frame.width * frame.height);
    for (auto& plane : frame.planes) plane.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        for (auto& plane : frame.planes) {
            // The ramp multiplies before it divides, so that it ends exactly on the highest
            // sample: at 10 bits, i = 1 gives 1023 / 255 = 4 and i = 255 gives 1023. At 16 bits
            // the largest product, 255 * 65535, still fits an int.
            plane[i] =
                static_cast<std::uint16_t>(i < 256 ? static_cast<int>(i) * highest / 255 : sample(random));
        }
    }
    return frame;
}

// Lays the planes out one after another without padding, low byte first, which is the layout of
// ffmpeg's gbrp formats and their little-endian variants. The order of the planes must stay G, B,
// R.
std::string RawBytes(const Frame& frame, int bits) {
    std::string bytes;
    for (const auto& plane : frame.planes) {
        for (const std::uint16_t value : plane) {
            bytes += static_cast<char>(value & 0xff);
            if (bits > 8) bytes += static_cast<char>(value >> 8);
        }
    }
    return bytes;
}

// The inverse of RawBytes for a frame of the default size. Bytes of any other length give a frame
// with empty planes, which Compare then reports as a huge gap instead of reading past the end.
Frame FromRawBytes(const std::string& bytes, int bits) {
    Frame frame;
    const auto count = static_cast<std::size_t>(frame.width * frame.height);
    const std::size_t sample_bytes = bits > 8 ? 2 : 1;
    if (bytes.size() != 3 * count * sample_bytes) return frame;
    for (std::size_t p = 0; p < 3; ++p) {
        frame.planes[p].resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = (p * count + i) * sample_bytes;
            const auto low = static_cast<unsigned char>(bytes[at]);
            // Both bytes pass through unsigned char, as a plain char may be signed and would carry
            // its sign into the upper bits. The shift binds tighter than the or, so the bytes ff
            // 03 give 255 | 3 << 8 = 1023.
            frame.planes[p][i] = static_cast<std::uint16_t>(
                sample_bytes == 2 ? low | static_cast<unsigned char>(bytes[at + 1]) << 8 : low);
        }
    }
    return frame;
}

// The frame through ffmpeg's filter (lut3d or lut1d) with the cube.
Frame ThroughFfmpeg(const ScratchDirectory& scratch, const Frame& frame, int bits, const Cube& cube,
                    const std::string& filter) {
    // The cube reaches ffmpeg as text from WriteCube, so these comparisons also depend on the
    // writer. The file names are fixed and each call overwrites those of the last, so calls that
    // share a scratch directory must not overlap.
    std::ostringstream text;
    WriteCube(text, cube);
    WriteFile(scratch.Path("made.cube"), text.str());
    WriteFile(scratch.Path("in.raw"), RawBytes(frame, bits));
    const std::string format = bits == 8 ? "gbrp" : "gbrp" + std::to_string(bits) + "le";
    const std::string size = std::to_string(frame.width) + "x" + std::to_string(frame.height);
    std::string output;
    // Raw video has no header, so the pixel format and size must be given ahead of the input. The
    // filter argument ends in the option name \"file\", to which the quoted cube path is joined
    // with an equals sign. The output format is named as well, to get the same layout and depth
    // back, and -y lets ffmpeg replace the last output.
    const int status = RunCommand("ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt " + format + " -s " +
                                      size + " -i " + Quote(scratch.Path("in.raw")) + " -vf " + filter + "=" +
                                      Quote(scratch.Path("made.cube")) + " -f rawvideo -pix_fmt " + format +
                                      " " + Quote(scratch.Path("out.raw")),
                                  &output);
    // A fatal assertion cannot be used in a function that returns a value, so a failed run is
    // recorded with ffmpeg's own message and the function goes on.
    EXPECT_EQ(status, 0) << output;
    return FromRawBytes(ReadFile(scratch.Path("out.raw")), bits);
}

// The frame through a kernel, row by row, in place.
template <typename Apply>
Frame ThroughKernel(Frame frame, int bits, const Apply& apply) {
    // The frame is taken by value, so the caller's copy stays as the input for the next kernel.
    // Both branches below are compiled for every callable, whatever the depth at run time, so
    // apply must accept 8-bit and 16-bit pointers alike.
    for (int y = 0; y < frame.height; ++y) {
        const std::size_t at = static_cast<std::size_t>(y * frame.width);
        const auto width = static_cast<std::size_t>(frame.width);
        if (bits == 8) {
            std::vector<std::uint8_t> rows[3];
            // Frame holds every depth in 16-bit samples, so 8-bit rows are narrowed into bytes for
            // the kernel and widened again when copied back.
            for (int p = 0; p < 3; ++p)
                rows[p].assign(frame.planes[p].begin() + at, frame.planes[p].begin() + at + width);
            std::uint8_t* const out[3] = {rows[0].data(), rows[1].data(), rows[2].data()};
            // Input and output point at the same rows. A kernel must therefore have read all three
            // planes of a pixel before it writes any of them.
            const std::uint8_t* const in[3] = {out[0], out[1], out[2]};
            apply(in, out, width);
            for (int p = 0; p < 3; ++p)
                std::copy(rows[p].begin(), rows[p].end(), frame.planes[p].begin() + at);
        } else {
            std::uint16_t* const out[3] = {&frame.planes[0][at], &frame.planes[1][at], &frame.planes[2][at]};
            const std::uint16_t* const in[3] = {out[0], out[1], out[2]};
            apply(in, out, width);
        }
    }
    return frame;
}

// The largest amount by which ours exceeds ffmpeg's, and the largest by
// which it falls below, over all samples.
struct Gap {
    int above = 0, below = 0;
};
Gap Compare(const Frame& ours, const Frame& ffmpeg) {
    Gap gap;
    for (int p = 0; p < 3; ++p) {
        // Planes of different length cannot be compared, and 1 << 20 is more than any two 16-bit
        // samples can differ by, so both expectations on the gap fail.
        if (ours.planes[p].size() != ffmpeg.planes[p].size()) return {1 << 20, 1 << 20};
        for (std::size_t i = 0; i < ours.planes[p].size(); ++i) {
            const int difference = int{ours.planes[p][i]} - int{ffmpeg.planes[p][i]};
            // Both sides start at 0 and only grow. With ours at 5 and ffmpeg's at 4, above becomes
            // 1 while below stays 0, so the direction of an error is kept.
            gap.above = std::max(gap.above, difference);
            gap.below = std::max(gap.below, -difference);
        }
    }
    return gap;
}

// ffmpeg truncates where we round half up: at every depth we are its level
// or one above (0.1 % of full scale is the promise at 16 bits; what we meet
// is one level there too).
void ExpectWithinOneLevelAbove(const Gap& gap) {
    // A value of 99.6 becomes 99 in ffmpeg and 100 here, which is allowed, while 99.4 gives 99 in
    // both. A sample below ffmpeg's cannot come from rounding, so that side has no tolerance.
    EXPECT_EQ(gap.below, 0);
    EXPECT_LE(gap.above, 1);
}

// The AVX2 kernels are listed only when the processor has them, since running their instructions
// elsewhere would end the process.
std::vector<KernelLevel> Levels() {
    std::vector<KernelLevel> levels{KernelLevel::kPlain};
    if (CpuHasAvx2()) levels.push_back(KernelLevel::kAvx2);
    return levels;
}

TEST(CubeKernelsTest, ThreeDimensionalCubesGiveFfmpegsLut3dFrames) {
    if (!FfmpegAvailable()) GTEST_SKIP() << kNoFfmpeg;
    ScratchDirectory scratch;
    for (const int bits : {8, 10, 16}) {
        // The frame depends on the depth alone, so all cubes and both interpolations at one depth
        // see the same samples.
        const Frame frame = RandomFrame(bits, static_cast<unsigned>(bits));
        for (const MadeCube made : {MadeCube::kIdentity, MadeCube::kChannelSwap, MadeCube::kSmooth}) {
            // From a single cell across the whole range, at size 2, up to 65, the largest 3-D size
            // the reader accepts.
            for (const int size : {2, 17, 33, 65}) {
                const Cube cube = MakeCube(made, CubeDimensions::kThree, size);
                const CubeGrid grid = MakeCubeGrid(cube, bits);
                for (const CubeInterpolation interpolation :
                     {CubeInterpolation::kTetrahedral, CubeInterpolation::kTrilinear}) {
                    const bool tetrahedral = interpolation == CubeInterpolation::kTetrahedral;
                    SCOPED_TRACE(std::string(Name(made)) + " cube of " + std::to_string(size) + " at " +
                                 std::to_string(bits) + " bits, " +
                                 (tetrahedral ? "tetrahedral" : "trilinear"));
                    // ffmpeg runs once for each combination, 72 times in all, and its frame is
                    // shared by the kernel levels. Starting a process is slow, so keep this call
                    // outside the loop over levels.
                    const Frame want = ThroughFfmpeg(
                        scratch, frame, bits, cube,
                        tetrahedral ? "lut3d=interp=tetrahedral:file" : "lut3d=interp=trilinear:file");
                    for (const KernelLevel level : Levels()) {
                        const Frame got =
                            ThroughKernel(frame, bits, [&](const auto in, const auto out, std::size_t width) {
                                // The sample type is known only inside the lambda, which
                                // ThroughKernel instantiates for both widths. The branch must be
                                // chosen at compile time, as the 8-bit row function would not
                                // accept 16-bit pointers.
                                if constexpr (sizeof(**in) == 1) {
                                    InitCubeKernels(level).Row8(interpolation)(in, out, width, grid);
                                } else {
                                    InitCubeKernels(level).Row16(interpolation)(in, out, width, grid);
                                }
                            });
                        SCOPED_TRACE(level == KernelLevel::kAvx2 ? "AVX2" : "plain");
                        ExpectWithinOneLevelAbove(Compare(got, want));
                    }
                }
            }
        }
    }
}

// Follows the 3-D test, but the curves are applied by plain functions that take no kernel level,
// so there is one result to compare for each ffmpeg run.
TEST(CubeKernelsTest, OneDimensionalCubesGiveFfmpegsLut1dFrames) {
    if (!FfmpegAvailable()) GTEST_SKIP() << kNoFfmpeg;
    ScratchDirectory scratch;
    for (const int bits : {8, 10, 16}) {
        const Frame frame = RandomFrame(bits, static_cast<unsigned>(bits) + 1);
        for (const MadeCube made : {MadeCube::kIdentity, MadeCube::kChannelSwap, MadeCube::kSmooth}) {
            // At 65536 points a 16-bit sample has a point of its own, while at size 2 each curve
            // is one straight line.
            for (const int size : {2, 17, 1024, 65536}) {
                SCOPED_TRACE(std::string(Name(made)) + " 1-D cube of " + std::to_string(size) + " at " +
                             std::to_string(bits) + " bits");
                const Cube cube = MakeCube(made, CubeDimensions::kOne, size);
                const CubeCurves curves = MakeCubeCurves(cube, bits);
                const Frame want = ThroughFfmpeg(scratch, frame, bits, cube, "lut1d=interp=linear:file");
                const Frame got =
                    ThroughKernel(frame, bits, [&](const auto in, const auto out, std::size_t width) {
                        if constexpr (sizeof(**in) == 1) {
                            ApplyCubeCurves8(in, out, width, curves);
                        } else {
                            ApplyCubeCurves16(in, out, width, curves);
                        }
                    });
                ExpectWithinOneLevelAbove(Compare(got, want));
            }
        }
    }
}

// ffmpeg reads only the width of a domain, and none narrower than 1.
TEST(CubeKernelsTest, DomainsAreReadAsFfmpegReadsThem) {
    if (!FfmpegAvailable()) GTEST_SKIP() << kNoFfmpeg;
    ScratchDirectory scratch;
    const Frame frame = RandomFrame(8, 3);
    // The first two domains are both 2 wide and differ only in where they start. The last two, 0.5
    // and 0.4 wide in red and blue, fall under the minimum width of 1.
    for (const auto& [low, high] :
         std::vector<std::pair<float, float>>{{0.0f, 2.0f}, {-1.0f, 1.0f}, {0.5f, 1.0f}, {0.2f, 0.6f}}) {
        SCOPED_TRACE("domain " + std::to_string(low) + " to " + std::to_string(high));
        Cube cube = MakeCube(MadeCube::kSmooth, CubeDimensions::kThree, 17);
        cube.domain_min = {low, low, low};
        // Green ends at 1 whatever the others do, so its width can differ from theirs: for 0 to 2,
        // green is 1 wide while red and blue are 2. Using one channel's width for all three would
        // show.
        cube.domain_max = {high, 1.0f, high};
        const CubeGrid grid = MakeCubeGrid(cube, 8);
        const Frame want = ThroughFfmpeg(scratch, frame, 8, cube, "lut3d=interp=tetrahedral:file");
        const Frame got = ThroughKernel(frame, 8, [&](const auto in, const auto out, std::size_t width) {
            // The 16-bit instantiation is left empty: it has to compile, but the frame is 8-bit
            // and never reaches it.
            if constexpr (sizeof(**in) == 1) ApplyCubeTetrahedral8(in, out, width, grid);
        });
        ExpectWithinOneLevelAbove(Compare(got, want));
    }
}

// Six rows between guards: G, B, R in and out, at a chosen alignment.
struct GuardedPlanes {
    // Rows 0 to 2 are the inputs and rows 3 to 5 the outputs, unlike in ThroughKernel, where they
    // are the same memory.
    std::vector<GuardedRow> rows;

    GuardedPlanes(std::mt19937& random, std::size_t bytes, std::size_t alignment) {
        std::uniform_int_distribution<int> byte(0, 255);
        for (int r = 0; r < 6; ++r) {
            // Each buffer has room for the row and a guard on both sides, all filled at random.
            // The output rows thus hold known old bytes before a kernel runs.
            std::vector<std::uint8_t> contents(bytes + 2 * kGuardBytes);
            for (std::uint8_t& b : contents) b = static_cast<std::uint8_t>(byte(random));
            // Each row starts two bytes further on than the one before, so a kernel cannot count
            // on a shared alignment. The step is even, so an even offset stays even for 16-bit
            // samples.
            rows.emplace_back(contents, alignment + static_cast<std::size_t>(r) * 2);
        }
    }
    template <typename Sample>
    void Run(std::size_t width, const auto& kernel) {
        // Poisoning covers the kernel call alone and must be lifted again before the test touches
        // the rows or compares them.
        for (GuardedRow& row : rows) row.Poison(true);
        const Sample* const in[3] = {Plane<Sample>(0), Plane<Sample>(1), Plane<Sample>(2)};
        Sample* const out[3] = {Plane<Sample>(3), Plane<Sample>(4), Plane<Sample>(5)};
        kernel(in, out, width);
        for (GuardedRow& row : rows) row.Poison(false);
    }
    template <typename Sample>
    Sample* Plane(int r) {
        return reinterpret_cast<Sample*>(rows[static_cast<std::size_t>(r)].Row());
    }
    // Returns the input rows too, so a kernel that changes its input differs from one that does
    // not.
    std::vector<std::vector<std::uint8_t>> Contents() const {
        std::vector<std::vector<std::uint8_t>> all;
        for (const GuardedRow& row : rows) all.push_back(row.Contents());
        return all;
    }
};

class CubeKernelLevelTest : public KernelLevelTest {};

TEST_P(CubeKernelLevelTest, GivesThePlainKernelsSamplesOnRandomRows) {
    std::mt19937 random(24);
    // Values a little outside 0 to 1 make the kernels clamp at both ends of the sample range.
    std::uniform_real_distribution<float> value(-0.05f, 1.05f);
    for (const int size : {2, 5, 33, 65}) {
        Cube cube = IdentityCube(CubeDimensions::kThree, size);
        for (float& v : cube.values) v = value(random);
        // A wide domain, so that samples fall on the last points as well.
        cube.domain_max = {1.0f, 1.5f, 1.0f};
        for (const int bits : {8, 10, 16}) {
            const CubeGrid grid = MakeCubeGrid(cube, bits);
            for (const CubeInterpolation interpolation :
                 {CubeInterpolation::kTetrahedral, CubeInterpolation::kTrilinear}) {
                // Width 0 checks that an empty row is left alone, and the run up to 200 leaves
                // every possible remainder after whole vectors.
                for (std::size_t width = 0; width <= 200; ++width) {
                    SCOPED_TRACE(
                        "cube of " + std::to_string(size) + ", " + std::to_string(bits) + " bits, " +
                        (interpolation == CubeInterpolation::kTetrahedral ? "tetrahedral" : "trilinear") +
                        ", width " + std::to_string(width));
                    const std::size_t sample_bytes = bits == 8 ? 1 : 2;
                    // The offset changes with the width, in whole samples: width 9 at 16 bits
                    // gives rows of 18 bytes at an offset of 4.
                    GuardedPlanes fast(random, width * sample_bytes, width % 7 * sample_bytes);
                    // Copied before either kernel runs, so both start from the same inputs and the
                    // same old output bytes, and any difference afterwards comes from the kernels.
                    GuardedPlanes plain = fast;
                    if (bits == 8) {
                        fast.Run<std::uint8_t>(width, [&](const auto in, const auto out, std::size_t w) {
                            InitCubeKernels(Level()).Row8(interpolation)(in, out, w, grid);
                        });
                        plain.Run<std::uint8_t>(width, [&](const auto in, const auto out, std::size_t w) {
                            InitCubeKernels(KernelLevel::kPlain).Row8(interpolation)(in, out, w, grid);
                        });
                    } else {
                        // Samples of the depth, and at 10 bits a few above it.
                        for (int p = 0; p < 3; ++p) {
                            for (std::size_t x = 0; x < width; ++x) {
                                std::uint16_t* sample = fast.Plane<std::uint16_t>(p) + x;
                                // Columns 5, 18, 31 and so on keep all 16 random bits, so both
                                // kernels must treat samples beyond 1023 alike.
                                if (bits == 10 && x % 13 != 5) *sample &= 1023;
                                // The masking changed only the first set of planes, so each sample
                                // is copied across to keep the inputs equal.
                                plain.Plane<std::uint16_t>(p)[x] = *sample;
                            }
                        }
                        fast.Run<std::uint16_t>(width, [&](const auto in, const auto out, std::size_t w) {
                            InitCubeKernels(Level()).Row16(interpolation)(in, out, w, grid);
                        });
                        plain.Run<std::uint16_t>(width, [&](const auto in, const auto out, std::size_t w) {
                            InitCubeKernels(KernelLevel::kPlain).Row16(interpolation)(in, out, w, grid);
                        });
                    }
                    const auto got = fast.Contents(), want = plain.Contents();
                    for (std::size_t r = 0; r < got.size(); ++r) {
                        // Stops at the first differing row, as one fault could otherwise repeat
                        // over 4824 combinations of size, depth, interpolation and width.
                        ASSERT_EQ(got[r], want[r]) << "row " << r << ": " << FirstDifference(got[r], want[r]);
                    }
                }
            }
        }
    }
}

// Values at the ends of a float, which overflow once scaled, still give
// samples at the ends of the range (under UBSan, no NaN reaches a sample).
TEST_P(CubeKernelLevelTest, HugeValuesGiveTheEndsOfTheRange) {
    for (const CubeDimensions dimensions : {CubeDimensions::kThree, CubeDimensions::kOne}) {
        Cube cube = IdentityCube(dimensions, 2);
        // Green is hugely negative and red and blue hugely positive at every point. The largest
        // float is about 3.403e38, so scaling by even 255 gives an infinity, and the difference of
        // two equal infinities is a NaN.
        for (std::size_t i = 0; i < cube.values.size(); ++i) cube.values[i] = i % 3 == 1 ? -3.4e38f : 3.4e38f;
        for (const int bits : {8, 16}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, " +
                         (dimensions == CubeDimensions::kOne ? "1-D" : "3-D"));
            const std::uint16_t highest = static_cast<std::uint16_t>((1 << bits) - 1);
            Frame frame = RandomFrame(bits, 5);
            // Keeps only the grey ramp, which runs from black to white. The planes are cut to the
            // same length, so that height and data still agree.
            frame.height = 1;
            for (auto& plane : frame.planes) plane.resize(static_cast<std::size_t>(frame.width));
            const CubeGrid grid = MakeCubeGrid(cube, bits);
            const CubeCurves curves = MakeCubeCurves(cube, bits);
            const Frame got =
                ThroughKernel(frame, bits, [&](const auto in, const auto out, std::size_t width) {
                    if constexpr (sizeof(**in) == 1) {
                        // The return keeps a 1-D cube away from the grid kernels. For a 3-D cube
                        // both kernels run in place on one row, so the trilinear one reads what
                        // the tetrahedral one wrote.
                        if (dimensions == CubeDimensions::kOne)
                            return ApplyCubeCurves8(in, out, width, curves);
                        InitCubeKernels(Level()).Row8(CubeInterpolation::kTetrahedral)(in, out, width, grid);
                        InitCubeKernels(Level()).Row8(CubeInterpolation::kTrilinear)(in, out, width, grid);
                    } else {
                        if (dimensions == CubeDimensions::kOne)
                            return ApplyCubeCurves16(in, out, width, curves);
                        InitCubeKernels(Level()).Row16(CubeInterpolation::kTetrahedral)(in, out, width, grid);
                        InitCubeKernels(Level()).Row16(CubeInterpolation::kTrilinear)(in, out, width, grid);
                    }
                });
            for (int p = 0; p < 3; ++p) {
                for (const std::uint16_t sample : got.planes[p])
                    ASSERT_TRUE(sample == 0 || sample == highest) << sample;
            }
        }
    }
}

// The TEST_P bodies above run only for the levels instantiated here.
HUEMIMIC_INSTANTIATE_KERNEL_LEVELS(CubeKernelLevelTest);

}  // namespace
