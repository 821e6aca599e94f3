// The clip functions and the script's '+' and '++' in our frame server
// against the real AviSynth+ on the same script, through the client's
// Y4MSource and RawSource: the same frames, rates and headers, edge rules
// included; and the bad arguments both refuse.
#include <string>

#include "frameserver/environment/frame_allocation.h"
#include "frameserver/environment/pixel_types.h"
#include "tests/host_integration/host_runners.h"

namespace {

constexpr int kWidth = 38, kHeight = 22, kFrames = 10;

// Raw BGRA frames, rows top first, each byte depending on frame and position.
std::string MakeBgra(int width, int height, int frames) {
    std::string file;
    for (int n = 0; n < frames; ++n)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 4 * width; ++x) file += static_cast<char>((x * 5 + y * 11 + n * 37) & 0xff);
    return file;
}

// Raw planar frames of `pixel_type` as both RawSources read them (Y, U, V or
// G, B, R; 16-bit little-endian samples above 8 bits), each sample depending
// on frame and position and within the depth.
std::string MakeRaw(int pixel_type, int width, int height, int frames) {
    const avs25::VideoInfo vi = MakeVideoInfo(pixel_type, width, height, frames);
    const std::size_t samples = PackedFrameBytes(vi) / static_cast<std::size_t>(vi.ComponentSize());
    const unsigned mask = (1u << vi.BitsPerComponent()) - 1;
    std::string file;
    for (int n = 0; n < frames; ++n) {
        for (std::size_t i = 0; i < samples; ++i) {
            const unsigned value =
                static_cast<unsigned>(i * 37 + static_cast<std::size_t>(n) * 1009 + i / 7) & mask;
            file += static_cast<char>(value & 0xff);
            if (vi.ComponentSize() == 2) file += static_cast<char>(value >> 8);
        }
    }
    return file;
}

struct Runs {
    CommandOutcome ours, avs;
    std::string ours_out, avs_out;
};

// The script, after `a = <source>` and `b = a.Trim(0, 2)`, in both.
// `raw`, when given, is the file in.raw.
Runs RunBoth(const std::string& source, const std::string& script, const std::string& container,
             const std::string& raw = "") {
    ScratchDirectory ours, avs;
    for (ScratchDirectory* dir : {&ours, &avs}) {
        WriteFile(dir->Path("in.y4m"), MakeY4M(kWidth, kHeight, kFrames, "25:1"));
        WriteFile(dir->Path("in.bgra"), MakeBgra(kWidth, kHeight, kFrames));
        if (!raw.empty()) WriteFile(dir->Path("in.raw"), raw);
    }
    const std::string text = "a = " + source + "\nb = a.Trim(0, 2)\n" + script + "\n";
    Runs runs;
    runs.ours = RunHuemimic(ours.Root(), "-c " + container + " --eval " + ShellQuote(text) + " out");
    runs.avs = RunAvsClient(avs.Root(), "--eval " + ShellQuote(text) + " out");
    if (FileExists(ours.Path("out"))) runs.ours_out = ReadFile(ours.Path("out"));
    if (FileExists(avs.Path("out"))) runs.avs_out = ReadFile(avs.Path("out"));
    return runs;
}

TEST(AvisynthPlusClipFunctions, GiveAviSynthPlusFrames) {
    const char* const scripts[] = {
        "a.Trim(3, 7)",
        "a.Trim(7, 0)",
        "a.Trim(2, -3)",
        "a.Trim(8, 20)",
        "a.Trim(-4, 1)",
        "a.Trim(30, 0)",
        "a.Trim(6, 2)",
        "a.Trim(4, length=3)",
        "a.Trim(8, length=5)",
        "a.Trim(4, end=6)",
        "a.Trim(4, end=40)",
        "a.Reverse()",
        "b.Loop(2)",
        "b.Loop(3, 1, 1)",
        "b.Loop(0, 1, 1)",
        "a.Loop(2, 5, 40)",
        "b.Loop().Trim(0, 40)",
        "a.Loop(-1, 8, 9).Trim(0, 30)",
        "a.SelectEvery(3)",
        "a.SelectEvery(4, 1)",
        "a.SelectEvery(4, 3, 0)",
        "a.SelectEvery(5, 0, 0, 4)",
        "a.SelectEvery(4, -1)",
        "a.SelectEvery(4, 6)",
        "SelectEvery(a, 1, 9, 8)",
        "a.SelectEvery(2, 1).SelectEvery(3, 0, 2)",
        "b + b",
        "b ++ b.Reverse() + a.Trim(1, 1)",
        "UnalignedSplice(b, a.Trim(2, 2), b)",
        "AlignedSplice(a.Trim(5, 6), b, b)",
        "a.Crop(2, 4, -6, -2)",
        "a.Crop(0, 0, 20, 10)",
        "a.Crop(10, 2, 0, 0)",
        "a.Crop(4, 6, -4, -6, align=true)",
        "a.Crop(2, 2, 24, 12).Trim(3, 5) + a.Crop(12, 8, 24, 12).Reverse()",
    };
    for (const char* source :
         {"Y4MSource(\"in.y4m\")", "RawSource(\"in.bgra\", 38, 22, pixel_type=\"RGB32\")"}) {
        const bool rgb = std::string(source).find("RGB32") != std::string::npos;
        for (const char* script : scripts) {
            SCOPED_TRACE(std::string(source) + ": " + script);
            const Runs runs = RunBoth(source, script, rgb ? "raw" : "y4m");
            ASSERT_EQ(runs.avs.status, 0) << runs.avs.err;
            ASSERT_EQ(runs.ours.status, 0) << runs.ours.err;
            ASSERT_FALSE(runs.avs_out.empty());
            EXPECT_EQ(Difference(runs.ours_out, runs.avs_out), "");
        }
    }
    // RGB32 takes any step; AviSynth+ keeps its rows bottom-up, and crops the picture all the same.
    const Runs odd =
        RunBoth("RawSource(\"in.bgra\", 38, 22, pixel_type=\"RGB32\")", "a.Crop(3, 5, -7, -1)", "raw");
    ASSERT_EQ(odd.avs.status, 0) << odd.avs.err;
    ASSERT_EQ(odd.ours.status, 0) << odd.ours.err;
    EXPECT_EQ(Difference(odd.ours_out, odd.avs_out), "");
}

// Every planar layout and depth both frame servers read raw: each plane is
// cut by its own subsampling, and frames move as they do at 8-bit 4:2:0.
TEST(AvisynthPlusClipFunctions, GiveAviSynthPlusFramesAtEveryPlanarLayout) {
    struct Case {
        const char* pixel_type;
        const char* crops;  // crops on the layout's grid, beyond the ones every layout takes
    };
    const Case cases[] = {
        {"YV16", "a.Crop(2, 3, -4, -1)"},     {"YV24", "a.Crop(3, 5, -7, -1)"},
        {"YUV420P10", "a.Crop(4, 2, 10, 6)"}, {"YUV422P16", "a.Crop(2, 1, -2, -3)"},
        {"YUV444P12", "a.Crop(1, 1, 5, 3)"},  {"RGBP8", "a.Crop(3, 5, -7, -1)"},
        {"RGBP14", "a.Crop(1, 2, 3, 4)"},
    };
    for (const Case& c : cases) {
        const std::string raw = MakeRaw(PixelTypeFromName(c.pixel_type), kWidth, kHeight, kFrames);
        const std::string source =
            "RawSource(\"in.raw\", 38, 22, pixel_type=\"" + std::string(c.pixel_type) + "\")";
        for (const char* script : {"a.Crop(2, 4, -6, -2)", c.crops, "a.Trim(2, -5).Reverse()",
                                   "a.SelectEvery(4, 3, 0)", "b + a.Trim(6, 0) ++ b", "a.Loop(3, 7, 8)",
                                   "a.Crop(2, 2, 24, 12).Trim(3, 5) + a.Crop(12, 8, 24, 12).Reverse()"}) {
            SCOPED_TRACE(std::string(c.pixel_type) + ": " + script);
            const Runs runs = RunBoth(source, script, "raw", raw);
            ASSERT_EQ(runs.avs.status, 0) << runs.avs.err;
            ASSERT_EQ(runs.ours.status, 0) << runs.ours.err;
            ASSERT_FALSE(runs.avs_out.empty());
            EXPECT_EQ(Difference(runs.ours_out, runs.avs_out), "");
        }
    }
}

// Both refuse; ours names the function and what is wrong.
TEST(AvisynthPlusClipFunctions, RefuseWhatAviSynthPlusRefuses) {
    struct Case {
        const char* script;
        const char* ours;  // the start of our message, after the position
        const char* avs;   // a part of AviSynth+'s
    };
    const Case cases[] = {
        {"a.Trim(5, end=4)", "Trim: end=4 is before the first frame 5", "Trim: End must be >= Start"},
        {"a.Trim(2, length=-1)", "Trim: length must not be negative, not -1", "Trim: Length must be >= 0"},
        {"a.SelectEvery(0)", "SelectEvery: step must be above 0, not 0", "SelectEvery cannot be zero"},
        {"a.Crop(-2, 0, 0, 0)", "Crop: left and top must not be negative", "Crop: Top and Left must be"},
        {"a.Crop(1, 0, 0, 0)", "Crop: YV12 can only be cropped by multiples of 2 across", "Crop: YUV image"},
        {"a.Crop(0, 1, 0, 0)", "Crop: YV12 can only be cropped by multiples of 2 down", "Crop: YUV image"},
        {"a.Crop(0, 0, -38, 0)", "Crop: nothing is left of the picture", "Crop: Destination width is 0"},
        {"a.Crop(0, 0, 40, 0)", "Crop: the area reaches past the picture", "Crop: you cannot use crop"},
        {"a + a.Crop(0, 0, 20, 0)", "UnalignedSplice: the clips' frame sizes differ: clip 1 is 38x22 YV12",
         "Splice: Frame sizes don't match"},
        {"a ++ a.SelectEvery(2)",
         "AlignedSplice: the clips' frame rates differ: clip 1 is 38x22 YV12, 25/1 fps",
         "Splice: Video framerate doesn't match"},
        {"a + 1", "'+' needs two clips, two numbers or two strings, not a clip and an int", "+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Runs runs = RunBoth("Y4MSource(\"in.y4m\")", c.script, "y4m");
        EXPECT_NE(runs.avs.status, 0);
        EXPECT_NE(runs.avs.err.find(c.avs), std::string::npos) << runs.avs.err;
        EXPECT_EQ(runs.ours.status, 1);
        EXPECT_NE(runs.ours.err.find(std::string("eval:3:")), std::string::npos) << runs.ours.err;
        EXPECT_NE(runs.ours.err.find(c.ours), std::string::npos) << runs.ours.err;
        EXPECT_TRUE(runs.ours_out.empty());
    }
}

}  // namespace

namespace {

// The examples that measure with Crop and Trim, run as they stand in our
// frame server and in AviSynth+ (the plug-in loaded, the client's
// Y4MSource, the strings given as our -a gives them): the same files and
// frames, and the same histograms as of the part cut out by ffmpeg.
TEST(AvisynthPlusClipFunctions, RunTheCropAndTrimExamplesInBoth) {
    struct Case {
        const char* example;
        int width, height, frames;
        const char* arguments;  // NAME=VALUE words, for -a and --arg
        const char* ffmpeg;     // the part the example measures, cut by ffmpeg
        const char* histogram;  // the file the example writes
        bool frames_out;        // it returns the matched clip
    };
    const Case cases[] = {
        {"letterbox_match.avs", 64, 320, 4, "input=in.y4m measured=film.hist target=scene.hist",
         "crop=w=64:h=40:x=0:y=140", "film.hist", true},
        {"scene_measure.avs", 38, 22, 220, "input=in.y4m histogram=scene.hist",
         "trim=start_frame=100:end_frame=200", "scene.hist", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.example);
        ScratchDirectory ours, avs, cut;
        const std::string clip = MakeY4M(c.width, c.height, c.frames, "25:1");
        // A reference whose histogram is the target of the match: the clip lifted.
        std::string reference = clip;
        for (std::size_t i = reference.find("FRAME\n"); i < reference.size(); ++i) {
            if (reference.compare(i, 6, "FRAME\n") == 0) i += 6;
            reference[i] = static_cast<char>(64 + static_cast<unsigned char>(reference[i]) / 2);
        }
        WriteFile(cut.Path("ref.y4m"), reference);
        ASSERT_EQ(RunHuemimic(cut.Root(), "--eval 'Y4MSource(\"ref.y4m\").WriteHistogram(\"scene.hist\")' --")
                      .status,
                  0);
        std::string ours_arguments, avs_arguments;
        for (std::string words = c.arguments; !words.empty();) {
            const std::size_t space = words.find(' ');
            const std::string word = words.substr(0, space);
            ours_arguments += " -a " + word;
            avs_arguments += " --arg " + word;
            words = space == std::string::npos ? "" : words.substr(space + 1);
        }
        for (ScratchDirectory* dir : {&ours, &avs, &cut}) {
            WriteFile(dir->Path("in.y4m"), clip);
            if (dir != &cut) WriteFile(dir->Path("scene.hist"), ReadFile(cut.Path("scene.hist")));
        }
        // AviSynth+ runs an imported script in its folder: a copy keeps the files it writes there.
        WriteFile(avs.Path(c.example), ReadFile(std::string(HUEMIMIC_SOURCE_DIR "/examples/") + c.example));
        const std::string output = c.frames_out ? " out" : " --";
        const CommandOutcome our_run = RunHuemimic(
            ours.Root(), ours_arguments.substr(1) + " " +
                             ShellQuote(std::string(HUEMIMIC_SOURCE_DIR "/examples/") + c.example) + output);
        ASSERT_EQ(our_run.status, 0) << our_run.err;
        // AviSynth+ writes the frames of whatever the script returns.
        const CommandOutcome avs_run =
            RunAvsClient(avs.Root(), "--plugin " + ShellQuote(HUEMIMIC_PLUGIN_PATH) + avs_arguments + " " +
                                         c.example + " out");
        ASSERT_EQ(avs_run.status, 0) << avs_run.err;
        EXPECT_EQ(Difference(ReadFile(ours.Path(c.histogram)), ReadFile(avs.Path(c.histogram))), "");
        if (c.frames_out) {
            EXPECT_EQ(Difference(ReadFile(ours.Path("out")), ReadFile(avs.Path("out"))), "");
            EXPECT_EQ(ReadFile(ours.Path("out")).size(), clip.size());
        }

        ASSERT_EQ(RunCommand("cd " + ShellQuote(cut.Root()) + " && ffmpeg -v error -nostdin -i in.y4m -vf " +
                             c.ffmpeg + " -fps_mode passthrough -f yuv4mpegpipe part.y4m"),
                  0);
        ASSERT_EQ(RunHuemimic(cut.Root(), "--eval 'Y4MSource(\"part.y4m\").WriteHistogram(\"part.hist\")' --")
                      .status,
                  0);
        EXPECT_EQ(Difference(ReadFile(ours.Path(c.histogram)), ReadFile(cut.Path("part.hist"))), "");
    }
}

}  // namespace
