// The clip functions and the script's '+' and '++' in our frame server
// against the real AviSynth+ on the same script, through the client's
// Y4MSource and RawSource: the same frames, rates and headers, edge rules
// included; and the bad arguments both refuse.
#include <string>

#include "tests/hosts/host_runners.h"

namespace {

// Both sizes are even, as 4:2:0 needs. The scripts below count on these numbers: Trim(8, 20) must
// run past the last frame, 9, and Crop(0, 0, -38, 0) must leave no width.
constexpr int kWidth = 38, kHeight = 22, kFrames = 10;

// Raw BGRA frames, rows top first, each byte depending on frame and position.
std::string MakeBgra(int width, int height, int frames) {
    // x counts bytes, not pixels, so the four channels of a pixel differ too: the first pixel of
    // frame 0 is 0, 5, 10, 15, its second row starts at 11, and frame 1 starts at 37. Swapped
    // channels, rows or frames therefore show up.
    std::string file;
    for (int n = 0; n < frames; ++n)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 4 * width; ++x) file += static_cast<char>((x * 5 + y * 11 + n * 37) & 0xff);
    return file;
}

// An output string stays empty when its run wrote no file.
struct Runs {
    CommandOutcome ours, avs;
    std::string ours_out, avs_out;
};

// The script, after `a = <source>` and `b = a.Trim(0, 2)`, in both.
Runs RunBoth(const std::string& source, const std::string& script, const std::string& container) {
    // Separate folders let both programs read and write the same relative names without
    // overwriting each other's out.
    ScratchDirectory ours, avs;
    for (ScratchDirectory* dir : {&ours, &avs}) {
        WriteFile(dir->Path("in.y4m"), MakeY4M(kWidth, kHeight, kFrames, "25:1"));
        WriteFile(dir->Path("in.bgra"), MakeBgra(kWidth, kHeight, kFrames));
    }
    const std::string text = "a = " + source + "\nb = a.Trim(0, 2)\n" + script + "\n";
    Runs runs;
    // Quoting passes the whole script, with its newlines and double quotes, as one argument. Only
    // our program is told the container, so the caller must pick the one that matches what the
    // client writes for that source.
    runs.ours = RunHuemimic(ours.Root(), "-c " + container + " --eval " + ShellQuote(text) + " out");
    runs.avs = RunAvsClient(avs.Root(), "--eval " + ShellQuote(text) + " out");
    // A refused script may leave no file, so its absence is a result to record and not an error
    // here.
    if (FileExists(ours.Path("out"))) runs.ours_out = ReadFile(ours.Path("out"));
    if (FileExists(avs.Path("out"))) runs.avs_out = ReadFile(avs.Path("out"));
    return runs;
}

TEST(AvisynthPlusClipFunctions, GiveAviSynthPlusFrames) {
    // In Trim a last frame of 0 means up to the end and a negative one is a count, so Trim(2, -3)
    // is frames 2 to 4. Loops without a limit are cut by a Trim, to 41 frames for Trim(0, 40), or
    // the output would be far too long to write. Every crop here uses even numbers, since the same
    // list also runs on the 4:2:0 source.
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
        // The Y4M source is compared with its header, rate included; the RGB32 one as bare frames.
        const bool rgb = std::string(source).find("RGB32") != std::string::npos;
        for (const char* script : scripts) {
            SCOPED_TRACE(std::string(source) + ": " + script);
            const Runs runs = RunBoth(source, script, rgb ? "raw" : "y4m");
            // AviSynth+ is checked first, so a script it does not accept itself is not reported as
            // a failure of ours.
            ASSERT_EQ(runs.avs.status, 0) << runs.avs.err;
            ASSERT_EQ(runs.ours.status, 0) << runs.ours.err;
            // Two missing files would both read as empty and compare equal.
            ASSERT_FALSE(runs.avs_out.empty());
            EXPECT_EQ(Difference(runs.ours_out, runs.avs_out), "");
        }
    }
    // RGB32 takes any step; AviSynth+ keeps its rows bottom-up, and crops the picture all the same.
    const Runs odd =
        RunBoth("RawSource(\"in.bgra\", 38, 22, pixel_type=\"RGB32\")", "a.Crop(3, 5, -7, -1)", "raw");
    // The odd offsets leave 28x16 of the 38x22 picture: 38 - 3 - 7 across and 22 - 5 - 1 down.
    ASSERT_EQ(odd.avs.status, 0) << odd.avs.err;
    ASSERT_EQ(odd.ours.status, 0) << odd.ours.err;
    EXPECT_EQ(Difference(odd.ours_out, odd.avs_out), "");
}

// Both refuse; ours names the function and what is wrong.
TEST(AvisynthPlusClipFunctions, RefuseWhatAviSynthPlusRefuses) {
    struct Case {
        const char* script;
        const char* ours;  // the start of our message, after the position
        const char* avs;   // a part of AviSynth+'s
    };
    // The numbers follow from the 38x22 source at 25 fps: a crop to width 40 reaches past it, and
    // SelectEvery(2) halves the rate, which '++' does not accept.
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
    // The Y4M source is used because the crop cases in steps of 2 depend on its YV12 chroma.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Runs runs = RunBoth("Y4MSource(\"in.y4m\")", c.script, "y4m");
        // The client need only fail in some way, while our program must return exactly 1.
        EXPECT_NE(runs.avs.status, 0);
        EXPECT_NE(runs.avs.err.find(c.avs), std::string::npos) << runs.avs.err;
        EXPECT_EQ(runs.ours.status, 1);
        EXPECT_NE(runs.ours.err.find(std::string("eval:3:")), std::string::npos) << runs.ours.err;
        EXPECT_NE(runs.ours.err.find(c.ours), std::string::npos) << runs.ours.err;
        // A refusal must not leave a partly written video behind.
        EXPECT_TRUE(runs.ours_out.empty());
    }
}

}  // namespace
