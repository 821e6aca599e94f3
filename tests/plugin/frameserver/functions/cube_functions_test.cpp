// WriteJointHistogram, WriteTransferCube and WriteCurveCube in our frame
// server: the joint file against a count made here, the same file whatever
// the number of workers, the refusals (each naming the function and the
// argument or file), and the cubes applied by ffmpeg against our own
// kernel and our own Huemimic.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "lut/cube.h"
#include "lut/cube_kernels.h"
#include "tests/lut/ffmpeg_raw.h"
#include "tests/support/raw_clip.h"
#include "tests/support/test_support.h"

namespace {

// Odd sizes on purpose: 37 x 21 = 777 pixels a plane is no multiple of 2, 4 or 8, so code working
// in blocks is left with a remainder.
constexpr int kWidth = 37, kHeight = 21;

RawClip Clip(int bits, const RawLook& look, int frames = 3) {
    return MakeSmoothClip(PlanarRgb(bits), kWidth, kHeight, frames, look);
}

// BGRA rows of an 8-bit planar RGB clip, alpha 255.
std::string Bgra(const RawClip& clip) {
    // Samples are cut to one byte, so the clip must be 8-bit. Frames follow one another without
    // padding.
    std::string bytes;
    for (const RawFrame& frame : clip.frames) {
        for (int i = 0; i < clip.width * clip.height; ++i) {
            for (const int plane : {kRawBluePlane, kRawGreenPlane, kRawRedPlane})
                bytes += static_cast<char>(frame.planes[plane].samples[static_cast<std::size_t>(i)]);
            bytes += '\xff';
        }
    }
    return bytes;
}

// The joint file of the clip's frames 0, every, ...: counted here from the
// samples' top 7 bits, red fastest.
std::string ExpectedJointFile(const RawClip& clip, int every = 1) {
    // The map sorts by its key, blue first and red last, so walking it gives the file's order with
    // red changing fastest. Bins that no pixel fell into never enter the map and get no line.
    std::map<std::array<int, 3>, std::uint64_t> counts;  // blue, green, red
    // Keeps the top 7 bits at any depth, for 128 bins. At 8 bits the shift is 1 and sample 200
    // falls into bin 100; at 12 bits it is 5 and 4095 falls into bin 127.
    const int shift = clip.format.bits - 7;
    // With every=2, a clip of five frames is counted at frames 0, 2 and 4.
    for (std::size_t n = 0; n < clip.frames.size(); n += static_cast<std::size_t>(every)) {
        const RawFrame& frame = clip.frames[n];
        for (std::size_t i = 0; i < frame.planes[0].samples.size(); ++i) {
            ++counts[{frame.planes[kRawBluePlane].samples[i] >> shift,
                      frame.planes[kRawGreenPlane].samples[i] >> shift,
                      frame.planes[kRawRedPlane].samples[i] >> shift}];
        }
    }
    std::string text = "JOINT bins 128 depth " + std::to_string(clip.format.bits) + "\n";
    // The key is turned round for printing: red, green, blue, then the count.
    for (const auto& [bin, count] : counts)
        text += std::to_string(bin[2]) + " " + std::to_string(bin[1]) + " " + std::to_string(bin[0]) + " " +
                std::to_string(count) + "\n";
    return text;
}

// One script line that assigns the raw file to a variable. The file name is relative, so the
// script has to run in the directory that holds the file.
std::string Source(const std::string& name, const std::string& file, const char* pixel_type) {
    return name + " = RawSource(\"" + file + "\", " + std::to_string(kWidth) + ", " +
           std::to_string(kHeight) + ", pixel_type=\"" + pixel_type + "\")\n";
}

// c.raw and r.raw (RGB32), their joint files and their channel files.
void WriteMeasuredRgb32(const ScratchDirectory& dir) {
    // The two clips differ in look and in length, three frames against two, so the totals of their
    // counts differ as well. The function returns void because ASSERT_EQ needs that.
    WriteFile(dir.Path("c.raw"), Bgra(Clip(8, ClipLook())));
    WriteFile(dir.Path("r.raw"), Bgra(Clip(8, ReferenceLook(), 2)));
    WriteFile(dir.Path("measure.avs"),
              Source("c", "c.raw", "RGB32") + Source("r", "r.raw", "RGB32") +
                  "c.WriteJointHistogram(\"c.joint\")\nr.WriteJointHistogram(\"r.joint\")\n"
                  "c.WriteHistogram(\"c.hist\")\nr.WriteHistogram(\"r.hist\")\nc\n");
    const CommandOutcome run = RunHuemimic(dir.Root(), "-c raw measure.avs --");
    ASSERT_EQ(run.status, 0) << run.err;
}

TEST(WriteJointHistogram, CountsEveryLayoutAndDepthAsOneWorkerWouldAtAnyNumberOfRequests) {
    struct Case {
        const char* pixel_type;
        int bits;
        int every;
    };
    // RGB32 is packed and the others are planar, and the shift to 7 bits differs at 8, 12 and 16
    // bits. RGBP8 also skips every second frame.
    for (const Case& c :
         {Case{"RGB32", 8, 1}, Case{"RGBP8", 8, 2}, Case{"RGBP12", 12, 1}, Case{"RGBP16", 16, 1}}) {
        SCOPED_TRACE(c.pixel_type);
        const RawClip clip = Clip(c.bits, ClipLook(), 5);
        ScratchDirectory dir;
        WriteFile(dir.Path("c.raw"),
                  c.bits == 8 && std::string(c.pixel_type) == "RGB32" ? Bgra(clip) : EncodeRaw(clip));
        WriteFile(dir.Path("job.avs"),
                  Source("c", "c.raw", c.pixel_type) +
                      "c.WriteJointHistogram(\"c.joint\", every=" + std::to_string(c.every) + ")\n");
        // Counted once, outside the loop: every number of requests must give this same text, so
        // neither the order in which frames finish nor a frame counted twice may show in the file.
        const std::string expected = ExpectedJointFile(clip, c.every);
        for (const char* requests : {"1", "3", "8"}) {
            SCOPED_TRACE(std::string("-r ") + requests);
            const CommandOutcome run =
                RunHuemimic(dir.Root(), std::string("-r ") + requests + " -c raw job.avs --");
            TRACE_RUN(run);
            ASSERT_EQ(run.status, 0);
            EXPECT_EQ(Difference(ReadFile(dir.Path("c.joint")), expected), "");
        }
        // The clip is returned as it was.
        const CommandOutcome run = RunHuemimic(dir.Root(), "-c raw job.avs out.raw");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadFile(dir.Path("out.raw")), ReadFile(dir.Path("c.raw")));
    }
}

TEST(WriteJointHistogram, RefusesAYuvClipSayingHowToConvertIt) {
    ScratchDirectory dir;
    // 38 x 22 and not the usual odd size, because 4:2:0 chroma needs an even width and height.
    WriteFile(dir.Path("c.raw"), EncodeRaw(MakeSmoothClip(Yuv420(8), 38, 22, 1, ClipLook())));
    WriteFile(dir.Path("job.avs"),
              "RawSource(\"c.raw\", 38, 22, pixel_type=\"YV12\").WriteJointHistogram(\"c.joint\")\n");
    const CommandOutcome run = RunHuemimic(dir.Root(), "-c raw job.avs --");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(
        run.err.find("WriteJointHistogram requires planar RGB of 8 to 16 bits, or RGB32: RGBP8 to RGBP16, "
                     "RGB32; this clip is YV12. Convert it with ConvertToPlanarRGB(matrix=\"Rec709\") first"),
        std::string::npos)
        << run.err;
    // The refusal must come before the output is created; an empty file left behind would fail
    // here.
    EXPECT_FALSE(FileExists(dir.Path("c.joint")));
}

// Every refusal names the function and what is wrong, and leaves the cube
// that was there.
TEST(CubeWriters, RefuseBadArgumentsAndFilesKeepingThePreviousCube) {
    ScratchDirectory dir;
    WriteMeasuredRgb32(dir);
    // Read without complaint on its own, but with 64 bins per axis against the 128 of the measured
    // files. Only the comparison of the two can refuse it.
    WriteFile(dir.Path("coarse.joint"), "JOINT bins 64 depth 8\n1 2 3 4\n");
    {
        // A YUV channel file: R, G, B relabelled Y, U, V.
        std::string text = ReadFile(dir.Path("c.hist"));
        // Only the labels change and the numbers stay, so the labels alone must cause the refusal.
        // G and B are looked for after a line break, where a row starts.
        for (const auto& [from, to] : {std::pair{"R\t", "Y\t"}, {"\nG\t", "\nU\t"}, {"\nB\t", "\nV\t"}})
            text.replace(text.find(from), std::string(from).size(), to);
        WriteFile(dir.Path("yuv.hist"), text);
    }
    const std::string previous = "# the previous cube\n";
    struct Case {
        std::string call;
        std::string says;
    };
    // Sizes 1 and 66 lie just outside the range of 2 to 65, and the strengths miss theirs on
    // either side. Some texts are only the start of the message, which is why they are searched
    // for and not compared whole.
    const std::vector<Case> cases = {
        {"WriteTransferCube(\"m.cube\", \"c.joint\", \"r.joint\", method=\"pdf\")",
         "WriteTransferCube: method must be \"idt\" or \"mkl\", not \"pdf\"."},
        {"WriteTransferCube(\"m.cube\", \"c.joint\", \"r.joint\", size=1)",
         "WriteTransferCube: size must be 2 to 65 points per axis, not 1."},
        {"WriteTransferCube(\"m.cube\", \"c.joint\", \"r.joint\", size=66)",
         "WriteTransferCube: size must be 2 to 65 points per axis, not 66."},
        {"WriteTransferCube(\"m.cube\", \"c.joint\", \"r.joint\", strength=1.5)",
         "WriteTransferCube: strength must be 0 to 1, not 1.5."},
        {"WriteTransferCube(\"m.cube\", \"c.joint\", \"r.joint\", strength=-0.25)",
         "WriteTransferCube: strength must be 0 to 1, not -0.25."},
        {"WriteTransferCube(\"m.cube\", \"c.joint\", \"coarse.joint\")",
         "WriteTransferCube: the joint histogram files 'c.joint' and 'coarse.joint' do not match: the source "
         "has "
         "128 bins per axis and the target 64; a match needs the same bins."},
        {"WriteTransferCube(\"m.cube\", \"c.hist\", \"r.joint\")",
         "WriteTransferCube: cannot read joint histogram file 'c.hist': line 1"},
        {"WriteTransferCube(\"m.cube\", \"c.joint\", \"missing.joint\")",
         "WriteTransferCube: cannot read joint histogram file 'missing.joint': No such file or directory"},
        {"WriteTransferCube(\"c.joint\", \"c.joint\", \"r.joint\")",
         "WriteTransferCube: the output 'c.joint'"},
        {"WriteCurveCube(\"m.cube\", \"yuv.hist\", \"r.hist\")",
         "WriteCurveCube: cannot read histogram file 'yuv.hist': it is a channel histogram file of Y, U, V; "
         "WriteCurveCube takes the channel histogram files of RGB clips (R, G, B)"},
        {"WriteCurveCube(\"m.cube\", \"c.hist\", \"c.joint\")",
         "WriteCurveCube: cannot read histogram file 'c.joint'"},
        {"WriteCurveCube(\"r.hist\", \"c.hist\", \"r.hist\")", "WriteCurveCube: the output 'r.hist'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        WriteFile(dir.Path("m.cube"), previous);
        // Two of the calls name one of their own inputs as the output. The inputs are read before
        // the run so that an overwritten one shows afterwards.
        const std::string inputs = ReadFile(dir.Path("c.joint")) + ReadFile(dir.Path("r.hist"));
        // The result goes to x and a blank clip ends the script, since the cube functions are
        // called here for their file and not for a picture.
        WriteFile(dir.Path("job.avs"), "x = " + c.call + "\nBlankClip()\n");
        const CommandOutcome run = RunHuemimic(dir.Root(), "-c raw job.avs --");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(ReadFile(dir.Path("m.cube")), previous);
        EXPECT_EQ(ReadFile(dir.Path("c.joint")) + ReadFile(dir.Path("r.hist")), inputs);
    }
}

// The cube written through the function, applied by ffmpeg's lut3d, against
// our tetrahedral kernel on the same frame: ffmpeg truncates where our
// kernel rounds, so its level or one below.
TEST(WriteTransferCube, ItsCubeThroughFfmpegsLut3dGivesOurKernelsFrames) {
    if (!FfmpegAvailable()) GTEST_SKIP() << kNoFfmpeg;
    ScratchDirectory dir;
    WriteMeasuredRgb32(dir);
    // Both methods go through the same comparison. The strength of 0.8 takes it off the plain full
    // match.
    for (const char* method : {"idt", "mkl"}) {
        SCOPED_TRACE(method);
        WriteFile(dir.Path("job.avs"),
                  std::string("x = WriteTransferCube(\"m.cube\", \"c.joint\", \"r.joint\", "
                              "method=\"") +
                      method + "\", strength=0.8)\nBlankClip()\n");
        const CommandOutcome run = RunHuemimic(dir.Root(), "-c raw job.avs --");
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string text = ReadFile(dir.Path("m.cube"));
        EXPECT_NE(text.find("# Measured in RGB whose matrix and range were not known\n"), std::string::npos);
        // The call gives no size, so this also fixes the default of 33 points per axis.
        EXPECT_NE(text.find("LUT_3D_SIZE 33\n"), std::string::npos);
        // Our kernel works from the cube as printed, read back from the file, so both sides start
        // from the same rounded numbers.
        const CubeGrid grid = MakeCubeGrid(ParseCube(text), 8);

        const RawClip clip = Clip(8, ClipLook(), 1);
        std::string bytes;  // G, B, R planes
        for (const RawPlane& plane : clip.frames[0].planes)
            for (const std::uint16_t v : plane.samples) bytes += static_cast<char>(v);
        std::string error;
        const std::string theirs =
            ThroughFfmpegFilter(dir, bytes, "gbrp", kWidth, kHeight,
                                "lut3d=file=" + dir.Path("m.cube") + ":interp=tetrahedral", error);
        // A failed ffmpeg run gives too few bytes. Stopping here shows its error text and keeps
        // the loop below from reading past the end.
        ASSERT_EQ(theirs.size(), bytes.size()) << error;

        const std::size_t pixels = static_cast<std::size_t>(kWidth) * kHeight;
        std::vector<std::uint8_t> in(bytes.begin(), bytes.end()), out(bytes.size());
        // The planes lie one after another in the buffer, starting at 0, 777 and 1554.
        const std::uint8_t* const rows_in[3] = {&in[0], &in[pixels], &in[2 * pixels]};
        std::uint8_t* const rows_out[3] = {&out[0], &out[pixels], &out[2 * pixels]};
        ApplyCubeTetrahedral8(rows_in, rows_out, pixels, grid);
        int worst = 0, changed = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const int d = out[i] - static_cast<std::uint8_t>(theirs[i]);
            // d is our level minus ffmpeg's. 0 and 1 are the allowed results and leave worst at 0;
            // a d of 2 or of -1 is recorded by its size.
            if (d < 0 || d > 1) worst = std::max(worst, std::abs(d));
            changed += out[i] != in[i];
        }
        EXPECT_EQ(worst, 0) << "ffmpeg is more than its level below ours somewhere";
        // The match moves colours: an identity cube would pass too.
        EXPECT_GT(changed, static_cast<int>(out.size() / 4));
    }
}

// The curve cube through ffmpeg's lut1d gives Huemimic's frames on the same
// RGB32 clip: the cube's blue column holds the curve of the file's row
// labelled R (which holds blue).
TEST(WriteCurveCube, ItsCubeThroughFfmpegsLut1dGivesHuemimicsFramesOnRgb32) {
    if (!FfmpegAvailable()) GTEST_SKIP() << kNoFfmpeg;
    ScratchDirectory dir;
    WriteMeasuredRgb32(dir);
    // The curve cube is written first, and the last line makes Huemimic's clip the script's
    // output. Both use the same two channel files, so ours.raw and the cube describe the same
    // match.
    WriteFile(dir.Path("job.avs"), Source("c", "c.raw", "RGB32") +
                                       "x = WriteCurveCube(\"m.cube\", \"c.hist\", \"r.hist\")\n"
                                       "c.Huemimic(\"c.hist\", \"r.hist\")\n");
    const CommandOutcome run = RunHuemimic(dir.Root(), "-c raw job.avs ours.raw");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = ReadFile(dir.Path("m.cube"));
    // One point for each 8-bit level, so linear interpolation falls on the points themselves and
    // adds no error of its own.
    EXPECT_NE(text.find("LUT_1D_SIZE 256\n"), std::string::npos);

    const std::string input = ReadFile(dir.Path("c.raw"));
    const std::string ours = ReadFile(dir.Path("ours.raw"));
    std::string error;
    // The three frames go in as one picture of 37 x 63. A 1D table treats each sample by itself,
    // so stacking them changes no result.
    const std::string theirs =
        ThroughFfmpegFilter(dir, input, "bgra", kWidth, kHeight * 3,
                            "lut1d=file=" + dir.Path("m.cube") + ":interp=linear", error);
    ASSERT_EQ(theirs.size(), input.size()) << error;
    ASSERT_EQ(ours.size(), input.size());
    int worst = 0, changed[3] = {};
    for (std::size_t i = 0; i < ours.size(); ++i) {
        // Leaving out each fourth byte also keeps i % 4 within 0 to 2, the range of changed.
        if (i % 4 == 3) continue;  // alpha
        // char may be signed, so both bytes are made unsigned before subtracting. Otherwise levels
        // 128 and 127 would count as 255 apart.
        const int d = static_cast<std::uint8_t>(ours[i]) - static_cast<std::uint8_t>(theirs[i]);
        worst = std::max(worst, std::abs(d));
        changed[i % 4] += ours[i] != input[i];
    }
    // One level either way is allowed for different rounding, unlike the 3D test, where the sign
    // of the difference matters too.
    EXPECT_LE(worst, 1);
    // Each of blue, green and red was matched: a column taken for another shows.
    for (const int c : changed) EXPECT_GT(c, kWidth * kHeight / 4);
}

}  // namespace
