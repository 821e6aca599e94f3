/*
 * Runs the WriteHistogram script function on small generated clips and checks the text file it
 * leaves behind. Flat clips give a predictable file, so their tests compare the whole text with
 * lines built by SingleValueLine; clips with mixed values are read back through ReadHistogram and
 * compared within a tolerance. The refusal and failure tests check the error message and that an
 * earlier file survives untouched. Small clip classes stand between the function and its source to
 * observe held frames, cut off a runaway loop or fail on a chosen frame. A path can be written
 * once in a run, so repeated successful writes need a new host or StartScript.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "frameserver/environment/pixel_types.h"
#include "frameserver/script/script_interpreter.h"
#include "histogram/channel_histogram_file.h"
#include "tests/support/format_refusals.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// A line of a written file whose counts all fall on one value.
std::string SingleValueLine(char label, int value, int levels = 256) {
    std::string text(1, label);
    text += '\t';
    // Every value is followed by a tab, the last one too. With four levels, ('Y', 2, 4) gives "Y",
    // tab, then 0, 0, 1, 0 each with its tab, then the line break. The counts are normalised to
    // shares, so a flat plane reads 1 whatever its size.
    for (int v = 0; v < levels; ++v) text += v == value ? "1\t" : "0\t";
    return text + "\n";
}

// The flag must match the clip that was written: the YUV reader refuses a file labelled R, G, B.
ChannelHistogram ReadHistogram(const std::string& path, bool rgb) {
    std::istringstream in(ReadFile(path));
    ChannelHistogram histogram{};
    rgb ? ReadRGBHistogram(in, histogram) : ReadYUVHistogram(in, histogram);
    return histogram;
}

// The order of a directory listing is unspecified, so this suits only callers that expect one name
// or none. A temporary file left behind would show up as an extra name.
std::vector<std::string> DirectoryEntries(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename());
    return names;
}

// Runs through script text, so it also covers the dot call that passes the clip as the first
// argument. The colour $808080 holds 128 in each of its three bytes.
TEST(WriteHistogram, WritesAFlatGreyClipAsOneAt128) {
    TestHost host;
    ScratchDirectory scratch;
    const std::string path = scratch.Path("g.hist");
    RunScriptText(host.Env(), "done.avs",
                  "BlankClip(width=64, height=48, length=10, pixel_type=\"YV12\", color_yuv=$808080)"
                  ".WriteHistogram(\"" +
                      path + "\")");
    EXPECT_EQ(ReadFile(path),
              SingleValueLine('Y', 128) + SingleValueLine('U', 128) + SingleValueLine('V', 128));
}

// The format is given by its script name, since the clip comes from BlankClip rather than from a
// VideoInfo constant.
struct FlatClip {
    const char* name;
    const char* pixel_type;
    int width;
    // Packed with the first channel in the high byte: color_yuv 0x4B5AF0 is Y 0x4B, U 0x5A, V
    // 0xF0, and color 0x1E140A is red 30, green 20, blue 10.
    NamedArgument colour;
    std::string expected;
};

TEST(WriteHistogram, WritesFlatClipsOfEachAcceptedFormat) {
    // The width of 854 halves to chroma rows of 427 bytes, an odd count, so a loop that handles
    // bytes in pairs or larger groups has a remainder to deal with.
    const std::vector<FlatClip> cases = {
        {"YV12",
         "YV12",
         64,
         {"color_yuv", 0x808080},
         SingleValueLine('Y', 128) + SingleValueLine('U', 128) + SingleValueLine('V', 128)},
        {"I420",
         "I420",
         64,
         {"color_yuv", 0x4B5AF0},
         SingleValueLine('Y', 0x4B) + SingleValueLine('U', 0x5A) + SingleValueLine('V', 0xF0)},
        {"YV12 with chroma rows of odd size",
         "YV12",
         854,
         {"color_yuv", 0x102030},
         SingleValueLine('Y', 0x10) + SingleValueLine('U', 0x20) + SingleValueLine('V', 0x30)},
        // Red 30, green 20, blue 10: the "R" line holds the first byte, blue.
        {"RGB32",
         "RGB32",
         64,
         {"color", 0x1E140A},
         SingleValueLine('R', 10) + SingleValueLine('G', 20) + SingleValueLine('B', 30)},
    };
    for (const FlatClip& flat : cases) {
        TestHost host;
        ScratchDirectory scratch;
        const std::string path = scratch.Path("flat.hist");
        const AVSValue clip = host.Call("BlankClip", {},
                                        {{"width", flat.width},
                                         {"height", 48},
                                         {"length", 3},
                                         {"pixel_type", flat.pixel_type},
                                         flat.colour});
        const AVSValue result = host.Call("WriteHistogram", {clip, path});
        EXPECT_EQ(ReadFile(path), flat.expected) << flat.name;
        // Compares the object pointers, so a new clip with equal frames would not pass.
        EXPECT_EQ(result.AsClip().get(), clip.AsClip().get())
            << flat.name << ": the input clip itself is returned";
    }
}

// Each plane flat at its own value: the lines hold 2^bits values, and an RGB
// file's "R" line is the blue plane's, as byte 0 of an RGB32 pixel is.
TEST(WriteHistogram, WritesFlatClipsOfEveryLayoutAndDepth) {
    struct Case {
        const char* name;
        int pixel_type;
        int values[3];  // Y, U, V; or green, blue, red
        const char* labels;
        int lines[3];  // the value of each line
    };
    // The RGB rows list values as green, blue, red but lines as blue, green, red. RGBP8 with {20,
    // 30, 10} is green 20, blue 30, red 10, so its "R", "G" and "B" lines hold 30, 20 and 10.
    const Case cases[] = {
        {"YV16", VideoInfo::CS_YV16, {16, 200, 40}, "YUV", {16, 200, 40}},
        {"YV24", VideoInfo::CS_YV24, {235, 17, 128}, "YUV", {235, 17, 128}},
        {"RGBP8", VideoInfo::CS_RGBP8, {20, 30, 10}, "RGB", {30, 20, 10}},
        {"YUV420P10", VideoInfo::CS_YUV420P10, {940, 64, 1023}, "YUV", {940, 64, 1023}},
        {"YUV422P10", VideoInfo::CS_YUV422P10, {0, 513, 700}, "YUV", {0, 513, 700}},
        {"YUV444P12", VideoInfo::CS_YUV444P12, {4095, 2048, 1}, "YUV", {4095, 2048, 1}},
        {"YUV420P14", VideoInfo::CS_YUV420P14, {16383, 8192, 3}, "YUV", {16383, 8192, 3}},
        {"YUV444P16", VideoInfo::CS_YUV444P16, {65535, 256, 32768}, "YUV", {65535, 256, 32768}},
        {"RGBP12", VideoInfo::CS_RGBP12, {1000, 2000, 3000}, "RGB", {2000, 1000, 3000}},
        {"RGBP16", VideoInfo::CS_RGBP16, {1, 65535, 300}, "RGB", {65535, 1, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host;
        ScratchDirectory scratch;
        // A width of 38 gives subsampled chroma rows of 19 samples, and the 6 rows become 3 in
        // 4:2:0, so both odd sizes are covered at high depths as well.
        const VideoInfo vi = MakeVideoInfo(c.pixel_type, 38, 6, 3);
        const int bits = vi.BitsPerComponent();
        const bool rgb = vi.IsPlanarRGB();
        const PClip clip = MakeClip(&host.Env(), vi, SamplesOf(bits, [&](int plane, int, int) {
            // Maps the plane to its place in values: Y or green to 0, U or blue to 1, and what
            // remains, V or red, to 2.
            const int index = plane == PLANAR_Y || plane == PLANAR_G   ? 0
                              : plane == PLANAR_U || plane == PLANAR_B ? 1
                                                                       : 2;
            return c.values[index];
        }));
        // Ties the labels in the table to the format, so a mistyped row fails here instead of as a
        // puzzling text difference.
        EXPECT_EQ(rgb, std::string(c.labels) == "RGB");
        host.Call("WriteHistogram", {clip, scratch.Path("flat.hist")});
        std::string expected;
        // The line length follows the depth: 1 << 10 is 1024 values for 10 bits and 1 << 16 is
        // 65536 for 16 bits.
        for (int k = 0; k < 3; ++k) expected += SingleValueLine(c.labels[k], c.lines[k], 1 << bits);
        // An empty Difference counts as a match. At 16 bits each text holds 3 * 65536 = 196608
        // values, far too many to print whole when a comparison fails.
        EXPECT_EQ(Difference(ReadFile(scratch.Path("flat.hist")), expected), "");
    }
}

TEST(WriteHistogram, CountsTheLastByteOfOddChromaRows) {
    TestHost host;
    ScratchDirectory scratch;
    const std::string path = scratch.Path("odd.hist");
    // 6 x 4: chroma rows of 3 bytes, the last byte of each row unlike the others.
    const PClip clip =
        MakeClip(&host.Env(), MakeVideoInfo(VideoInfo::CS_YV12, 6, 4, 1), [](int plane, int x, int) {
            if (plane == PLANAR_Y) return std::uint8_t{50};
            // Column 2 is the last of three. The plane has 2 rows of 3 bytes, so 2 of the 6
            // samples are 250 and 4 are the plane's own value, giving shares of 1/3 and 2/3. If
            // the last column were skipped, 10 or 20 would have a share of 1.
            return static_cast<std::uint8_t>(x == 2 ? 250 : (plane == PLANAR_U ? 10 : 20));
        });
    host.Call("WriteHistogram", {clip, path});
    const ChannelHistogram written = ReadHistogram(path, false);
    EXPECT_EQ(written[0][50], 1.0);
    // Thirds have no finite decimal form and come back from text rounded, hence the tolerance; a
    // share of 1 survives exactly.
    EXPECT_NEAR(written[1][10], 2.0 / 3, 1e-6);
    EXPECT_NEAR(written[1][250], 1.0 / 3, 1e-6);
    EXPECT_NEAR(written[2][20], 2.0 / 3, 1e-6);
    EXPECT_NEAR(written[2][250], 1.0 / 3, 1e-6);
}

struct EveryCase {
    std::optional<int> every;  // absent: the default
    std::vector<int> frames;   // the frames requested and counted
};

// Frame n of the clip holds Y 10 n, U 100 + n and (RGB32) bytes 10 n, 100 + n, 200 - n.
TEST(WriteHistogram, CountsEveryNthFrameFromTheFirst) {
    // With ten frames, steps 1, 3 and 9 land on the last frame, 9, while step 4 stops short of it
    // at 8. Steps of 10 and more leave frame 0 alone, so a step longer than the clip is accepted,
    // up to INT_MAX.
    const std::vector<EveryCase> cases = {
        {std::nullopt, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {3, {0, 3, 6, 9}},
        {4, {0, 4, 8}},
        {9, {0, 9}},
        {10, {0}},
        {11, {0}},
        {INT_MAX, {0}},
    };
    for (const bool rgb : {false, true}) {
        for (const EveryCase& row : cases) {
            TestHost host;
            ScratchDirectory scratch;
            const std::string path = scratch.Path("every.hist");
            const VideoInfo vi = MakeVideoInfo(rgb ? VideoInfo::CS_BGR32 : VideoInfo::CS_YV12, 8, 4, 10);
            // The raw pointer is kept to read the request list later. The PClip made from it below
            // owns the object, so the pointer is good only while that PClip lives.
            auto* generated = new GeneratedClip(&host.Env(), vi, [rgb](int n) -> SampleFunction {
                return [rgb, n](int plane, int x, int) {
                    // For RGB32, x counts bytes, so x % 4 picks the byte within the pixel. The
                    // fourth byte, 7 * x, varies along the row; if it were counted, its values
                    // would disturb the shares expected in the three lines.
                    if (rgb)
                        return static_cast<std::uint8_t>(std::array{10 * n, 100 + n, 200 - n, 7 * x}[x % 4]);
                    return static_cast<std::uint8_t>(plane == PLANAR_Y   ? 10 * n
                                                     : plane == PLANAR_U ? 100 + n
                                                                         : 33);
                };
            });
            const PClip clip(generated);
            std::vector<NamedArgument> named;
            // An absent step passes no argument at all, which is what exercises the function's
            // default.
            if (row.every) named.push_back({"every", *row.every});
            host.Call("WriteHistogram", {clip, path}, named);

            const std::string label = std::string(rgb ? "RGB32" : "YV12") + ", every " +
                                      (row.every ? std::to_string(*row.every) : "absent");
            // The list is compared in order, so a frame read twice, read out of turn or read and
            // then skipped in the count fails too.
            EXPECT_EQ(generated->Requests(), row.frames) << label;
            ChannelHistogram expected{};
            // Each frame is flat in its counted channels, so it adds 1 / frames at one value per
            // line. With every 3, frames 0, 3, 6 and 9 put 0.25 each at 0, 30, 60 and 90 of the
            // first line.
            const double share = 1.0 / static_cast<double>(row.frames.size());
            for (const int n : row.frames) {
                expected[0][static_cast<std::size_t>(10 * n)] += share;
                expected[1][static_cast<std::size_t>(100 + n)] += share;
                // In YV12 the V plane is 33 in all frames, so the shares pile up on that value and
                // sum to 1.
                expected[2][static_cast<std::size_t>(rgb ? 200 - n : 33)] += share;
            }
            const ChannelHistogram written = ReadHistogram(path, rgb);
            for (std::size_t k = 0; k < 3; ++k) {
                for (std::size_t v = 0; v < 256; ++v) {
                    // All 256 values are checked, so a count that lands on a wrong value fails
                    // there as well as where it is missing.
                    EXPECT_NEAR(written[k][v], expected[k][v], 1e-6)
                        << label << ", line " << k + 1 << ", value " << v;
                }
            }
        }
    }
}

// Serves fresh frames and notes, at each request, whether the frame it served
// before is still held by anyone else.
class FrameHoldingProbe final : public IClip {
public:
    FrameHoldingProbe(IScriptEnvironment* env, const VideoInfo& vi) : env_(env), vi_(vi) {}

    PVideoFrame GetFrame(int, IScriptEnvironment*) override {
        // The probe's own last_ accounts for one reference, so a count above 1 means the caller
        // still holds the frame. This must come before last_ is replaced, which drops the probe's
        // reference; the first request has no earlier frame to check.
        if (last_ && last_->RefCount() > 1) ++still_held_;
        last_ = MakeFrame(env_, vi_, [](int, int x, int) { return static_cast<std::uint8_t>(x); });
        return last_;
    }
    bool GetParity(int) override { return false; }
    void GetAudio(void*, std::int64_t, std::int64_t, IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override {}
    const VideoInfo& GetVideoInfo() override { return vi_; }

    int StillHeld() const { return still_held_; }

private:
    IScriptEnvironment* env_;
    VideoInfo vi_;
    // Kept from one request to the next so that its reference count can be examined.
    PVideoFrame last_;
    // Counts requests, not frames: a five-frame clip read in order can bring it to 4 at most, as
    // no request follows the last frame.
    int still_held_ = 0;
};

TEST(WriteHistogram, ReleasesEachFrameBeforeAskingForTheNext) {
    TestHost host;
    ScratchDirectory scratch;
    for (const int pixel_type : {VideoInfo::CS_YV12, VideoInfo::CS_BGR32}) {
        // The clip below owns the probe, so StillHeld must be read before the end of this loop
        // turn.
        auto* probe = new FrameHoldingProbe(&host.Env(), MakeVideoInfo(pixel_type, 16, 4, 5));
        const PClip clip(probe);
        host.Env().StartScript();  // a run of its own: a run writes a file once
        host.Call("WriteHistogram", {clip, scratch.Path("held.hist")});
        EXPECT_EQ(probe->StillHeld(), 0) << PixelTypeName(pixel_type);
    }
}

// Stops a frame loop that would never end: a step that is not refused would
// otherwise hang the test instead of failing it.
class RequestLimit final : public GenericVideoFilter {
public:
    RequestLimit(PClip child, int limit) : GenericVideoFilter(std::move(child)), left_(limit) {}
    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        // The comparison uses the value before the decrement: a limit of 20 lets 20 requests
        // through and throws on the 21st.
        if (left_-- == 0) env->ThrowError("RequestLimit: too many frames requested");
        return child->GetFrame(n, env);
    }

private:
    int left_;
};

// One bad call and the message it must give. An absent step leaves the argument out of the call,
// so such a row fails on the clip alone.
struct Refusal {
    const char* name;
    int pixel_type;
    int width;
    int height;
    int frames;
    std::optional<int> every;
    std::string message;
};

TEST(WriteHistogram, RefusesBadClipsAndStepsLeavingTheOldFile) {
    const std::string format = RefusalOf("WriteHistogram", kTakesYUVOrRGB, "YUY2");
    const std::string step = "WriteHistogram: every must be 1 or more.";
    const std::string no_samples = "WriteHistogram: the clip's frames have no samples to measure.";
    // The rows also fix the order of the checks, as a YUY2 clip with step 0 must complain about
    // the format. In the chroma rows, luma has samples but a width or height of 1 halves to 0, so
    // U and V would have nothing to divide their counts by.
    const std::vector<Refusal> cases = {
        {"RGB24", VideoInfo::CS_BGR24, 16, 4, 10, std::nullopt,
         RefusalOf("WriteHistogram", kTakesYUVOrRGB, "RGB24")},
        {"YUY2", VideoInfo::CS_YUY2, 16, 4, 10, std::nullopt, format},
        {"Y8", VideoInfo::CS_Y8, 16, 4, 10, std::nullopt, RefusalOf("WriteHistogram", kTakesYUVOrRGB, "Y8")},
        {"every 0", VideoInfo::CS_YV12, 16, 4, 10, 0, step},
        {"every -3", VideoInfo::CS_BGR32, 16, 4, 10, -3, step},
        {"every INT_MIN", VideoInfo::CS_YV12, 16, 4, 10, INT_MIN, step},
        {"a bad format before a bad step", VideoInfo::CS_YUY2, 16, 4, 10, 0, format},
        {"a YV12 clip of no frames", VideoInfo::CS_YV12, 16, 4, 0, std::nullopt,
         "WriteHistogram: the clip has no frames to measure."},
        {"an RGB32 clip of no frames", VideoInfo::CS_BGR32, 16, 4, 0, 2,
         "WriteHistogram: the clip has no frames to measure."},
        {"a YV12 clip too narrow for chroma", VideoInfo::CS_YV12, 1, 4, 3, std::nullopt, no_samples},
        {"a 4:2:2 clip too narrow for chroma", VideoInfo::CS_YUV422P10, 1, 4, 3, std::nullopt, no_samples},
        {"a 4:2:0 clip too short for chroma", VideoInfo::CS_YUV420P16, 4, 1, 3, std::nullopt, no_samples},
        {"an RGB32 clip of no rows", VideoInfo::CS_BGR32, 16, 0, 3, std::nullopt, no_samples},
        {"a planar RGB clip of no columns", VideoInfo::CS_RGBP12, 0, 4, 3, std::nullopt, no_samples},
    };
    for (const Refusal& refusal : cases) {
        // Run both ways because a refusal must neither change a file that exists nor create one
        // that does not.
        for (const bool old_file : {true, false}) {
            TestHost host;
            ScratchDirectory scratch;
            const std::string path = scratch.Path("old.hist");
            if (old_file) WriteFile(path, "old content\n");
            const VideoInfo vi =
                MakeVideoInfo(refusal.pixel_type, refusal.width, refusal.height, refusal.frames);
            auto* generated = new GeneratedClip(&host.Env(), vi, [](int) -> SampleFunction {
                return [](int, int, int) { return std::uint8_t{1}; };
            });
            // The limit of 20 is above the 10 frames of the longest clip here, so it interferes
            // only with a loop that repeats frames. Requests it lets through still reach the
            // generated clip's list.
            const PClip clip(new RequestLimit(generated, 20));
            std::vector<NamedArgument> named;
            if (refusal.every) named.push_back({"every", *refusal.every});
            EXPECT_HOST_ERROR(host.Call("WriteHistogram", {clip, path}, named), refusal.message);
            const std::string label =
                std::string(refusal.name) + (old_file ? ", over an old file" : ", no old file");
            EXPECT_TRUE(generated->Requests().empty()) << label << ": no frame is read";
            if (old_file) {
                EXPECT_EQ(ReadFile(path), "old content\n") << label;
                // Listing the directory as well catches a temporary file left beside the intact
                // old one.
                EXPECT_EQ(DirectoryEntries(scratch.Root()), std::vector<std::string>{"old.hist"}) << label;
            } else {
                EXPECT_TRUE(DirectoryEntries(scratch.Root()).empty()) << label << ": nothing is written";
            }
        }
    }
}

// Fails with a host error on one frame, as a damaged source would.
class FailingClip final : public GenericVideoFilter {
public:
    FailingClip(PClip child, int failing_frame)
        : GenericVideoFilter(std::move(child)), failing_frame_(failing_frame) {}
    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        // The text names frame 4 to agree with the number the test passes; a test with another
        // failing frame needs the message changed too.
        if (n == failing_frame_) env->ThrowError("Source: frame 4 cannot be decoded");
        return child->GetFrame(n, env);
    }

private:
    int failing_frame_;
};

TEST(WriteHistogram, AFrameThatFailsLeavesTheOldFile) {
    TestHost host;
    ScratchDirectory scratch;
    const std::string path = scratch.Path("old.hist");
    // The old file peaks at 1, 2 and 3 while the clip holds 9 throughout, so a file rewritten from
    // the frames read so far could not pass for the old one.
    const std::string old_text = SingleValueLine('Y', 1) + SingleValueLine('U', 2) + SingleValueLine('V', 3);
    WriteFile(path, old_text);
    const PClip source = MakeClip(&host.Env(), MakeVideoInfo(VideoInfo::CS_YV12, 8, 4, 10),
                                  [](int, int, int) { return std::uint8_t{9}; });
    const PClip clip(new FailingClip(source, 4));
    // Frames 0 to 3 can already be counted when frame 4 fails. The source's own message must come
    // through without a WriteHistogram prefix.
    EXPECT_HOST_ERROR(host.Call("WriteHistogram", {clip, path}), "Source: frame 4 cannot be decoded");
    EXPECT_EQ(ReadFile(path), old_text);
    EXPECT_EQ(DirectoryEntries(scratch.Root()), std::vector<std::string>{"old.hist"});
}

// The output is opened first, so an output that cannot be written is named
// before the clip is looked at.
TEST(WriteHistogram, NamesAnOutputThatCannotBeWritten) {
    TestHost host;
    ScratchDirectory scratch;
    const std::string path = scratch.Path("missing/g.hist");
    // BGR24 is a format the function refuses, so getting the output error for it too shows that
    // the output is opened before the format is checked.
    for (const int pixel_type : {VideoInfo::CS_YV12, VideoInfo::CS_BGR24}) {
        auto* generated = new GeneratedClip(
            &host.Env(), MakeVideoInfo(pixel_type, 8, 4, 3),
            [](int) -> SampleFunction { return [](int, int, int) { return std::uint8_t{1}; }; });
        const PClip clip(generated);
        EXPECT_HOST_ERROR(host.Call("WriteHistogram", {clip, path}),
                          "WriteHistogram: cannot write '" + path + "': No such file or directory");
        EXPECT_TRUE(generated->Requests().empty()) << PixelTypeName(pixel_type);
    }
}

}  // namespace
