// The real VapourSynth through vspipe, with no plug-in loaded: a Y4M file read
// by y4m_clip.py must come out of vspipe unchanged.
#include <algorithm>
#include <initializer_list>

#include "tests/host_integration/host_runners.h"
#include "tests/support/raw_clip.h"

namespace {

// A width whose rows are shorter than VapourSynth's stride.
constexpr int kWidth = 38, kHeight = 22;

// vspipe's own Y4M header, then the frames of MakeY4M's file.
std::string VspipeFrames(std::initializer_list<int> frames) {
    // The length counts the frames listed here, not those of the source, so a slice such as
    // clip[1:3] is expected to say XLENGTH=2.
    std::string file = "YUV4MPEG2 C420 W" + std::to_string(kWidth) + " H" + std::to_string(kHeight) +
                       " F30000:1001 Ip A0:0 XLENGTH=" + std::to_string(frames.size()) + "\n";
    // Each number is a frame of the source file, so {2, 1, 0} spells out a reversed clip and a
    // repeated number repeats that frame's bytes.
    for (const int n : frames) file += "FRAME\n" + MakeY4MFrame(kWidth, kHeight, n);
    return file;
}

// The script does not define path: vspipe sets it from "-a path=...", so a run that uses this head
// must pass that argument. Each test then appends its own set_output call on clip.
const char* const kScriptHead =
    "import vapoursynth as vs\n"
    "import y4m_clip\n"
    "clip = y4m_clip.Y4MClip(path)\n";

TEST(VapourSynth, PassesAY4MClipThroughScripts) {
    struct Case {
        const char* output;  // the expression set as the output
        std::string expected;
    };
    // Python slices leave out the end, so clip[1:3] is frames 1 and 2; the splice repeats frame 2
    // and gives four frames.
    const Case cases[] = {
        {"clip", VspipeFrames({0, 1, 2})},
        {"clip[1:3]", VspipeFrames({1, 2})},
        {"clip[::-1]", VspipeFrames({2, 1, 0})},
        {"clip + clip[2]", VspipeFrames({0, 1, 2, 2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        // A fresh folder for each case keeps an out.y4m of an earlier case from being compared by
        // mistake.
        ScratchDirectory dir;
        WriteFile(dir.Path("in.y4m"), MakeY4M(kWidth, kHeight, 3));
        // The parentheses make set_output apply to the whole expression; without them "clip +
        // clip[2]" would call it on clip[2] alone.
        WriteFile(dir.Path("script.vpy"), std::string(kScriptHead) + "(" + c.output + ").set_output()\n");
        const CommandOutcome run = RunVspipe(dir.Root(), "-c y4m -a path=in.y4m script.vpy out.y4m");
        TRACE_RUN(run);
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(Difference(ReadFile(dir.Path("out.y4m")), c.expected), "");
    }
}

TEST(VapourSynth, WritesABlankClip) {
    ScratchDirectory dir;
    WriteFile(dir.Path("blank.vpy"),
              "import vapoursynth as vs\n"
              "vs.core.std.BlankClip(format=vs.YUV420P8, width=8, height=4, length=2, fpsnum=25, fpsden=1,\n"
              "                      color=[80, 128, 128]).set_output()\n");
    // The "-" sends the video to standard output, so it is compared from run.out and no file is
    // read.
    const CommandOutcome run = RunVspipe(dir.Root(), "-c y4m blank.vpy -");
    TRACE_RUN(run);
    ASSERT_EQ(run.status, 0);
    // An 8x4 frame in 4:2:0 has 32 luma bytes and two 4x2 chroma planes, 16 bytes together; 80 is
    // 0x50 and 128 is 0x80.
    const std::string frame = "FRAME\n" + std::string(32, '\x50') + std::string(16, '\x80');
    EXPECT_EQ(Difference(run.out, "YUV4MPEG2 C420 W8 H4 F25:1 Ip A0:0 XLENGTH=2\n" + frame + frame), "");
}

TEST(VapourSynth, Y4MClipNamesTheFileItCannotRead) {
    struct Case {
        const char* file;
        std::string bytes;
        const char* message;
    };
    // Two frames of 4x2. With the last byte cut off, frame 0 is still whole and frame 1 is one
    // byte short, hence "inside frame 1", counted from 0.
    const std::string whole = MakeY4M(4, 2, 2);
    // Each file has one fault. The 4:4:4 one holds a full 2x2 frame of 12 bytes, so only its
    // colour space can be refused, and the last two name no colour space, yet must fail for their
    // size or missing frames.
    const Case cases[] = {
        {"text.y4m", "not a video\n", "Y4MClip: 'text.y4m' is not a YUV4MPEG2 file"},
        {"444.y4m", "YUV4MPEG2 W2 H2 F25:1 C444\nFRAME\n123456789012",
         "Y4MClip: '444.y4m' has colour space '444'; only 8-bit 4:2:0 is read"},
        {"cut.y4m", whole.substr(0, whole.size() - 1), "Y4MClip: 'cut.y4m' ends inside frame 1"},
        {"odd.y4m", "YUV4MPEG2 W7 H4 F25:1\n", "Y4MClip: 'odd.y4m' has size 7x4"},
        {"empty.y4m", "YUV4MPEG2 W4 H2 F25:1\n", "Y4MClip: 'empty.y4m' holds no frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ScratchDirectory dir;
        WriteFile(dir.Path(c.file), c.bytes);
        WriteFile(dir.Path("script.vpy"), std::string(kScriptHead) + "clip.set_output()\n");
        const CommandOutcome run =
            RunVspipe(dir.Root(), "-c y4m -a path=" + std::string(c.file) + " script.vpy -");
        TRACE_RUN(run);
        EXPECT_NE(run.status, 0);
        // The message is searched for, not compared whole, because the script's error reaches
        // standard error with other text around it.
        EXPECT_NE(run.err.find(c.message), std::string::npos);
        EXPECT_EQ(run.out, "");
    }
}

// Raw planar files of 8 to 16 bits read by RawClip come out of vspipe as
// they went in (frames reversed, so that frames are not taken for one
// another); red, green and blue land on their own planes.
TEST(VapourSynth, RawClipReadsPlanarFormats) {
    // Sizes are odd wherever the layout allows: 4:2:0 needs both even, 4:2:2 only the width, and
    // 4:4:4 and RGB neither.
    const RawPassCase cases[] = {
        {"YUV420P8", Yuv420(8), 38, 22},   {"YUV422P10", Yuv422(10), 38, 21},
        {"YUV444P16", Yuv444(16), 37, 21}, {"YUV420P12", Yuv420(12), 38, 22},
        {"RGB24", PlanarRgb(8), 37, 21},   {"RGB30", PlanarRgb(10), 37, 21},
        {"RGB48", PlanarRgb(16), 37, 21},
    };
    for (const RawPassCase& c : cases) {
        // The callback only writes the script and runs it; in.raw must already be in the folder
        // when it is called.
        ExpectRawPassedReversed(c, [&](const ScratchDirectory& dir, const RawClip& clip) {
            const RawFrame& first = clip.frames[0];
            // For RGB the script itself compares the top left sample of planes 0, 1 and 2 with the
            // file's red, green and blue. A mismatch raises an error, so the run fails even if the
            // output bytes would match.
            WriteFile(dir.Path("raw.vpy"),
                      "import vapoursynth as vs\nimport y4m_clip\nclip = y4m_clip.RawClip('in.raw', " +
                          std::to_string(c.width) + ", " + std::to_string(c.height) + ", '" + c.format +
                          "')\nf = clip.get_frame(0)\n" +
                          (c.raw.rgb ? "assert (f[0][0, 0], f[1][0, 0], f[2][0, 0]) == (" +
                                           std::to_string(first.planes[kRawRedPlane].samples[0]) + ", " +
                                           std::to_string(first.planes[kRawGreenPlane].samples[0]) + ", " +
                                           std::to_string(first.planes[kRawBluePlane].samples[0]) +
                                           "), 'red, green, blue'\n"
                                     : "") +
                          "clip[::-1].set_output()\n");
            return RunVspipe(dir.Root(), "raw.vpy out.raw");
        });
    }
}

}  // namespace
