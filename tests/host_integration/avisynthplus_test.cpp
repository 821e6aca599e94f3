// The real AviSynth+ through avs_client, with no plug-in loaded: clips must go
// in and frames come out unchanged, or no later cross-host result means much.
#include <algorithm>
#include <initializer_list>

#include "tests/host_integration/host_runners.h"
#include "tests/support/raw_clip.h"

namespace {

// A width whose rows are shorter than AviSynth+'s pitch, so that a copy that
// ignores the pitch shows.
constexpr int kWidth = 38, kHeight = 22;

// Builds the exact bytes avs_client should write: its header, then a FRAME line and the samples
// for each number in the list. The rate has to be the one in MakeY4M's header, because the client
// copies the input's rate to its output. An empty list gives the header alone.
std::string Frames(std::initializer_list<int> frames) {
    std::string file = "YUV4MPEG2 W" + std::to_string(kWidth) + " H" + std::to_string(kHeight) +
                       " F30000:1001 Ip A1:1 C420jpeg\n";
    // At 38x22 the client expects 1254 bytes after each FRAME line: 836 of luma and two chroma
    // planes of 19x11, 209 each.
    for (const int n : frames) file += "FRAME\n" + MakeY4MFrame(kWidth, kHeight, n);
    return file;
}

TEST(AvisynthPlus, PassesAY4MClipThroughScripts) {
    struct Case {
        const char* script;
        bool import;  // from a file through Import, else through Eval
        std::string expected;
    };
    // Trim counts from 0 and includes both ends, and an end of 0 means the last frame, so Trim(2,
    // 0) of three frames appends frame 2 once more.
    const Case cases[] = {
        {"source", false, Frames({0, 1, 2})},
        {"source.Trim(1, 2)", true, Frames({1, 2})},
        {"source.Reverse()", false, Frames({2, 1, 0})},
        {"source ++ source.Trim(2, 0)", true, Frames({0, 1, 2, 2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A new directory for each case, so that an out.y4m left by an earlier case cannot pass
        // for this one's.
        ScratchDirectory dir;
        WriteFile(dir.Path("in.y4m"), MakeY4M(kWidth, kHeight, 3));
        WriteFile(dir.Path("script.avs"), std::string(c.script) + "\n");
        // With --eval the client takes OUTPUT as its one positional argument; without it, SCRIPT
        // and OUTPUT.
        const std::string script = c.import ? "script.avs" : "--eval " + ShellQuote(c.script);
        const CommandOutcome run = RunAvsClient(dir.Root(), "--clip source=in.y4m " + script + " out.y4m");
        TRACE_RUN(run);
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(Difference(ReadFile(dir.Path("out.y4m")), c.expected), "");
        // The client renames the .partial file onto OUTPUT after the last frame, so one still
        // there means that step did not happen.
        EXPECT_FALSE(FileExists(dir.Path("out.y4m.partial")));
    }
}

TEST(AvisynthPlus, LoadsAPluginThroughItsInit3) {
    ScratchDirectory dir;
    WriteFile(dir.Path("in.y4m"), MakeY4M(kWidth, kHeight, 2));
    // The client loads plug-ins before it evaluates the script, so HarnessInvert is known by then.
    // The output "-" sends the video to standard output, which is compared below as run.out.
    const CommandOutcome run =
        RunAvsClient(dir.Root(), "--plugin " + ShellQuote(HUEMIMIC_HARNESS_PLUGIN) +
                                     " --clip source=in.y4m --eval 'source.HarnessInvert()' -");
    TRACE_RUN(run);
    ASSERT_EQ(run.status, 0);
    std::string expected = Frames({});
    for (const int n : {0, 1}) {
        std::string frame = MakeY4MFrame(kWidth, kHeight, n);
        // Luma and chroma are both inverted. Going through unsigned char keeps the result within 0
        // to 255 where char is signed: byte 240 gives 15.
        for (char& sample : frame) sample = static_cast<char>(255 - static_cast<unsigned char>(sample));
        expected += "FRAME\n" + frame;
    }
    EXPECT_EQ(Difference(run.out, expected), "");
}

// Y4M, RGB32 as top-down BGRA, and planar RGB as green, blue, red planes
// (as vspipe writes them).
TEST(AvisynthPlus, WritesBlankClipsAsY4MTopDownBGRAAndPlanarGBR) {
    // An 8x4 YV12 frame has 32 luma bytes and two 4x2 chroma planes, 16 bytes together; $508080
    // sets Y to 0x50 and both chroma values to 0x80.
    const std::string frame = "FRAME\n" + std::string(32, '\x50') + std::string(16, '\x80');
    struct Case {
        const char* script;
        std::string expected;
    };
    // The raw strings carry explicit lengths because they contain zero bytes, at which a plain C
    // string would end. For RGBP10 each 8-bit value is shifted left by two: green 0x20 becomes
    // 0x80, blue 0x30 becomes 0xC0 and red 0x10 becomes 0x40, each stored as a little-endian word,
    // two per plane.
    const Case cases[] = {
        {"BlankClip(length=2, width=8, height=4, fps=25, pixel_type=\"YV12\", color_yuv=$508080)",
         "YUV4MPEG2 W8 H4 F25:1 Ip A1:1 C420jpeg\n" + frame + frame},
        // Two rows of different colours: AviSynth+ keeps the bottom row first.
        {"StackVertical(BlankClip(length=1, width=2, height=1, pixel_type=\"RGB32\", color=$102030), "
         "BlankClip(length=1, width=2, height=1, pixel_type=\"RGB32\", color=$FF405060))",
         std::string("\x30\x20\x10\x00\x30\x20\x10\x00\x60\x50\x40\xff\x60\x50\x40\xff", 16)},
        {"BlankClip(length=1, width=2, height=1, pixel_type=\"RGBP10\", color=$102030)",
         std::string("\x80\x00\x80\x00\xc0\x00\xc0\x00\x40\x00\x40\x00", 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ScratchDirectory dir;
        const CommandOutcome run = RunAvsClient(dir.Root(), "--eval " + ShellQuote(c.script) + " -");
        TRACE_RUN(run);
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(Difference(run.out, c.expected), "");
    }
}

// Raw planar files of 8 to 16 bits, odd chroma sizes included, read by
// RawSource and written back in the same layout; frames reversed, so that
// frames are not taken for one another.
TEST(AvisynthPlus, PassesRawPlanarClipsThrough) {
    // RawSource refuses sizes that its chroma subsampling does not divide: 4:2:0 needs both sides
    // even, 4:2:2 only the width, 4:4:4 and RGB neither. 8-bit 4:2:0 has no place here, since the
    // client writes it as Y4M and not as raw planes.
    const RawPassCase cases[] = {
        {"YV16", Yuv422(8), 38, 21},       {"YV24", Yuv444(8), 37, 21},
        {"YUV420P10", Yuv420(10), 38, 22}, {"YUV422P12", Yuv422(12), 38, 21},
        {"YUV444P16", Yuv444(16), 37, 21}, {"YUV420P14", Yuv420(14), 38, 22},
        {"RGBP", PlanarRgb(8), 37, 21},    {"RGBP10", PlanarRgb(10), 37, 21},
        {"RGBP16", PlanarRgb(16), 37, 21},
    };
    for (const RawPassCase& c : cases) {
        // A raw file has no header, so the script must state size and format. Single quotes hold
        // the script together for the shell, leaving double quotes for its strings.
        ExpectRawPassedReversed(c, [&](const ScratchDirectory& dir, const RawClip&) {
            return RunAvsClient(dir.Root(), "--eval 'RawSource(\"in.raw\", " + std::to_string(c.width) +
                                                ", " + std::to_string(c.height) + ", pixel_type=\"" +
                                                c.format + "\").Reverse()' out.raw");
        });
    }
}

TEST(AvisynthPlus, FailsClearlyAndKeepsThePreviousOutput) {
    struct Case {
        const char* arguments;
        const char* message;  // a part of standard error
    };
    // The cases stop at different stages. Bad clips and plug-ins fail before the script runs, and
    // '42' before any output is opened; the unsupported pixel types are refused only once
    // out.y4m.partial exists, so they also test its removal.
    const Case cases[] = {
        {"--eval 'source.Trim(' out.y4m", "avs_client: Script error: syntax error"},
        {"--eval '42' out.y4m", "avs_client: the script does not return a clip"},
        {"--eval 'BlankClip(pixel_type=\"YUY2\")' out.y4m",
         "avs_client: the script's clip is not planar YUV, planar RGB or RGB32: it is YUY2"},
        {"--eval 'BlankClip(pixel_type=\"Y10\")' out.y4m",
         "avs_client: the script's clip is not planar YUV, planar RGB or RGB32: it is Y10"},
        {"--eval 'BlankClip(pixel_type=\"RGB48\")' out.y4m",
         "avs_client: the script's clip is not planar YUV, planar RGB or RGB32: it is RGB48"},
        {"--plugin ./missing.so --eval 'BlankClip()' out.y4m", "missing.so"},
        {"--clip source=text.y4m --eval 'source' out.y4m", "Y4MClip: 'text.y4m' is not a YUV4MPEG2 file"},
        {"--clip source=444.y4m --eval 'source' out.y4m",
         "Y4MClip: '444.y4m' has colour space '444'; only 8-bit 4:2:0 is read"},
        {"--clip source=cut.y4m --eval 'source' out.y4m", "Y4MClip: 'cut.y4m' ends inside frame 1"},
        {"--clip source=odd.y4m --eval 'source' out.y4m", "Y4MClip: 'odd.y4m' has size 7x4"},
        {"--clip source=absent.y4m --eval 'source' out.y4m", "cannot open 'absent.y4m'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ScratchDirectory dir;
        WriteFile(dir.Path("out.y4m"), "previous");
        WriteFile(dir.Path("text.y4m"), "not a video\n");
        WriteFile(dir.Path("444.y4m"), "YUV4MPEG2 W2 H2 F25:1 C444\nFRAME\n123456789012");
        // Two 4x2 frames of 12 bytes each; without the last byte the second has 11, and the
        // message counts frames from 0, hence "frame 1".
        const std::string whole = MakeY4M(4, 2, 2);
        WriteFile(dir.Path("cut.y4m"), whole.substr(0, whole.size() - 1));
        // No frames are needed, as the size is checked before the first FRAME line is looked for.
        WriteFile(dir.Path("odd.y4m"), "YUV4MPEG2 W7 H4 F25:1\n");
        const CommandOutcome run = RunAvsClient(dir.Root(), c.arguments);
        TRACE_RUN(run);
        // Status 1 is a failed run; 2 is kept for command lines that do not parse.
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos);
        EXPECT_EQ(ReadFile(dir.Path("out.y4m")), "previous");
        EXPECT_FALSE(FileExists(dir.Path("out.y4m.partial")));
    }
}

TEST(AvisynthPlus, RefusesBadCommandLines) {
    ScratchDirectory dir;
    // In order: no arguments, no OUTPUT after --eval, a script without OUTPUT, an empty variable
    // name, and an unknown option. Parsing fails before AviSynth+ is started, so the scripts are
    // not evaluated and one directory can serve all cases.
    for (const char* arguments :
         {"", "--eval 'BlankClip()'", "script.avs", "--clip =in.y4m --eval 'x' out.y4m",
          "--frames 3 --eval 'BlankClip()' out.y4m"}) {
        SCOPED_TRACE(arguments);
        const CommandOutcome run = RunAvsClient(dir.Root(), arguments);
        TRACE_RUN(run);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("usage: avs_client"), std::string::npos);
    }
}

}  // namespace
