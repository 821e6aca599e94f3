// The plug-in in the real VapourSynth: every function runs the same job
// through vspipe and through our own huemimic, and the files and frames the
// two write must be identical; clips of the formats our frame server does not
// read are checked against what is known of their samples.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "histogram/deep_histogram.h"
#include "histogram/deep_histogram_file.h"
#include "tests/host_integration/host_runners.h"
#include "tests/support/raw_clip.h"

namespace {

// Rows shorter than VapourSynth's stride, and chroma rows of odd width.
constexpr int kWidth = 38, kHeight = 22;
// The reference clip is smaller, so that its histograms differ from the clip's.
constexpr int kTargetWidth = 24, kTargetHeight = 16;

// Raw B, G, R, A frames whose every byte depends on frame, channel and place.
std::string MakeBGRA(int width, int height, int frames, int seed) {
    std::string bytes;
    for (int n = 0; n < frames; ++n)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c)
                    bytes += static_cast<char>((x * (5 + c) + y * (11 - c) + c * 53 + n * 29 + seed) & 0xff);
    return bytes;
}

// Our frame server writes RGB32 raw as B, G, R, A pixels; vspipe writes RGB24
// as a green, a blue and a red plane (FFmpeg's gbrp). Alpha is the clip's own,
// never ours.
std::string BGRAToPlanarGBR(const std::string& bgra, int width, int height) {
    std::string planar;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    for (std::size_t frame = 0; frame < bgra.size() / (pixels * 4); ++frame)
        for (const int byte : {1, 0, 2})
            for (std::size_t i = 0; i < pixels; ++i) planar += bgra[(frame * pixels + i) * 4 + byte];
    return planar;
}

// The inputs of every job, the same in both directories: two Y4M clips, two
// BGRA clips and a curve map file.
void WriteInputs(const ScratchDirectory& dir, int frames = 3) {
    WriteFile(dir.Path("a.y4m"), MakeY4M(kWidth, kHeight, frames));
    WriteFile(dir.Path("b.y4m"), MakeY4M(kTargetWidth, kTargetHeight, 4));
    WriteFile(dir.Path("a.bgra"), MakeBGRA(kWidth, kHeight, 3, 0));
    WriteFile(dir.Path("b.bgra"), MakeBGRA(kTargetWidth, kTargetHeight, 2, 101));
    std::string amp;
    for (int v = 0; v < 256; ++v) amp += static_cast<char>(255 - v / 2);
    WriteFile(dir.Path("amp.bin"), amp + "bytes past the curve are ignored");
}

std::string HostScriptHead(bool rgb) {
    if (!rgb) return "a = Y4MSource(\"a.y4m\")\nb = Y4MSource(\"b.y4m\")\n";
    return "a = RawSource(\"a.bgra\", " + std::to_string(kWidth) + ", " + std::to_string(kHeight) +
           ", \"RGB32\")\nb = RawSource(\"b.bgra\", " + std::to_string(kTargetWidth) + ", " +
           std::to_string(kTargetHeight) + ", \"RGB32\")\n";
}

std::string VpyHead(bool rgb) {
    std::string head =
        "import vapoursynth as vs\nimport y4m_clip\ncore = vs.core\ncore.std.LoadPlugin(path=" +
        std::string("\"" HUEMIMIC_PLUGIN_PATH "\"") + ")\nhm = core.huemimic\n";
    if (!rgb) return head + "a = y4m_clip.Y4MClip(\"a.y4m\")\nb = y4m_clip.Y4MClip(\"b.y4m\")\n";
    return head + "a = y4m_clip.BGRAClip(\"a.bgra\", " + std::to_string(kWidth) + ", " +
           std::to_string(kHeight) + ")\nb = y4m_clip.BGRAClip(\"b.bgra\", " + std::to_string(kTargetWidth) +
           ", " + std::to_string(kTargetHeight) + ")\n";
}

struct Job {
    const char* name;
    bool rgb;
    const char* host;  // the script's body in our frame server; its last line is the output clip
    const char* vpy;   // the same in Python; it ends by setting the output
    std::vector<std::string> files;  // written by both, compared byte by byte
};

// Runs the job in both frame servers, each in its own directory; compares
// the frames and every file named.
void ExpectSameJob(const Job& job, int frames = 3, const std::string& vspipe_options = "") {
    SCOPED_TRACE(job.name);
    ScratchDirectory ours, theirs;
    WriteInputs(ours, frames);
    WriteInputs(theirs, frames);
    WriteFile(ours.Path("job.avs"), HostScriptHead(job.rgb) + job.host + "\n");
    WriteFile(theirs.Path("job.vpy"), VpyHead(job.rgb) + job.vpy + "\n");

    const CommandOutcome host = RunHuemimic(ours.Root(), "-c raw job.avs out.raw");
    TRACE_RUN(host);
    ASSERT_EQ(host.status, 0);
    const CommandOutcome vspipe = RunVspipe(theirs.Root(), vspipe_options + " job.vpy out.raw");
    TRACE_RUN(vspipe);
    ASSERT_EQ(vspipe.status, 0);

    std::string expected = ReadFile(ours.Path("out.raw"));
    if (job.rgb) expected = BGRAToPlanarGBR(expected, kWidth, kHeight);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Difference(ReadFile(theirs.Path("out.raw")), expected), "") << "frames";
    for (const std::string& file : job.files) {
        ASSERT_TRUE(FileExists(ours.Path(file))) << file;
        EXPECT_EQ(Difference(ReadFile(theirs.Path(file)), ReadFile(ours.Path(file))), "") << file;
    }
}

TEST(VapourSynthPlugin, EveryFunctionWritesWhatOurFrameServerWrites) {
    const Job jobs[] = {
        {"WriteHistogram YUV",
         false,
         "a.WriteHistogram(\"a.hist\", every=2)",
         "hm.WriteHistogram(a, \"a.hist\", every=2).set_output()",
         {"a.hist"}},
        {"WriteHistogram RGB",
         true,
         "a.WriteHistogram(\"a.hist\")",
         "a.huemimic.WriteHistogram(path=\"a.hist\").set_output()",
         {"a.hist"}},
        {"WritePolarHistogram",
         false,
         "a.WritePolarHistogram(\"a.polar\")",
         "a.huemimic.WritePolarHistogram(\"a.polar\", every=1).set_output()",
         {"a.polar"}},
        {"CopyPolarHistogram",
         false,
         "a.WritePolarHistogram(\"a.polar\")\nCopyPolarHistogram(\"a.polar\", \"copy.polar\")\na",
         "a.huemimic.WritePolarHistogram(\"a.polar\")\nhm.CopyPolarHistogram(source=\"a.polar\", "
         "path=\"copy.polar\")\na.set_output()",
         {"a.polar", "copy.polar"}},
        {"WriteHuemimicCurve",
         false,
         "a.WriteHistogram(\"a.hist\")\nb.WriteHistogram(\"b.hist\")\n"
         "WriteHuemimicCurve(\"match.curves\", \"a.hist\", \"b.hist\")\na",
         "a.huemimic.WriteHistogram(\"a.hist\")\nb.huemimic.WriteHistogram(\"b.hist\")\n"
         "hm.WriteHuemimicCurve(\"match.curves\", target=\"b.hist\", source=\"a.hist\")\na.set_output()",
         {"a.hist", "b.hist", "match.curves"}},
        {"Huemimic YUV",
         false,
         "a.WriteHistogram(\"a.hist\")\nb.WriteHistogram(\"b.hist\")\na.Huemimic(\"a.hist\", \"b.hist\")",
         "a.huemimic.WriteHistogram(\"a.hist\")\nb.huemimic.WriteHistogram(\"b.hist\")\n"
         "a.huemimic.Huemimic(\"a.hist\", \"b.hist\").set_output()",
         {"a.hist", "b.hist"}},
        {"Huemimic YUV, U kept",
         false,
         "a.WriteHistogram(\"a.hist\")\nb.WriteHistogram(\"b.hist\")\n"
         "a.Huemimic(\"a.hist\", \"b.hist\", affectsecond=false)",
         "a.huemimic.WriteHistogram(\"a.hist\")\nb.huemimic.WriteHistogram(\"b.hist\")\n"
         "a.huemimic.Huemimic(\"a.hist\", \"b.hist\", affectsecond=False).set_output()",
         {}},
        // Each colour left alone in turn: a plane mapped to the wrong channel shows.
        {"Huemimic RGB, blue kept",
         true,
         "a.WriteHistogram(\"a.hist\")\nb.WriteHistogram(\"b.hist\")\n"
         "a.Huemimic(\"a.hist\", \"b.hist\", affectfirst=false)",
         "a.huemimic.WriteHistogram(\"a.hist\")\nb.huemimic.WriteHistogram(\"b.hist\")\n"
         "a.huemimic.Huemimic(\"a.hist\", \"b.hist\", affectfirst=False).set_output()",
         {"a.hist", "b.hist"}},
        {"Huemimic RGB, red kept",
         true,
         "a.WriteHistogram(\"a.hist\")\nb.WriteHistogram(\"b.hist\")\n"
         "a.Huemimic(\"a.hist\", \"b.hist\", affectthird=false)",
         "a.huemimic.WriteHistogram(\"a.hist\")\nb.huemimic.WriteHistogram(\"b.hist\")\n"
         "a.huemimic.Huemimic(\"a.hist\", \"b.hist\", affectthird=False).set_output()",
         {}},
        {"PolarHuemimic",
         false,
         "a.WritePolarHistogram(\"a.polar\")\nb.WritePolarHistogram(\"b.polar\")\n"
         "a.PolarHuemimic(\"a.polar\", \"b.polar\")",
         "a.huemimic.WritePolarHistogram(\"a.polar\")\nb.huemimic.WritePolarHistogram(\"b.polar\")\n"
         "a.huemimic.PolarHuemimic(\"a.polar\", \"b.polar\").set_output()",
         {"a.polar", "b.polar"}},
        {"PolarHuemimic, luma kept",
         false,
         "a.WritePolarHistogram(\"a.polar\")\nb.WritePolarHistogram(\"b.polar\")\n"
         "a.PolarHuemimic(\"a.polar\", \"b.polar\", affectfirst=false, affectthird=false)",
         "a.huemimic.WritePolarHistogram(\"a.polar\")\nb.huemimic.WritePolarHistogram(\"b.polar\")\n"
         "a.huemimic.PolarHuemimic(\"a.polar\", \"b.polar\", affectfirst=0, affectthird=0).set_output()",
         {}},
        {"ApplyAMP YUV",
         false,
         "a.ApplyAMP(\"amp.bin\")",
         "a.huemimic.ApplyAMP(\"amp.bin\").set_output()",
         {}},
        {"ApplyAMP RGB",
         true,
         "a.ApplyAMP(\"amp.bin\")",
         "a.huemimic.ApplyAMP(path=\"amp.bin\").set_output()",
         {}},
        {"SaturationGamma",
         false,
         "a.SaturationGamma(0.6, fixed=90)",
         "a.huemimic.SaturationGamma(gamma=0.6, fixed=90).set_output()",
         {}},
        {"SaturationGamma, default fixed",
         false,
         "a.SaturationGamma(2)",
         "a.huemimic.SaturationGamma(2).set_output()",
         {}},
        {"SaturationGamma again with a power made before, from the core's table",
         false,
         "a.SaturationGamma(1.7).SaturationGamma(0.6).SaturationGamma(1.7)",
         "a.huemimic.SaturationGamma(1.7).huemimic.SaturationGamma(0.6).huemimic.SaturationGamma(1.7).set_"
         "output()",
         {}},
    };
    for (const Job& job : jobs) ExpectSameJob(job);
}

// Many frames in flight on VapourSynth's thread pool give the frames of our
// frame server, whatever order they are made in.
TEST(VapourSynthPlugin, ThreadPoolGivesTheSameFrames) {
    const Job chain{
        "chain on 8 threads",
        false,
        "a.WriteHistogram(\"a.hist\")\nb.WriteHistogram(\"b.hist\")\nb.WritePolarHistogram(\"b.polar\")\n"
        "a.WritePolarHistogram(\"a.polar\")\n"
        "a.Huemimic(\"a.hist\", \"b.hist\").PolarHuemimic(\"a.polar\", \"b.polar\").SaturationGamma(1.4)",
        "core.num_threads = 8\n"
        "a.huemimic.WriteHistogram(\"a.hist\")\nb.huemimic.WriteHistogram(\"b.hist\")\n"
        "b.huemimic.WritePolarHistogram(\"b.polar\")\na.huemimic.WritePolarHistogram(\"a.polar\")\n"
        "a.huemimic.Huemimic(\"a.hist\", \"b.hist\").huemimic.PolarHuemimic(\"a.polar\", \"b.polar\")"
        ".huemimic.SaturationGamma(1.4).set_output()",
        {"a.hist", "a.polar"}};
    ExpectSameJob(chain, 60, "-r 16");
}

// Every filter hands on the clip's frame properties as they are.
TEST(VapourSynthPlugin, FramePropertiesPassThrough) {
    ScratchDirectory dir;
    WriteInputs(dir);
    const CommandOutcome run = RunVpyJob(
        dir,
        VpyHead(false) +
            "a = core.std.SetFrameProps(a, _Matrix=6, huemimic_test=7, note='kept')\n"
            "a = a.huemimic.WriteHistogram('a.hist').huemimic.WritePolarHistogram('a.polar')\n"
            "clips = [a, a.huemimic.Huemimic('a.hist', 'a.hist'), a.huemimic.PolarHuemimic('a.polar', "
            "'a.polar'),\n"
            "         a.huemimic.ApplyAMP('amp.bin'), a.huemimic.SaturationGamma(0.5),\n"
            "         a.huemimic.Huemimic('a.hist', 'a.hist', affectfirst=0, affectsecond=0, "
            "affectthird=0)]\n"
            "want = dict(a.get_frame(1).props)\n"
            "assert want['huemimic_test'] == 7, want\n"
            "for c in clips:\n"
            "    got = dict(c.get_frame(1).props)\n"
            "    if got != want:\n"
            "        raise vs.Error(f'props {got} != {want}')\n"
            "a.set_output()\n",
        "--");
    TRACE_RUN(run);
    EXPECT_EQ(run.status, 0);
}

// A refusal or a missing file names the function and what is wrong, and the
// file the function would have written keeps what it held.
TEST(VapourSynthPlugin, RefusesWithTheFunctionsMessageAndKeepsTheOldFile) {
    struct Case {
        std::string call;  // Python, over the YUV420P8 clip a (a.hist, a.polar exist)
        std::string message;
    };
    const std::string yuv_or_rgb =
        " requires YUV (4:2:0, 4:2:2 or 4:4:4) or RGB of 8 to 16 bits per sample, integer: YUV420P8 to "
        "YUV444P16, RGB24 to RGB48; this clip is ";
    const std::string yuv =
        " requires YUV (4:2:0, 4:2:2 or 4:4:4) of 8 to 16 bits per sample, integer: YUV420P8 to YUV444P16; "
        "this clip is ";
    const Case cases[] = {
        {"a.resize.Point(format=vs.YUV444PS).huemimic.WriteHistogram('out.file')",
         "WriteHistogram" + yuv_or_rgb + "YUV444PS."},
        {"a.resize.Point(format=vs.GRAY16).huemimic.Huemimic('a.hist', 'a.hist')",
         "Huemimic" + yuv_or_rgb + "Gray16."},
        {"a.resize.Point(format=vs.YUV411P8).huemimic.WritePolarHistogram('out.file')",
         "WritePolarHistogram" + yuv + "YUV411P8."},
        {"a.resize.Point(format=vs.YUV440P8).huemimic.WriteHistogram('out.file')",
         "WriteHistogram" + yuv_or_rgb + "YUV440P8."},
        {"core.std.BlankClip(format=core.query_video_format(vs.YUV, vs.INTEGER, 32, 1, 1))"
         ".huemimic.WriteHistogram('out.file')",
         "WriteHistogram" + yuv_or_rgb + "YUV420P32."},
        {"a.resize.Point(format=vs.RGB48).huemimic.PolarHuemimic('a.polar', 'a.polar')",
         "PolarHuemimic" + yuv + "RGB48."},
        {"a.resize.Point(format=vs.RGB24).huemimic.SaturationGamma(2.0)", "SaturationGamma" + yuv + "RGB24."},
        {"a.resize.Point(format=vs.RGBS).huemimic.ApplyAMP('amp.bin')",
         "ApplyAMP requires YUV (4:2:0, 4:2:2 or 4:4:4) or RGB of 8 bits: YUV420P8, YUV422P8, YUV444P8, "
         "RGB24; "
         "this clip is RGBS."},
        {"a.resize.Point(format=vs.YUV420P10).huemimic.ApplyAMP('amp.bin')",
         "ApplyAMP requires an 8-bit clip: its curve map holds 256 entries, and this clip is 10-bit."},
        {"a.resize.Point(format=vs.YUV420P10).huemimic.Huemimic('a.hist', 'a.hist')",
         "Huemimic: the source histogram is 8-bit but the clip is 10-bit ('a.hist'); measure the source at "
         "the "
         "clip's depth"},
        {"core.std.Splice([a, a.resize.Point(format=vs.YUV444P8)], mismatch=True)"
         ".huemimic.WriteHistogram('out.file')",
         "WriteHistogram: the clip's format varies between frames; give it one format, e.g. with resize."},
        {"core.std.Splice([a, a.resize.Point(format=vs.YUV420P10)], "
         "mismatch=True).huemimic.SaturationGamma(2.0)",
         "SaturationGamma: the clip's format varies between frames; give it one format, e.g. with resize."},
        {"a.huemimic.WriteHistogram('out.file', every=0)", "WriteHistogram: every must be 1 or more."},
        {"a.huemimic.Huemimic('missing.hist', 'a.hist')",
         "Huemimic: cannot read histogram file 'missing.hist': No such file or directory"},
        {"a.huemimic.Huemimic('a.polar', 'a.hist')", "Huemimic: cannot read histogram file 'a.polar'"},
        {"a.huemimic.PolarHuemimic('a.polar', 'missing.polar')",
         "PolarHuemimic: cannot read histogram file 'missing.polar': No such file or directory"},
        {"a.huemimic.ApplyAMP('missing.bin')",
         "ApplyAMP: cannot read curve map file 'missing.bin': No such file or directory"},
        {"a.huemimic.ApplyAMP('a.polar')",
         "ApplyAMP: cannot read curve map file 'a.polar': it is a polar histogram file; ApplyAMP takes a "
         "256-byte curve map"},
        {"hm.WriteHuemimicCurve('out.file', 'a.hist', 'missing.hist')",
         "WriteHuemimicCurve: cannot read histogram file 'missing.hist': No such file or directory"},
        {"hm.CopyPolarHistogram('missing.polar', 'out.file')",
         "CopyPolarHistogram: cannot read histogram file 'missing.polar': No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ScratchDirectory dir;
        WriteInputs(dir);
        WriteFile(dir.Path("out.file"), "the previous file\n");
        const CommandOutcome run =
            RunVpyJob(dir,
                      VpyHead(false) +
                          "a.huemimic.WriteHistogram('a.hist').huemimic.WritePolarHistogram('a.polar')\n"
                          "x = " +
                          c.call + "\na.set_output()\n",
                      "--");
        TRACE_RUN(run);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.err.find(c.message), std::string::npos);
        EXPECT_EQ(ReadFile(dir.Path("out.file")), "the previous file\n");
    }
}

// The core keeps what our functions read and wrote: an output that would
// replace a file still needed is refused with our frame server's message,
// and a file the core wrote may be written again once no live filter was
// built from it (a Python session measures again and again).
TEST(VapourSynthPlugin, RefusesAnOutputTheCoreStillNeedsAndWritesAFileAgainOtherwise) {
    struct Case {
        const char* what;
        // after a.hist, b.hist, keep.hist (a.hist again) and a.polar (copied
        // in place) are measured, and given.hist is a copy of b.hist
        std::string lines;
        std::string message;  // "" when the script runs
        const char* file;
        const char* same_as;  // what the file holds after the run
    };
    const Case cases[] = {
        {"one of the function's own inputs", "hm.WriteHuemimicCurve('a.hist', 'a.hist', 'b.hist')",
         "WriteHuemimicCurve: the output 'a.hist' is also an input of WriteHuemimicCurve", "a.hist",
         "keep.hist"},
        {"the file a live filter was built from",
         "m = a.huemimic.Huemimic('a.hist', 'b.hist')\nm.huemimic.WriteHistogram('a.hist')",
         "WriteHistogram: the output 'a.hist' is also an input of Huemimic", "a.hist", "keep.hist"},
        {"the file a live filter was built from, by a link's name",
         "m = a.huemimic.Huemimic('a.hist', 'b.hist')\na.huemimic.WritePolarHistogram('link.hist')",
         "WritePolarHistogram: the output 'link.hist' is also an input of Huemimic", "a.hist", "keep.hist"},
        {"the curve map a live filter was built from",
         "m = a.huemimic.ApplyAMP('amp.bin')\nhm.CopyPolarHistogram('a.polar', 'amp.bin')",
         "CopyPolarHistogram: the output 'amp.bin' is also an input of ApplyAMP", "amp.bin", "amp.copy"},
        {"a file given to the core that a function read",
         "hm.WriteHuemimicCurve('m.curves', 'a.hist', 'given.hist')\na.huemimic.WriteHistogram('given.hist')",
         "WriteHistogram: the output 'given.hist' is also an input of WriteHuemimicCurve", "given.hist",
         "b.hist"},
        {"a file the core wrote, written again", "a.huemimic.WritePolarHistogram('a.hist')", "", "a.hist",
         "fresh.polar"},
        {"once the filter built from it is freed",
         "m = a.huemimic.Huemimic('a.hist', 'b.hist')\ndel m\na.huemimic.WritePolarHistogram('a.hist')", "",
         "a.hist", "fresh.polar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory dir;
        WriteInputs(dir);
        WriteFile(dir.Path("amp.copy"), ReadFile(dir.Path("amp.bin")));
        ASSERT_EQ(RunCommand("ln -s a.hist " + ShellQuote(dir.Path("link.hist"))), 0);
        const CommandOutcome run = RunVpyJob(
            dir,
            VpyHead(false) +
                "a.huemimic.WriteHistogram('a.hist').huemimic.WriteHistogram('keep.hist')"
                ".huemimic.WritePolarHistogram('a.polar').huemimic.WritePolarHistogram('fresh.polar')\n"
                "b.huemimic.WriteHistogram('b.hist')\n"
                "hm.CopyPolarHistogram('a.polar', 'a.polar')\n"
                "import shutil\nshutil.copy('b.hist', 'given.hist')\n" +
                c.lines + "\na.set_output()\n",
            "--");
        if (c.message.empty()) {
            EXPECT_EQ(run.status, 0) << run.err;
        } else {
            EXPECT_NE(run.status, 0);
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        }
        EXPECT_EQ(Difference(ReadFile(dir.Path(c.file)), ReadFile(dir.Path(c.same_as))), "");
    }
}

}  // namespace

// Clips of every format the plug-in takes, read from raw files the test
// writes, so that the test knows every sample.
namespace {

struct ClipFormat {
    const char* name;  // VapourSynth's preset
    RawFormat format;
};

constexpr int kDeepWidth = 38, kDeepHeight = 22;

// The statement setting `name` to the clip of the raw file <name>.raw.
std::string RawClipStatement(const ClipFormat& format, const std::string& name, const RawClip& clip) {
    return name + " = y4m_clip.RawClip(\"" + name + ".raw\", " + std::to_string(clip.width) + ", " +
           std::to_string(clip.height) + ", \"" + format.name + "\")\n";
}

const char* const kRawScriptHead =
    "import vapoursynth as vs\nimport y4m_clip\ncore = vs.core\n"
    "core.std.LoadPlugin(path=\"" HUEMIMIC_PLUGIN_PATH "\")\n";

// The file plane (raw files hold RGB as green, blue, red) of channel k: for
// RGB, blue, green, red; for YUV, Y, U, V.
std::array<int, 3> FilePlaneOfChannel(const RawFormat& format) {
    if (format.rgb) return {kRawBluePlane, kRawGreenPlane, kRawRedPlane};
    return {0, 1, 2};
}

TEST(VapourSynthPlugin, WriteHistogramCountsEveryPlaneAtTheClipsDepth) {
    struct Case {
        ClipFormat format;
        int frames, every;
    };
    const Case cases[] = {
        {{"YUV420P10", Yuv420(10)}, 3, 2},
        {{"YUV444P16", Yuv444(16)}, 2, 1},
        {{"YUV422P8", Yuv422(8)}, 3, 1},
        {{"RGB48", PlanarRgb(16)}, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.name);
        const RawClip clip = MakeSmoothClip(c.format.format, kDeepWidth, kDeepHeight, c.frames, RawLook{});
        const int bits = c.format.format.bits;
        DeepChannelHistogram expected{bits, {}};
        for (std::size_t k = 0; k < 3; ++k) {
            LevelDistribution counts(LevelCount(bits), 0.0);
            for (int n = 0; n < c.frames; n += c.every) {
                const RawPlane& plane =
                    clip.frames[static_cast<std::size_t>(n)].planes[FilePlaneOfChannel(c.format.format)[k]];
                for (const std::uint16_t sample : plane.samples) counts[sample] += 1;
            }
            expected.channels[k] = NormaliseLevels(counts);
        }
        std::ostringstream file;
        if (c.format.format.rgb) {
            WriteDeepRGBHistogram(file, expected);
        } else {
            WriteDeepYUVHistogram(file, expected);
        }

        ScratchDirectory dir;
        WriteFile(dir.Path("a.raw"), EncodeRaw(clip));
        const CommandOutcome run = RunVpyJob(
            dir,
            kRawScriptHead + RawClipStatement(c.format, "a", clip) +
                "a.huemimic.WriteHistogram('a.hist', every=" + std::to_string(c.every) + ").set_output()\n",
            "--");
        TRACE_RUN(run);
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(Difference(ReadFile(dir.Path("a.hist")), file.str()), "");
    }
}

// Each filter on each format gives frames of that format and size: Huemimic
// matching a clip to its own histogram moves every level by at most one, and
// leaves the plane of an unaffected channel as it was; PolarHuemimic matching
// to its own polar histogram moves luma by at most one; SaturationGamma below
// 1 leaves luma alone and pushes each chroma sample away from the centre.
TEST(VapourSynthPlugin, FiltersKeepTheFormatOfEveryDepth) {
    const ClipFormat formats[] = {
        {"YUV420P10", Yuv420(10)},
        {"YUV444P16", Yuv444(16)},
        {"YUV422P8", Yuv422(8)},
        {"RGB48", PlanarRgb(16)},
    };
    constexpr int kFrames = 2;
    for (const ClipFormat& format : formats) {
        SCOPED_TRACE(format.name);
        const bool rgb = format.format.rgb;
        const RawClip a = MakeSmoothClip(format.format, kDeepWidth, kDeepHeight, kFrames, RawLook{});
        // b looks otherwise, so that matching a to it changes every plane of a.
        const RawClip b =
            MakeSmoothClip(format.format, 24, 16, 1, RawLook{{0.35, 0.6, 0.4}, {0.4, 0.2, 0.5}});
        ScratchDirectory dir;
        WriteFile(dir.Path("a.raw"), EncodeRaw(a));
        WriteFile(dir.Path("b.raw"), EncodeRaw(b));
        std::string script = kRawScriptHead + RawClipStatement(format, "a", a) +
                             RawClipStatement(format, "b", b) +
                             "a = a.huemimic.WriteHistogram('a.hist')\n"
                             "b.huemimic.WriteHistogram('b.hist')\n"
                             "out = a + a.huemimic.Huemimic('a.hist', 'a.hist')"
                             " + a.huemimic.Huemimic('a.hist', 'b.hist', affectfirst=False)\n";
        if (!rgb) {
            script +=
                "a = a.huemimic.WritePolarHistogram('a.polar')\n"
                "out = out + a.huemimic.PolarHuemimic('a.polar', 'a.polar')"
                " + a.huemimic.SaturationGamma(0.5, fixed=200)\n";
        }
        const CommandOutcome run = RunVpyJob(dir, script + "out.set_output()\n", "out.raw");
        TRACE_RUN(run);
        ASSERT_EQ(run.status, 0);
        const RawClip out = DecodeRaw(format.format, kDeepWidth, kDeepHeight, ReadFile(dir.Path("out.raw")));
        ASSERT_EQ(out.frames.size(), static_cast<std::size_t>(kFrames * (rgb ? 3 : 5)));

        const int centre = 1 << (format.format.bits - 1);
        const int kept_plane = FilePlaneOfChannel(format.format)[0];  // blue, or Y
        for (int n = 0; n < kFrames; ++n) {
            SCOPED_TRACE("frame " + std::to_string(n));
            const RawFrame& source = a.frames[static_cast<std::size_t>(n)];
            const auto at = [&](int segment, int p) -> const std::vector<std::uint16_t>& {
                return out.frames[static_cast<std::size_t>(segment * kFrames + n)].planes[p].samples;
            };
            for (int p = 0; p < 3; ++p) {
                SCOPED_TRACE("plane " + std::to_string(p));
                const std::vector<std::uint16_t>& before = source.planes[p].samples;
                EXPECT_EQ(at(0, p), before) << "the clip itself";
                for (std::size_t i = 0; i < before.size(); ++i)
                    ASSERT_LE(std::abs(at(1, p)[i] - before[i]), 1) << "Huemimic, sample " << i;
                if (p == kept_plane) {
                    EXPECT_EQ(at(2, p), before) << "Huemimic, affectfirst=False";
                } else {
                    EXPECT_NE(at(2, p), before) << "Huemimic to b";
                }
            }
            if (rgb) continue;

            const std::vector<std::uint16_t>& luma = source.planes[0].samples;
            for (std::size_t i = 0; i < luma.size(); ++i)
                ASSERT_LE(std::abs(at(3, 0)[i] - luma[i]), 1) << "PolarHuemimic, luma sample " << i;
            EXPECT_EQ(at(4, 0), luma) << "SaturationGamma, luma";
            for (int p = 1; p < 3; ++p) {
                SCOPED_TRACE("plane " + std::to_string(p));
                const std::vector<std::uint16_t>& chroma = source.planes[p].samples;
                for (std::size_t i = 0; i < chroma.size(); ++i) {
                    const int before = chroma[i] - centre, after = at(4, p)[i] - centre;
                    ASSERT_TRUE(before == 0
                                    ? after == 0
                                    : (after > 0) == (before > 0) && std::abs(after) >= std::abs(before))
                        << "SaturationGamma, sample " << i << ": " << before << " -> " << after;
                }
                EXPECT_NE(at(4, p), chroma) << "SaturationGamma";
            }
        }
    }
}

}  // namespace

namespace {

// cmake --install puts a link to the plug-in in <libdir>/vapoursynth, which
// VapourSynth autoloads: examples/match.vpy loads nothing, and matches as
// measure.avs and match.avs do in our frame server.
TEST(VapourSynthPlugin, InstalledPluginIsAutoloadedAndRunsTheExample) {
    ScratchDirectory dir;
    const std::string prefix = dir.Path("prefix");
    std::string install_log;
    ASSERT_EQ(RunCommand(ShellQuote(HUEMIMIC_CMAKE) + " --install " + ShellQuote(HUEMIMIC_BUILD_DIR) +
                             " --prefix " + ShellQuote(prefix),
                         &install_log),
              0)
        << install_log;
    // The system folder of a VapourSynth installed in that prefix; the user
    // folder gives it FFMS2's source.
    ASSERT_EQ(RunCommand("mkdir -p " + ShellQuote(dir.Path("config/vapoursynth")) + " " +
                         ShellQuote(dir.Path("user")) + " && ln -s " + ShellQuote(HUEMIMIC_FFMS2_LIBRARY) +
                         " " + ShellQuote(dir.Path("user/libffms2.so"))),
              0);
    WriteFile(dir.Path("config/vapoursynth/vapoursynth.conf"),
              "SystemPluginDir=" + prefix +
                  "/" HUEMIMIC_INSTALL_LIBDIR "/vapoursynth\nUserPluginDir=" + dir.Path("user") + "\n");
    WriteFile(dir.Path("cast.y4m"), MakeY4M(kWidth, kHeight, 3));
    WriteFile(dir.Path("scene.y4m"), MakeY4M(kTargetWidth, kTargetHeight, 4));

    const CommandOutcome vspipe = RunVspipe(
        dir.Root(),
        "-a cast=" + ShellQuote(dir.Path("cast.y4m")) + " -a scene=" + ShellQuote(dir.Path("scene.y4m")) +
            " " + ShellQuote(HUEMIMIC_SOURCE_DIR "/examples/match.vpy") + " vs.raw",
        "XDG_CONFIG_HOME=" + ShellQuote(dir.Path("config")));
    TRACE_RUN(vspipe);
    ASSERT_EQ(vspipe.status, 0);

    const std::string examples = ShellQuote(HUEMIMIC_SOURCE_DIR "/examples/");
    for (const char* clip : {"cast", "scene"}) {
        const CommandOutcome measure =
            RunHuemimic(dir.Root(), "-a input=" + std::string(clip) + ".y4m -a histogram=" + clip + ".hist " +
                                        examples + "measure.avs --");
        TRACE_RUN(measure);
        ASSERT_EQ(measure.status, 0);
        EXPECT_EQ(Difference(ReadFile(dir.Path(clip + std::string(".y4m.hist"))),
                             ReadFile(dir.Path(clip + std::string(".hist")))),
                  "")
            << clip;
    }
    const CommandOutcome match =
        RunHuemimic(dir.Root(), "-c raw -a input=cast.y4m -a source=cast.hist -a target=scene.hist " +
                                    examples + "match.avs ours.raw");
    TRACE_RUN(match);
    ASSERT_EQ(match.status, 0);
    const std::string ours = ReadFile(dir.Path("ours.raw"));
    EXPECT_EQ(ours.size(), static_cast<std::size_t>(kWidth * kHeight * 3 / 2 * 3));
    EXPECT_EQ(Difference(ReadFile(dir.Path("vs.raw")), ours), "");
}

}  // namespace
