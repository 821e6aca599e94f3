// The cube step of a frame job at every kernel level: the frame's planes (or
// RGB32's bytes) taken as the channels they hold, each pixel through the
// plain row kernels as if applied to the planes directly, from a source to
// new planes and in place; the rows' ends, pitch gaps and RGB32's alpha left
// as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lut/cube.h"
#include "lut/cube_kernels.h"
#include "plugin/frame_job.h"
#include "plugin/frame_job_steps.h"
#include "tests/support/kernel_levels.h"

namespace {

// A cube that mixes the channels and bends them, of `size` points, or a 1-D
// one of three different curves.
Cube MixingCube(CubeDimensions dimensions, int size) {
    // The identity cube supplies the coordinates: its values at a point are that point's own red,
    // green and blue, three floats in a row, which the loop then replaces with functions of
    // themselves.
    Cube cube = IdentityCube(dimensions, size);
    for (std::size_t n = 0; n < cube.Points(); ++n) {
        float* v = &cube.values[3 * n];
        // The inputs are copied before anything is stored, because later outputs still need them:
        // in the 3-D case v[1] is computed from the red that v[0] has already overwritten.
        const float r = v[0], g = v[1], b = v[2];
        if (dimensions == CubeDimensions::kOne) {
            v[0] = std::sqrt(r);
            v[1] = g * g;
            v[2] = 1.0f - b;
        } else {
            // Outputs draw on channels other than their own, so a step that swaps or separates
            // channels gives wrong values. The weights keep results within 0 to 1: red reaches at
            // most 0.7 + 0.3 and green at most 0.9 + 0.05.
            v[0] = 0.7f * g + 0.3f * b * b;
            v[1] = std::sqrt(r) * 0.9f + 0.05f;
            v[2] = 0.5f * r + 0.5f * (1.0f - g);
        }
    }
    return cube;
}

// Samples of a plane of words (or bytes), `pitch` samples a row, the gap
// after the visible ones `kGap`.
constexpr std::uint16_t kGap = 0xEE;

// The buffer starts out filled with the gap value and the constructor overwrites just the visible
// samples. The pitch counts samples, not bytes, and must be at least the width.
struct Plane {
    Plane(int width, int height, int pitch, int bits, int seed)
        : width(width),
          height(height),
          pitch(pitch),
          samples(static_cast<std::size_t>(pitch * height), kGap) {
        // The modulus is top + 1, so the samples stay within the bit depth: at 8 bits, seed 1
        // gives 1013 % 256 = 245 at the first pixel. Different seeds give the channels different
        // content.
        const int top = (1 << bits) - 1;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                At(x, y) = static_cast<std::uint16_t>((x * 97 + y * 31 + seed * 1013) % (top + 1));
        }
    }
    std::uint16_t& At(int x, int y) { return samples[static_cast<std::size_t>(y * pitch + x)]; }
    std::uint16_t At(int x, int y) const { return samples[static_cast<std::size_t>(y * pitch + x)]; }

    int width, height, pitch;
    std::vector<std::uint16_t> samples;
};

// The bytes of a plane at 8 bits, words above.
std::vector<std::uint8_t> Bytes(const Plane& plane, bool deep) {
    // Words are laid out low byte first, the order in which the test later puts them together
    // again. A deep gap sample thus becomes the bytes 0xEE and 0x00.
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t s : plane.samples) {
        if (deep) {
            bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(s >> 8));
        } else {
            bytes.push_back(static_cast<std::uint8_t>(s));
        }
    }
    return bytes;
}

// What the plain kernels of one sample size make of one pixel: blue, green,
// red in and out.
template <typename Sample, auto Curves, auto Tetrahedral, auto Trilinear>
std::array<int, 3> PlainPixelOf(const Cube& cube, CubeInterpolation interpolation, int bits,
                                std::array<int, 3> bgr) {
    // The array runs blue, green, red, but the row kernels take their planes as green, blue, red,
    // hence the indices 1, 0, 2.
    Sample g = static_cast<Sample>(bgr[1]), b = static_cast<Sample>(bgr[0]), r = static_cast<Sample>(bgr[2]);
    const Sample* in[3] = {&g, &b, &r};
    // Input and output point at the same three variables, so the kernel works in place on a row of
    // one pixel and the results are read back from g, b and r.
    Sample* out[3] = {&g, &b, &r};
    // A 1-D cube goes through the curve kernel, and the interpolation has no influence on it.
    if (cube.dimensions == CubeDimensions::kOne) {
        Curves(in, out, 1, MakeCubeCurves(cube, bits));
    } else {
        const CubeGrid grid = MakeCubeGrid(cube, bits);
        (interpolation == CubeInterpolation::kTetrahedral ? Tetrahedral : Trilinear)(in, out, 1, grid);
    }
    return {b, g, r};
}

std::array<int, 3> PlainPixel(const Cube& cube, CubeInterpolation interpolation, int bits,
                              std::array<int, 3> bgr) {
    // Depths above 8 share the word kernels; the bit count still travels along, since the curves
    // and the grid are made for a particular depth.
    if (bits == 8) {
        return PlainPixelOf<std::uint8_t, ApplyCubeCurves8, ApplyCubeTetrahedral8, ApplyCubeTrilinear8>(
            cube, interpolation, bits, bgr);
    }
    return PlainPixelOf<std::uint16_t, ApplyCubeCurves16, ApplyCubeTetrahedral16, ApplyCubeTrilinear16>(
        cube, interpolation, bits, bgr);
}

struct Case {
    CubeDimensions dimensions;
    int size;
    CubeInterpolation interpolation;
};
// The cases cover both interpolations in 3-D and the 1-D path. A size of 2 is the smallest grid
// with a cell to interpolate in: one cell spans the whole range.
const Case kCases[] = {
    {CubeDimensions::kThree, 17, CubeInterpolation::kTetrahedral},
    {CubeDimensions::kThree, 2, CubeInterpolation::kTrilinear},
    {CubeDimensions::kThree, 33, CubeInterpolation::kTrilinear},
    {CubeDimensions::kOne, 1024, CubeInterpolation::kTetrahedral},
};

class CubeStepTest : public KernelLevelTest {};
HUEMIMIC_INSTANTIATE_KERNEL_LEVELS(CubeStepTest);

// Planar RGB: channel 0 is blue, 1 green, 2 red. Widths of 1, 37 (the
// vector kernels' tail) and 70, from a source into new planes of their own
// pitch and in place.
TEST_P(CubeStepTest, PlanarRgbIsEachPixelThroughThePlainKernels) {
    // 8 bits takes the byte path, 10 bits words whose upper values stay unused, and 16 bits words
    // with their full range.
    for (const int bits : {8, 10, 16}) {
        const bool deep = bits > 8;
        const SampleFormat format{SampleLayout::kPlanarRGB, bits};
        for (const Case& c : kCases) {
            const Cube cube = MixingCube(c.dimensions, c.size);
            // The step and the job must be given the same format and level; the level comes from
            // the test's parameter, while the expected pixels are computed with the plain kernels.
            const FrameJob job =
                JobOf(format, Level(), {MakeCubeStep(cube, c.interpolation, format, Level())});
            EXPECT_EQ(job.WrittenChannels(), (std::array<bool, 3>{true, true, true}));
            for (const int width : {1, 37, 70}) {
                for (const bool in_place : {false, true}) {
                    SCOPED_TRACE(testing::Message() << bits << " bits, size " << c.size << ", width " << width
                                                    << (in_place ? ", in place" : ""));
                    const int height = 3;
                    std::vector<Plane> source, written;
                    for (int k = 0; k < 3; ++k) {
                        source.emplace_back(width, height, width + 5, bits, k + 1);
                        // The destination starts with samples of its own under seed 7, not with
                        // zeros, so pixels that the step fails to write show up as wrong values.
                        // Its pitch differs from the source's, which catches a step that uses one
                        // pitch for both.
                        written.emplace_back(width, height, width + 9, bits, 7);
                    }
                    std::vector<std::vector<std::uint8_t>> from, to;
                    for (int k = 0; k < 3; ++k) {
                        from.push_back(Bytes(source[static_cast<std::size_t>(k)], deep));
                        to.push_back(in_place ? from.back()
                                              : Bytes(written[static_cast<std::size_t>(k)], deep));
                    }
                    const int bytes = deep ? 2 : 1;
                    JobPlanes planes{};
                    for (std::size_t k = 0; k < 3; ++k) {
                        std::uint8_t* destination = in_place ? from[k].data() : to[k].data();
                        const int pitch = (in_place ? source[k].pitch : written[k].pitch) * bytes;
                        // Pitches and row length are handed over in bytes, so the sample counts
                        // are doubled for words; the height stays in rows. The pointers refer to
                        // the vectors' storage, so neither from nor to may be resized before the
                        // job has run.
                        planes[k] = {from[k].data(), source[k].pitch * bytes, destination,
                                     pitch,          width * bytes,           height};
                    }
                    // The copy has to be made before the run, as it is what shows afterwards that
                    // the source was left alone.
                    const std::vector<std::vector<std::uint8_t>> original = from;
                    job.Run(0, planes);
                    for (int y = 0; y < height; ++y) {
                        for (int x = 0; x < width + 9; ++x) {
                            const int pitch = in_place ? width + 5 : width + 9;
                            // The loop runs to the wider of the two pitches. In place a row has
                            // only width + 5 samples, and going further would read into the next
                            // row or past the buffer.
                            if (x >= pitch) continue;
                            std::array<int, 3> got{};
                            for (std::size_t k = 0; k < 3; ++k) {
                                const std::vector<std::uint8_t>& plane = in_place ? from[k] : to[k];
                                const std::size_t at = static_cast<std::size_t>((y * pitch + x) * bytes);
                                // The shift binds tighter than the bitwise or, so this is the low
                                // byte plus the high byte times 256.
                                got[k] = deep ? plane[at] | plane[at + 1] << 8 : plane[at];
                            }
                            // Samples past the width must still hold the gap value: a vector
                            // kernel that rounds the row up to its full register width would
                            // overwrite them.
                            if (x >= width) {
                                EXPECT_EQ(got,
                                          (std::array<int, 3>{kGap & (deep ? 0xFFFF : 0xFF), kGap, kGap}));
                                continue;
                            }
                            // The expected value is taken from the Plane objects. The job works on
                            // byte copies of them, so they keep the original pixels even when it
                            // runs in place.
                            const std::array<int, 3> bgr{source[0].At(x, y), source[1].At(x, y),
                                                         source[2].At(x, y)};
                            ASSERT_EQ(got, PlainPixel(cube, c.interpolation, bits, bgr))
                                << "x " << x << ", y " << y;
                        }
                    }
                    if (!in_place) {
                        EXPECT_EQ(from, original) << "the source was written";
                    }
                }
            }
        }
    }
}

// RGB32: bytes blue, green, red, alpha; rows longer than the step's block of
// 512 pixels and shorter, alpha kept.
TEST_P(CubeStepTest, Rgb32IsEachPixelThroughThePlainKernelsWithItsAlphaKept) {
    const SampleFormat format{SampleLayout::kPackedRGB32, 8};
    for (const Case& c : kCases) {
        const Cube cube = MixingCube(c.dimensions, c.size);
        const FrameJob job = JobOf(format, Level(), {MakeCubeStep(cube, c.interpolation, format, Level())});
        // Packed pixels share a single plane, so channel 0 stands for all the colours and the
        // other two count as not written.
        EXPECT_EQ(job.WrittenChannels(), (std::array<bool, 3>{true, false, false}));
        // 513 leaves one pixel for a second block, and 1100 needs two full blocks and a rest of
        // 76.
        for (const int width : {1, 513, 1100}) {
            for (const bool in_place : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "size " << c.size << ", width " << width << (in_place ? ", in place" : ""));
                // The pitch is in bytes here, with a gap of 12 bytes, or three pixels, after each
                // row.
                const int height = 2, pitch = 4 * width + 12;
                std::vector<std::uint8_t> from(static_cast<std::size_t>(pitch * height), kGap & 0xFF);
                for (std::size_t i = 0; i < from.size(); ++i) {
                    // The pattern covers the alpha bytes too, so alpha varies from pixel to pixel:
                    // the first one is 3 * 151 % 256 = 197. The gap bytes keep their fill.
                    if (static_cast<int>(i) % pitch < 4 * width)
                        from[i] = static_cast<std::uint8_t>((i * 151 + i / 7) % 256);
                }
                const std::vector<std::uint8_t> original = from;
                // The new plane starts with the gap value throughout, including its alpha bytes.
                // Expecting the source's alpha there means that the step has to copy it, not
                // merely leave it untouched.
                std::vector<std::uint8_t> to(from.size(), kGap & 0xFF);
                std::uint8_t* destination = in_place ? from.data() : to.data();
                // The one packed plane goes first and the other two stay empty. Its row length is
                // 4 * width bytes, not the number of pixels.
                job.Run(0, {JobPlane{from.data(), pitch, destination, pitch, 4 * width, height}, JobPlane{},
                            JobPlane{}});
                const std::vector<std::uint8_t>& result = in_place ? from : to;
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        const std::size_t at = static_cast<std::size_t>(y * pitch + 4 * x);
                        // The expected pixel is computed from the copy made before the run,
                        // because in place the source bytes have been overwritten by now.
                        const std::array<int, 3> want = PlainPixel(
                            cube, c.interpolation, 8, {original[at], original[at + 1], original[at + 2]});
                        ASSERT_EQ((std::array<int, 3>{result[at], result[at + 1], result[at + 2]}), want)
                            << "x " << x << ", y " << y;
                        ASSERT_EQ(result[at + 3], original[at + 3]) << "alpha at x " << x << ", y " << y;
                    }
                    // Here x counts bytes from the start of the row, unlike the pixel loop above.
                    for (int x = 4 * width; x < pitch; ++x)
                        ASSERT_EQ(result[static_cast<std::size_t>(y * pitch + x)], kGap & 0xFF)
                            << "gap at " << x;
                }
                if (!in_place) {
                    EXPECT_EQ(from, original);
                }
            }
        }
    }
}

TEST(ParseCubeInterpolation, TakesTheTwoNamesOnly) {
    EXPECT_EQ(ParseCubeInterpolation("tetrahedral"), CubeInterpolation::kTetrahedral);
    EXPECT_EQ(ParseCubeInterpolation("trilinear"), CubeInterpolation::kTrilinear);
    // Names must match in full, including case: a capital letter or a trailing space is enough to
    // get no value back, and there is no fallback to a default interpolation.
    for (const char* name : {"", "Tetrahedral", "nearest", "trilinear "})
        EXPECT_EQ(ParseCubeInterpolation(name), std::nullopt) << name;
}

}  // namespace
