// ApplyCube and ColorTransfer in our frame server, run by the huemimic
// command on raw RGB32 and planar RGB files: frames within one level of
// ffmpeg's lut3d and lut1d at 8 bits (ours rounds half up where ffmpeg
// truncates, so ours is never below) and within 0.1 % of full scale at 16
// bits, the same at any number of requests; ColorTransfer the same frames as
// ApplyCube on the cube WriteTransferCube writes of the same files; and each
// bad argument, file or clip refused by name, writing no output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "histogram/joint_histogram_file.h"
#include "lut/cube.h"
#include "tests/lut/ffmpeg_raw.h"
#include "tests/support/test_support.h"
#include "transfer/transfer_cube.h"
#include "transfer/transfer_lut.h"

namespace {

// The odd width makes rows end on a tail. The three frames hold 61 * 17 * 3 = 3111 pixels in all.
constexpr int kWidth = 61, kHeight = 17, kFrames = 3;

// RGB32 (ffmpeg's bgra) or planar RGB (gbrp, gbrp10le, gbrp16le): the
// layouts of our raw files and of ffmpeg's.
struct RgbFormat {
    // The first name goes into the script and the second to ffmpeg. They must describe the same
    // bytes, as both read the same input.
    const char* pixel_type;  // ours
    const char* ffmpeg;
    int bits;
    bool packed;

    int Top() const { return (1 << bits) - 1; }
    // Counts the samples of all frames together: 12444 for RGB32 with its alpha, 9333 for planar
    // RGB.
    std::size_t Samples() const {
        return static_cast<std::size_t>(kWidth * kHeight * kFrames) * (packed ? 4 : 3);
    }
    // A 10-bit sample takes two whole bytes, as in ffmpeg's gbrp10le.
    int BytesPerSample() const { return bits > 8 ? 2 : 1; }
};
const RgbFormat kRgb32{"RGB32", "bgra", 8, true};
const RgbFormat kRgbP8{"RGBP8", "gbrp", 8, false};
const RgbFormat kRgbP10{"RGBP10", "gbrp10le", 10, false};
const RgbFormat kRgbP16{"RGBP16", "gbrp16le", 16, false};

// Every sample drawn at random (alpha too), so that every cell of a cube is
// met and a channel taken for another shows.
std::string RandomFrames(const RgbFormat& format, unsigned seed) {
    // The seed is fixed by the caller, so a failing run can be repeated with the same samples.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> sample(0, format.Top());
    std::string bytes;
    for (std::size_t i = 0; i < format.Samples(); ++i) {
        const int s = sample(random);
        // Low byte first, the order that the "le" in ffmpeg's format names stands for. SamplesOf
        // puts the bytes together the same way.
        bytes.push_back(static_cast<char>(s & 0xFF));
        if (format.bits > 8) bytes.push_back(static_cast<char>(s >> 8));
    }
    return bytes;
}

// Undoes the byte order of RandomFrames: the bytes 0x34 and 0x02 give 0x0234, which is 564. The
// input must hold whole samples, since deeper ones are read in pairs.
std::vector<int> SamplesOf(const RgbFormat& format, const std::string& bytes) {
    std::vector<int> samples;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size(); i += static_cast<std::size_t>(format.BytesPerSample()))
        samples.push_back(format.bits > 8 ? b[i] | b[i + 1] << 8 : b[i]);
    return samples;
}

std::string CubeText(const Cube& cube) {
    std::ostringstream text;
    WriteCube(text, cube, {"made by a test"});
    return text.str();
}

// The made cubes: the identity, a channel swap, and smooth cubes that mix
// the channels (random coefficients), of the sizes given.
Cube SwapCube(int size) {
    Cube cube = IdentityCube(CubeDimensions::kThree, size);
    // Exchanges the first and third value of each point, so pure red comes out as pure blue. A
    // filter that took the channels in the wrong order would not match ffmpeg here.
    for (std::size_t n = 0; n < cube.Points(); ++n) std::swap(cube.values[3 * n], cube.values[3 * n + 2]);
    return cube;
}
Cube SmoothCube(int size, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);
    float m[3][3];
    for (auto& row : m) {
        float sum = 0.0f;
        for (float& w : row) sum += (w = weight(random));
        // Each row of weights is made to sum to 1, so a mix of values from 0 to 1 stays in that
        // range and the power below never gets a negative base.
        for (float& w : row) w /= sum;
    }
    Cube cube = IdentityCube(CubeDimensions::kThree, size);
    for (std::size_t n = 0; n < cube.Points(); ++n) {
        float* v = &cube.values[3 * n];
        // A copy of the point's input is needed because v is overwritten channel by channel;
        // without it green would be mixed from the new red.
        const float rgb[3] = {v[0], v[1], v[2]};
        for (int k = 0; k < 3; ++k) {
            const float mixed = m[k][0] * rgb[0] + m[k][1] * rgb[1] + m[k][2] * rgb[2];
            // The exponents are 0.6, 0.9 and 1.2 for the three channels, with a ripple of at most
            // 0.05 added to make the cube uneven.
            v[k] = std::pow(mixed, 0.6f + 0.3f * static_cast<float>(k)) + 0.05f * std::sin(7.0f * rgb[k]);
            // The ripple can leave the range: white mixes to 1 and becomes about 1.033, which is
            // brought back to 1.
            v[k] = std::min(std::max(v[k], 0.0f), 1.0f);
        }
    }
    return cube;
}
Cube CurvesCube(int size) {
    Cube cube = IdentityCube(CubeDimensions::kOne, size);
    for (std::size_t n = 0; n < cube.Points(); ++n) {
        float* v = &cube.values[3 * n];
        v[0] = std::sqrt(v[0]);
        v[1] = v[1] * v[1];
        v[2] = 1.0f - v[2];
    }
    return cube;
}

// Raw files have no header, so the script has to state the size, pixel type and number of frames.
// The last line is the script's result.
std::string Script(const RgbFormat& format, const std::string& call) {
    return "c = RawSource(\"in.raw\", " + std::to_string(kWidth) + ", " + std::to_string(kHeight) +
           ", pixel_type=\"" + format.pixel_type + "\", frames=" + std::to_string(kFrames) + ")\nc." + call +
           "\n";
}

// The frames our command makes of in.raw in `dir` by `call`.
std::string OurFrames(const ScratchDirectory& dir, const RgbFormat& format, const std::string& call,
                      const std::string& options = "") {
    // The caller must already have written in.raw, and any cube or histogram that `call` names,
    // into the same directory.
    WriteFile(dir.Path("job.avs"), Script(format, call));
    // `options` is joined straight onto the command line, so it has to end with a space, as in "-r
    // 1 ".
    const CommandOutcome run = RunHuemimic(dir.Root(), options + "-c raw job.avs out.raw");
    TRACE_RUN(run);
    // gtest's ASSERT macros cannot be used in a function that returns a value, so a failed run is
    // recorded here and an empty string returned, which the callers' checks then reject.
    EXPECT_EQ(run.status, 0);
    return run.status == 0 ? ReadFile(dir.Path("out.raw")) : std::string();
}

// Ours never below ffmpeg's truncation and at most `tolerance` above; RGB32's
// alpha is ffmpeg's too (it keeps it).
void ExpectNearFfmpeg(const RgbFormat& format, const std::string& ours, const std::string& ffmpeg,
                      int tolerance) {
    // The loop below indexes both vectors by the first one's size, so a difference in length has
    // to stop here.
    ASSERT_EQ(ours.size(), ffmpeg.size());
    const std::vector<int> a = SamplesOf(format, ours), b = SamplesOf(format, ffmpeg);
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int d = a[i] - b[i];
        // At 8 bits with a tolerance of 1, ours may be 101 where ffmpeg has 100, but not 99.
        // Deeper, the difference may go either way by the tolerance, since rounding is then not
        // the only difference allowed for.
        ASSERT_GE(d, format.bits > 8 ? -tolerance : 0) << "sample " << i;
        ASSERT_LE(d, tolerance) << "sample " << i;
    }
}

class ApplyCubeAgainstFfmpeg : public testing::Test {
protected:
    // A skip in SetUp keeps the test body from running. Tests that do not need ffmpeg are plain
    // TESTs and run without it.
    void SetUp() override {
        if (!FfmpegAvailable()) GTEST_SKIP() << kNoFfmpeg;
    }
};

// Compares 24 runs: three formats, four cubes and both interpolations. The input is written once
// per format, while t.cube is replaced for each cube.
TEST_F(ApplyCubeAgainstFfmpeg, ThreeDCubesGiveFfmpegsLut3dWithinOneLevelOrATenthOfAPercent) {
    const std::vector<std::pair<std::string, Cube>> cubes = {
        {"identity 2", IdentityCube(CubeDimensions::kThree, 2)},
        {"swap 17", SwapCube(17)},
        {"smooth 33", SmoothCube(33, 5)},
        {"smooth 65", SmoothCube(65, 6)},
    };
    for (const RgbFormat* format : {&kRgb32, &kRgbP8, &kRgbP16}) {
        ScratchDirectory dir;
        const std::string input = RandomFrames(*format, 3);
        WriteFile(dir.Path("in.raw"), input);
        // 0.1 % of full scale at 16 bits; one level at 8.
        const int tolerance = format->bits > 8 ? format->Top() / 1000 : 1;
        for (const auto& [name, cube] : cubes) {
            WriteFile(dir.Path("t.cube"), CubeText(cube));
            for (const char* interpolation : {"tetrahedral", "trilinear"}) {
                SCOPED_TRACE(std::string(format->pixel_type) + ", " + name + ", " + interpolation);
                // The script names the cube relative to the directory the command runs in, while
                // ffmpeg below is given the full path of the same file.
                const std::string ours =
                    OurFrames(dir, *format,
                              "ApplyCube(\"t.cube\", interpolation=\"" + std::string(interpolation) + "\")");
                std::string error;
                const std::string ffmpeg = ThroughFfmpegFilter(
                    dir, input, format->ffmpeg, kWidth, kHeight,
                    "lut3d=file=" + dir.Path("t.cube") + ":interp=" + interpolation, error);
                // ffmpeg's failure gives an empty result, and its message is shown instead of a
                // difference in sizes.
                ASSERT_FALSE(ffmpeg.empty()) << error;
                ExpectNearFfmpeg(*format, ours, ffmpeg, tolerance);
                // The tolerance alone would let small errors through, so the identity must return
                // the input exactly. The other cubes must change it, so that a filter doing
                // nothing cannot pass.
                if (name != "identity 2") {
                    EXPECT_NE(ours, input) << "the cube changed nothing";
                } else {
                    EXPECT_EQ(ours, input) << "the identity changed the frames";
                }
            }
        }
    }
}

// The same comparison for cubes of one dimension, where each channel is looked up by itself. No
// interpolation is passed in the call.
TEST_F(ApplyCubeAgainstFfmpeg, OneDCubesGiveFfmpegsLut1d) {
    for (const RgbFormat* format : {&kRgb32, &kRgbP16}) {
        SCOPED_TRACE(format->pixel_type);
        ScratchDirectory dir;
        const std::string input = RandomFrames(*format, 4);
        WriteFile(dir.Path("in.raw"), input);
        WriteFile(dir.Path("t.cube"), CubeText(CurvesCube(1024)));
        const std::string ours = OurFrames(dir, *format, "ApplyCube(\"t.cube\")");
        std::string error;
        const std::string ffmpeg = ThroughFfmpegFilter(dir, input, format->ffmpeg, kWidth, kHeight,
                                                       "lut1d=file=" + dir.Path("t.cube"), error);
        ASSERT_FALSE(ffmpeg.empty()) << error;
        ExpectNearFfmpeg(*format, ours, ffmpeg, format->bits > 8 ? format->Top() / 1000 : 1);
        EXPECT_NE(ours, input);
    }
}

// A joint histogram of `samples` colours drawn about `centre` with channels
// mixed by `mix`, at 8 bits.
std::string JointHistogramText(const float centre[3], float mix, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> spread(0.0f, 0.15f);
    std::map<std::int64_t, JointBin> bins;
    for (int i = 0; i < 20000; ++i) {
        // Three independent draws. With `mix` at 0 each channel has its own noise; at 0.5 red also
        // gets half of green's, and so on round the channels, which ties them together.
        const float a = spread(random), b = spread(random), c = spread(random);
        const float rgb[3] = {centre[0] + a + mix * b, centre[1] + b + mix * c, centre[2] + c + mix * a};
        int index[3];
        // Scales to 128 bins, so 0.45 falls in bin 57. The tails of the distribution can pass
        // either end and are gathered in bins 0 and 127, which keeps the code below in range.
        for (int k = 0; k < 3; ++k) index[k] = std::clamp(static_cast<int>(rgb[k] * 128.0f), 0, 127);
        JointBin bin{index[0], index[1], index[2], 0};
        // A colour met for the first time gets a new bin with a count of zero. The map is ordered
        // by code, so the bins come out in ascending order of code however they were drawn.
        JointBin& counted = bins[JointBinCode(bin, kJointBins)];
        counted = {index[0], index[1], index[2], counted.count + 1};
    }
    JointHistogram histogram;
    for (const auto& [code, bin] : bins) histogram.occupied.push_back(bin);
    std::ostringstream text;
    WriteJointHistogramFile(text, histogram);
    return text.str();
}

void WriteJointInputs(const ScratchDirectory& dir) {
    // The two centres differ, and only the target's channels are tied together, so the transfer
    // has both a shift and a change of shape to make.
    const float source[3] = {0.45f, 0.5f, 0.55f}, target[3] = {0.6f, 0.45f, 0.4f};
    WriteFile(dir.Path("s.joint"), JointHistogramText(source, 0.0f, 1));
    WriteFile(dir.Path("t.joint"), JointHistogramText(target, 0.5f, 2));
}

// The cube file of the transfer, as WriteTransferCube writes it.
void WriteTransferCubeFile(const ScratchDirectory& dir, TransferMethod method, int size, double strength) {
    // Reads the histograms back from the files instead of keeping them in memory, so this
    // computation starts from the very numbers that ColorTransfer will read. WriteJointInputs must
    // have run first.
    const JointHistogram source = ReadJointHistogramText(ReadFile(dir.Path("s.joint")));
    const JointHistogram target = ReadJointHistogramText(ReadFile(dir.Path("t.joint")));
    std::ostringstream text;
    WriteTransferCube(text, ComputeTransferLut(source, target, method, size, strength),
                      {method, strength, {}});
    WriteFile(dir.Path("transfer.cube"), text.str());
}

TEST(ColorTransfer, GivesTheFramesOfApplyCubeOnTheWrittenTransferCube) {
    // `arguments` is the text that follows the two file names in the call, hence its leading
    // comma. The other fields state what it should amount to.
    struct Row {
        const RgbFormat* format;
        std::string arguments;
        TransferMethod method;
        int size;
        double strength;
    };
    // The first row passes no arguments, so it also fixes the defaults: the IDT method, size 33
    // and full strength. The last row relies on them for method and strength.
    const Row rows[] = {
        {&kRgbP10, "", TransferMethod::kIdt, 33, 1.0},
        {&kRgb32, ", method=\"mkl\", size=17, strength=0.6", TransferMethod::kMkl, 17, 0.6},
        {&kRgbP16, ", size=9", TransferMethod::kIdt, 9, 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.format->pixel_type) + row.arguments);
        ScratchDirectory dir;
        const std::string input = RandomFrames(*row.format, 8);
        WriteFile(dir.Path("in.raw"), input);
        WriteJointInputs(dir);
        WriteTransferCubeFile(dir, row.method, row.size, row.strength);
        const std::string transferred =
            OurFrames(dir, *row.format, "ColorTransfer(\"s.joint\", \"t.joint\"" + row.arguments + ")");
        // Catches a failed run, which gives an empty string, before the frames are compared.
        ASSERT_EQ(transferred.size(), input.size());
        EXPECT_NE(transferred, input);
        // The second run reads the cube made from the same histograms. Here the bytes must be
        // equal, with no tolerance.
        EXPECT_EQ(Difference(transferred, OurFrames(dir, *row.format, "ApplyCube(\"transfer.cube\")")), "");
    }
}

// Each worker applies the same tables to the frames it makes.
TEST(ApplyCube, GivesTheSameFramesAtAnyNumberOfRequests) {
    ScratchDirectory dir;
    WriteFile(dir.Path("in.raw"), RandomFrames(kRgbP10, 9));
    WriteFile(dir.Path("t.cube"), CubeText(SmoothCube(33, 9)));
    WriteJointInputs(dir);
    for (const char* call : {"ApplyCube(\"t.cube\")", "ColorTransfer(\"s.joint\", \"t.joint\")"}) {
        SCOPED_TRACE(call);
        // One request at a time gives the frames that the others are measured against. Of those, 7
        // is more than the clip's three frames.
        const std::string one = OurFrames(dir, kRgbP10, call, "-r 1 ");
        // Without this, runs that all failed would give equal empty strings and pass the
        // comparison.
        ASSERT_FALSE(one.empty());
        for (const char* requests : {"-r 2 ", "-r 7 "})
            EXPECT_EQ(Difference(OurFrames(dir, kRgbP10, call, requests), one), "") << requests;
    }
}

TEST(CubeFunctions, RefuseEachBadArgumentFileAndClipByNameAndWriteNothing) {
    // `message` is searched for within the error output, so a row may give just the beginning of a
    // longer text.
    struct Row {
        std::string script;
        std::string message;
    };
    // The size, type and frame count are written out and must agree with kWidth, kHeight, kFrames
    // and the RGBP8 input below, or a row could fail for another reason than its own.
    const std::string clip = "c = RawSource(\"in.raw\", 61, 17, pixel_type=\"RGBP8\", frames=3)\n";
    // BlankClip needs no input file, so these rows can fail only on the clip's format.
    const std::string yuv = "y = BlankClip(pixel_type=\"YV12\", width=16, height=16, length=2)\n";
    const std::string taken = "planar RGB of 8 to 16 bits, or RGB32: RGBP8 to RGBP16, RGB32";
    const Row rows[] = {
        {clip + "c.ApplyCube(\"t.cube\", interpolation=\"nearest\")",
         "ApplyCube: interpolation \"nearest\" is not \"tetrahedral\" or \"trilinear\"."},
        {clip + "c.ApplyCube(\"bad.cube\")", "ApplyCube: cannot read cube file 'bad.cube': line 4:"},
        {clip + "c.ApplyCube(\"missing.cube\")", "ApplyCube: cannot read cube file 'missing.cube': "},
        {yuv + "y.ApplyCube(\"t.cube\")",
         "ApplyCube requires " + taken +
             "; this clip is YV12. Convert it with ConvertToPlanarRGB(matrix=\"Rec709\") first"},
        {yuv + "y.ColorTransfer(\"s.joint\", \"t.joint\")",
         "ColorTransfer requires " + taken +
             "; this clip is YV12. Convert it with ConvertToPlanarRGB(matrix=\"Rec709\")"},
        {clip + "c.ColorTransfer(\"s.joint\", \"t.joint\", method=\"pdf\")",
         "ColorTransfer: method \"pdf\" is not \"idt\" or \"mkl\"."},
        {clip + "c.ColorTransfer(\"s.joint\", \"t.joint\", size=66)",
         "ColorTransfer: size 66 is not 2 to 65."},
        {clip + "c.ColorTransfer(\"s.joint\", \"t.joint\", size=1)", "ColorTransfer: size 1 is not 2 to 65."},
        {clip + "c.ColorTransfer(\"s.joint\", \"t.joint\", strength=1.5)",
         "ColorTransfer: strength 1.5 is not 0 to 1."},
        {clip + "c.ColorTransfer(\"s.joint\", \"t.joint\", strength=-0.25)",
         "ColorTransfer: strength -0.25 is not 0 to 1."},
        {clip + "c.ColorTransfer(\"s.joint\", \"coarse.joint\")",
         "ColorTransfer: cannot match 's.joint' to 'coarse.joint': the source has 128 bins per axis and the "
         "target 64"},
        {clip + "c.ColorTransfer(\"s.joint\", \"t.cube\")",
         "ColorTransfer: cannot read joint histogram file 't.cube': line 1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        // Each row gets a fresh directory with every file, good and bad, so only the fault named
        // in its script can stop it and no earlier output can be mistaken for its own.
        ScratchDirectory dir;
        WriteFile(dir.Path("in.raw"), RandomFrames(kRgbP8, 1));
        WriteFile(dir.Path("t.cube"), CubeText(SwapCube(5)));
        // The fourth line has two values where a point needs three, which is where the expected
        // message places the error.
        WriteFile(dir.Path("bad.cube"), "TITLE \"x\"\nLUT_3D_SIZE 2\n0 0 0\n0 0\n");
        // A readable histogram with one occupied bin, but 64 bins per axis against the source's
        // 128: it is refused when the two are matched, not when it is read.
        WriteFile(dir.Path("coarse.joint"), "JOINT bins 64 depth 8\n1 2 3 10\n");
        WriteJointInputs(dir);
        WriteFile(dir.Path("job.avs"), row.script + "\n");
        const CommandOutcome run = RunHuemimic(dir.Root(), "-c raw job.avs out.raw");
        TRACE_RUN(run);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(row.message), std::string::npos);
        // The output must not exist at all, so the command has to find the fault before it creates
        // the file or leave nothing behind.
        EXPECT_FALSE(FileExists(dir.Path("out.raw")));
    }
}

}  // namespace
