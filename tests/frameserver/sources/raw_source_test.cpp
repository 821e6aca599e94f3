/*
 * Checks RawSource against bytes known beforehand, either frames that ffmpeg wrote or files filled
 * with one value. The fixture's Open calls the filter by name with a pixel type, and Plane turns a
 * frame's plane into a string that can be set against a slice of the file. The standard input
 * tests instead run the huemimic program in the scratch folder, and judge its exit status, its
 * messages and the file it leaves. The remaining tests cover the defaults, the exact wording of
 * refusals at opening, and a file cut short while a clip has it open. Expected offsets come from
 * the plane sizes below, so those constants and the 64x48 in the ffmpeg and script texts must
 * change together.
 */
#include "frameserver/sources/raw_source.h"

#include <string>
#include <vector>

#include "frameserver/sources/file_sources.h"
#include "tests/frameserver/sources/file_source_test.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// A string rather than a vector, so that it compares directly with substr slices of a file read
// whole.
std::string Plane(const PVideoFrame& frame, int plane) {
    const std::vector<std::uint8_t> bytes = PlaneBytes(frame, plane);
    return std::string(bytes.begin(), bytes.end());
}

class RawSourceTest : public FileSourceTest {
protected:
    // The named arguments are taken by value, so adding pixel_type leaves the caller's list as it
    // was. An error raised by the filter passes through, which lets the refusal test wrap this
    // call.
    AVSValue Open(const std::string& path, int width, int height, const std::string& pixel_type,
                  std::vector<NamedArgument> more = {}) {
        more.push_back({"pixel_type", AVSValue(pixel_type)});
        return host.Call("RawSource", {AVSValue(path), AVSValue(width), AVSValue(height)}, more);
    }
};

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kFrames = 5;
// 64 * 48 = 3072 luma samples of one byte; each chroma plane has half the width and half the
// height, so 768. One 4:2:0 frame is then 3072 + 2 * 768 = 4608 bytes.
constexpr std::size_t kLuma = static_cast<std::size_t>(kWidth) * kHeight;
constexpr std::size_t kChroma = kLuma / 4;

// ffmpeg's own raw frames are the reference: I420 is yuv420p as it stands,
// YV12 is the same file with the chroma planes swapped, RGB32 is bgra.
TEST_F(RawSourceTest, ReadsRawFramesInTheirPlaneOrder) {
    const std::string i420 = dir.Path("clip.i420");
    const std::string yv12 = dir.Path("clip.yv12");
    const std::string bgra = dir.Path("clip.bgra");
    // testsrc2 draws a moving picture, so a frame served in place of another shows up as a
    // difference.
    const std::string lavfi = "-f lavfi -i testsrc2=size=64x48:rate=25 -frames:v " + std::to_string(kFrames);
    Ffmpeg(lavfi + " -pix_fmt yuv420p -f rawvideo " + i420);
    Ffmpeg(lavfi + " -pix_fmt bgra -f rawvideo " + bgra);
    const std::string planar = ReadFile(i420);
    const std::string interleaved = ReadFile(bgra);
    // The slices below count on five whole frames, 5 * 4608 = 23040 bytes. With a shorter
    // reference, substr would throw or give short planes, and the reader would be blamed for it.
    ASSERT_EQ(planar.size(), (kLuma + 2 * kChroma) * kFrames);
    std::string swapped;
    for (int n = 0; n < kFrames; ++n) {
        const std::size_t base = (kLuma + 2 * kChroma) * n;
        // Within a frame U starts at 3072 and V at 3840. Taking luma, then V, then U gives the
        // order of a YV12 file.
        swapped += planar.substr(base, kLuma) + planar.substr(base + kLuma + kChroma, kChroma) +
                   planar.substr(base + kLuma, kChroma);
    }
    WriteFile(yv12, swapped);

    for (const char* type : {"I420", "YV12"}) {
        SCOPED_TRACE(type);
        // The std::string makes this a comparison of text; two plain char pointers would be
        // compared by address.
        PClip clip = Open(type == std::string("I420") ? i420 : yv12, kWidth, kHeight, type).AsClip();
        ASSERT_EQ(clip->GetVideoInfo().num_frames, kFrames);
        EXPECT_EQ(clip->GetVideoInfo().pixel_type,
                  type == std::string("I420") ? VideoInfo::CS_I420 : VideoInfo::CS_YV12);
        // The order goes backwards, skips and asks for frame 2 twice, so a reader that only moved
        // on to the next frame would fail. Both pixel types are held to the I420 slices, since the
        // swapped file must come out with U and V in their own planes again.
        for (const int n : {4, 1, 3, 0, 2, 2}) {
            SCOPED_TRACE(n);
            const std::size_t base = (kLuma + 2 * kChroma) * n;
            PVideoFrame frame = clip->GetFrame(n, Env());
            EXPECT_EQ(Difference(Plane(frame, PLANAR_Y), planar.substr(base, kLuma)), "");
            EXPECT_EQ(Difference(Plane(frame, PLANAR_U), planar.substr(base + kLuma, kChroma)), "");
            EXPECT_EQ(Difference(Plane(frame, PLANAR_V), planar.substr(base + kLuma + kChroma, kChroma)), "");
        }
    }

    PClip rgb = Open(bgra, kWidth, kHeight, "RGB32").AsClip();
    ASSERT_EQ(rgb->GetVideoInfo().num_frames, kFrames);
    EXPECT_TRUE(rgb->GetVideoInfo().IsRGB32());
    for (const int n : {3, 0, 4}) {
        // RGB32 is one packed plane, asked for as PLANAR_Y, with four bytes a pixel: frame n
        // starts at 12288 * n.
        EXPECT_EQ(Difference(Plane(rgb->GetFrame(n, Env()), PLANAR_Y),
                             interleaved.substr(kLuma * 4 * n, kLuma * 4)),
                  "")
            << n;
    }
}

// Standard input is read as a stream of frames in the file's plane order;
// written back as raw planes (Y, U, V or BGRA), the frames come out as they went in.
TEST_F(RawSourceTest, ReadsStandardInputAsAStream) {
    const std::string lavfi = "-f lavfi -i testsrc2=size=64x48:rate=25 -frames:v " + std::to_string(kFrames);
    Ffmpeg(lavfi + " -pix_fmt yuv420p -f rawvideo " + dir.Path("clip.i420"));
    Ffmpeg(lavfi + " -pix_fmt bgra -f rawvideo " + dir.Path("clip.bgra"));
    const std::string planar = ReadFile(dir.Path("clip.i420"));
    std::string swapped;
    for (int n = 0; n < kFrames; ++n) {
        const std::size_t base = (kLuma + 2 * kChroma) * n;
        swapped += planar.substr(base, kLuma) + planar.substr(base + kLuma + kChroma, kChroma) +
                   planar.substr(base + kLuma, kChroma);
    }
    WriteFile(dir.Path("clip.yv12"), swapped);
    struct Case {
        const char* pixel_type;
        const char* file;
        const char* written_as;  // what the raw output holds
    };
    // The YV12 row expects the I420 file, because raw output is Y, U, V whatever order the input
    // had. A reader that passed the planes on unswapped would fail only here.
    const Case cases[] = {{"I420", "clip.i420", "clip.i420"},
                          {"YV12", "clip.yv12", "clip.i420"},
                          {"RGB32", "clip.bgra", "clip.bgra"}};
    for (const Case& c : cases) {
        for (const char* requests : {"-r 1", "-r 3"}) {
            SCOPED_TRACE(std::string(c.pixel_type) + " " + requests);
            // The single quotes keep the shell from touching the script, so its double quotes
            // arrive intact. File names are relative because the commands run in the scratch
            // folder.
            const CommandOutcome outcome =
                RunHuemimic(dir.Root(),
                            std::string(requests) + " --eval 'RawSource(\"-\", 64, 48, pixel_type=\"" +
                                c.pixel_type + "\", frames=5)' -c raw out.raw",
                            "cat " + std::string(c.file));
            // The runs share out.raw, so the status has to be asserted first: after a failed run,
            // the file could still be the one from the run before.
            ASSERT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_EQ(Difference(ReadFile(dir.Path("out.raw")), ReadFile(dir.Path(c.written_as))), "");
        }
    }
    // The frame rate reaches the output.
    const CommandOutcome y4m =
        RunHuemimic(dir.Root(), "--eval 'RawSource(\"-\", 64, 48, fps_num=30000, fps_den=1001, frames=5)' -",
                    "cat clip.i420");
    ASSERT_EQ(y4m.status, 0) << y4m.err;
    // rfind with position 0 is a test for a prefix. Only the first line is looked at, as binary
    // frames follow it, and the space after 1001 makes sure that the number ends there.
    EXPECT_EQ(y4m.out.substr(0, y4m.out.find('\n')).rfind("YUV4MPEG2 W64 H48 F30000:1001 ", 0), 0u)
        << y4m.out.substr(0, 80);
}

// A stream that ends early or goes on past frames=N fails; the output is not made.
TEST_F(RawSourceTest, AStreamOfAnotherLengthIsAnError) {
    const std::size_t frame = kLuma + 2 * kChroma;
    WriteFile(dir.Path("five.yuv"), std::string(frame * 5, '\x40'));
    struct Case {
        int frames;
        std::string input;
        std::string message;
    };
    // Frames count from 0, so five frames given for six end before frame 5. A single byte past the
    // last frame is already too much, and a single byte missing (23039 of 23040) ends inside frame
    // 4, which has a message of its own.
    const Case cases[] = {
        {6, "cat five.yuv", "huemimic: RawSource: '-' ends before frame 5 (of 6)\n"},
        {4, "cat five.yuv",
         "huemimic: RawSource: '-' holds more than the 4 frames that frames=4 gives: give its whole length, "
         "or cut it "
         "to 4 frames where it is made (ffmpeg -frames:v 4)\n"},
        {5, "{ cat five.yuv; printf x; }",
         "huemimic: RawSource: '-' holds more than the 5 frames that frames=5 gives: give its whole length, "
         "or cut it "
         "to 5 frames where it is made (ffmpeg -frames:v 5)\n"},
        {5, "head -c " + std::to_string(frame * 5 - 1) + " five.yuv",
         "huemimic: RawSource: '-' ends inside frame 4 (of 5)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + std::string(" frames=") + std::to_string(c.frames));
        const CommandOutcome outcome = RunHuemimic(
            dir.Root(), "--eval 'RawSource(\"-\", 64, 48, frames=" + std::to_string(c.frames) + ")' out.y4m",
            c.input);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, c.message);
        EXPECT_FALSE(FileExists(dir.Path("out.y4m")));
    }
    // This run has to come after the failing ones: it makes out.y4m, which they check to be
    // absent.
    const CommandOutcome whole =
        RunHuemimic(dir.Root(), "--eval 'RawSource(\"-\", 64, 48, frames=5)' out.y4m", "cat five.yuv");
    EXPECT_EQ(whole.status, 0) << whole.err;
    // A file gives its first frames.
    EXPECT_EQ(Open(dir.Path("five.yuv"), kWidth, kHeight, "I420", {{"frames", AVSValue(3)}})
                  .AsClip()
                  ->GetVideoInfo()
                  .num_frames,
              3);
}

TEST_F(RawSourceTest, TakesTheFrameRateAndDefaultsToI420At25) {
    const std::string path = dir.Path("grey.yuv");
    WriteFile(path, std::string((kLuma + 2 * kChroma) * 2, '\x80'));
    const VideoInfo plain = Open(path, kWidth, kHeight, "I420").AsClip()->GetVideoInfo();
    EXPECT_EQ(plain.fps_numerator, 25u);
    EXPECT_EQ(plain.fps_denominator, 1u);
    // Called without Open, which would pass a pixel_type. The two frames follow from the file's
    // length alone, 9216 / 4608.
    const VideoInfo defaulted = host.Call("RawSource", {AVSValue(path), AVSValue(kWidth), AVSValue(kHeight)})
                                    .AsClip()
                                    ->GetVideoInfo();
    EXPECT_EQ(defaulted.pixel_type, VideoInfo::CS_I420);
    EXPECT_EQ(defaulted.num_frames, 2);
    const VideoInfo ntsc =
        Open(path, kWidth, kHeight, "I420", {{"fps_num", AVSValue(30000)}, {"fps_den", AVSValue(1001)}})
            .AsClip()
            ->GetVideoInfo();
    EXPECT_EQ(ntsc.fps_numerator, 30000u);
    EXPECT_EQ(ntsc.fps_denominator, 1001u);
}

TEST_F(RawSourceTest, RefusesArgumentsAndFilesThatDoNotFit) {
    const std::string path = dir.Path("frames.yuv");
    const std::size_t frame = kLuma + 2 * kChroma;  // 4608
    // 5 * 4608 + 100 = 23140 bytes, which fits neither layout tried on it: 64x48 I420 leaves 100
    // bytes over, and 64x40 RGB32, at 64 * 40 * 4 = 10240 bytes a frame, leaves 23140 - 20480 =
    // 2660.
    WriteFile(path, std::string(frame * 5 + 100, '\x10'));
    const std::string empty = dir.Path("empty.yuv");
    WriteFile(empty, "");
    const std::string missing = dir.Path("missing.yuv");
    // Exactly two frames, so that asking for three fails on the count and not on a tail.
    WriteFile(dir.Path("whole.yuv"), std::string(frame * 2, '\x10'));
    struct Case {
        const char* label;
        std::string path;
        int width;
        int height;
        std::string pixel_type;
        std::vector<NamedArgument> more;
        std::string message;
    };
    // Many rows with bad arguments use the file with the tail on purpose. Their messages name the
    // argument, so the arguments have to be judged before the file's length; were the order turned
    // round, these rows would report the 100 extra bytes instead.
    const Case cases[] = {
        {"tail that is not a frame",
         path,
         kWidth,
         kHeight,
         "I420",
         {},
         "RawSource: " + Quote(path) +
             " holds 23140 bytes, not a whole number of 4608-byte frames of 64x48 I420 "
             "(5 frames and 100 bytes more): check width, height and pixel_type"},
        {"wrong size guessed",
         path,
         64,
         40,
         "RGB32",
         {},
         "RawSource: " + Quote(path) +
             " holds 23140 bytes, not a whole number of 10240-byte frames of 64x40 RGB32 "
             "(2 frames and 2660 bytes more): check width, height and pixel_type"},
        {"empty file", empty, kWidth, kHeight, "YV12", {}, "RawSource: " + Quote(empty) + " is empty"},
        {"missing file",
         missing,
         kWidth,
         kHeight,
         "I420",
         {},
         "RawSource: cannot open " + Quote(missing) + ": No such file or directory"},
        {"directory",
         dir.Root(),
         kWidth,
         kHeight,
         "I420",
         {},
         "RawSource: cannot open " + Quote(dir.Root()) + ": Is a directory"},
        {"a device without a length",
         "/dev/null",
         kWidth,
         kHeight,
         "I420",
         {},
         "RawSource: '/dev/null' is read as a stream: give its length with frames=N"},
        {"standard input without a length",
         "-",
         kWidth,
         kHeight,
         "I420",
         {},
         "RawSource: '-' is read as a stream: give its length with frames=N"},
        {"more frames than the file holds",
         dir.Path("whole.yuv"),
         kWidth,
         kHeight,
         "I420",
         {{"frames", AVSValue(3)}},
         "RawSource: " + Quote(dir.Path("whole.yuv")) + " holds 2 frames of 64x48 I420, fewer than frames=3"},
        {"no frames",
         path,
         kWidth,
         kHeight,
         "I420",
         {{"frames", AVSValue(0)}},
         "RawSource: frames must be above 0, not 0"},
        {"unknown layout",
         path,
         kWidth,
         kHeight,
         "YUY2",
         {},
         "RawSource: pixel_type 'YUY2' is not one of YV12, I420, YV16, YV24, YUV420P10 ... YUV444P16, "
         "RGBP8 ... RGBP16, Y8 ... Y16, RGB32"},
        {"no width", path, 0, kHeight, "I420", {}, "RawSource: width and height must be above 0, not 0x48"},
        {"negative height",
         path,
         kWidth,
         -2,
         "RGB32",
         {},
         "RawSource: width and height must be above 0, not 64x-2"},
        {"absurd size",
         path,
         20000,
         20000,
         "RGB32",
         {},
         "RawSource: 20000x20000 is too large (at most 16384 x 16384 samples)"},
        {"odd 4:2:0 width",
         path,
         63,
         48,
         "I420",
         {},
         "RawSource: I420 needs an even width and height, not 63x48"},
        {"odd 4:2:0 height",
         path,
         64,
         47,
         "YV12",
         {},
         "RawSource: YV12 needs an even width and height, not 64x47"},
        {"zero rate",
         path,
         kWidth,
         kHeight,
         "I420",
         {{"fps_den", AVSValue(0)}},
         "RawSource: fps_num and fps_den must be above 0, not 25/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // No frame is asked for: each refusal has to come from opening the source, and the whole
        // message has to match.
        EXPECT_HOST_ERROR(Open(c.path, c.width, c.height, c.pixel_type, c.more), c.message);
    }
    // An odd RGB32 size has no chroma to halve.
    const std::string odd = dir.Path("odd.bgra");
    // 63 * 47 * 4 = 11844 bytes, one frame exactly.
    WriteFile(odd, std::string(63 * 47 * 4, '\x01'));
    EXPECT_EQ(Open(odd, 63, 47, "RGB32").AsClip()->GetVideoInfo().num_frames, 1);
}

TEST_F(RawSourceTest, AFileThatShrinksIsAnErrorAtTheMissingFrame) {
    const std::string path = dir.Path("shrinks.yuv");
    const std::size_t frame = kLuma + 2 * kChroma;
    WriteFile(path, std::string(frame * 3, '\x20'));
    // Opened while the file holds three frames, so frame 2 stays within the clip's length after
    // the file is cut.
    PClip clip = Open(path, kWidth, kHeight, "I420").AsClip();
    WriteFile(path, std::string(frame * 2 + 10, '\x20'));
    // The file now has 9226 bytes. Frame 1 takes bytes 4608 to 9215 and is still whole, so it must
    // be served; frame 2 has only 10 bytes left and must fail, not come out partly filled.
    EXPECT_EQ(Difference(Plane(clip->GetFrame(1, Env()), PLANAR_Y), std::string(kLuma, '\x20')), "");
    EXPECT_HOST_ERROR(
        clip->GetFrame(2, Env()),
        "RawSource: " + Quote(path) + " ends inside frame 2: it has shrunk since it was opened");
}

}  // namespace
