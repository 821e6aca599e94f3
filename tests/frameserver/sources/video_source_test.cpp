/*
 * Makes small clips with ffmpeg, opens them with VideoSource, and compares the samples it gives
 * with ffmpeg's raw decoding of the same file. The fixture's helpers form that path: MakeVideo
 * writes a clip into the test directory, Decode returns the reference bytes, and Open calls the
 * script function through the host. Tests that need decoder or index state build VideoSource
 * directly, or cast the opened clip to it. The index file beside a clip is state shared between
 * successive opens, so the tests that must not see an earlier index pass cache=false. Refusals are
 * checked by message text, and where a message advises a conversion, the tests carry it out and
 * open the result.
 */
#include "frameserver/sources/video_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frameserver/environment/pixel_types.h"
#include "frameserver/sources/file_sources.h"
#include "tests/frameserver/sources/file_source_test.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// Keeps the nanosecond part, because an index rewritten within the same second would look
// untouched in whole seconds. A time of 2 s and 5 ns gives 2000000005. A failed stat gives -1, and
// two failures would compare equal, so a caller has to know first that the file exists.
std::int64_t MtimeNs(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return -1;
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// The index path is built from the absolute path of the clip, so expected paths have to be put in
// the same form. Normalising is by text alone: /a/./b/../c.mkv becomes /a/c.mkv, and symbolic
// links are not resolved.
std::string Absolute(const std::string& path) {
    return std::filesystem::absolute(path).lexically_normal().string();
}

class VideoSourceTest : public FileSourceTest {
protected:
    // A clip of testsrc2 frames encoded with the given options.
    std::string MakeVideo(const std::string& name, const std::string& size, int frames,
                          const std::string& options) {
        const std::string path = dir.Path(name);
        // The options stand after the input, so ffmpeg applies them to the output file, and after
        // -frames:v, so that an option given again there takes the place of the first one. The
        // container follows from the extension of the name unless the options hold -f.
        Ffmpeg("-f lavfi -i testsrc2=size=" + size + ":rate=25 -frames:v " + std::to_string(frames) + " " +
               options + " " + path);
        return path;
    }

    // ffmpeg's own decoding of a file into raw frames of pix_fmt.
    std::string Decode(const std::string& path, const std::string& pix_fmt) {
        // The name is the same for each call, so a later call takes the place of the earlier
        // reference. That is why the bytes are returned and not the path.
        const std::string raw = dir.Path("reference.raw");
        // Raw video has no headers and no padding between frames, so frame n starts at n times the
        // frame size. The tests cut the reference by that rule.
        Ffmpeg("-i " + path + " -f rawvideo -pix_fmt " + pix_fmt + " " + raw);
        return ReadFile(raw);
    }

    // Goes through the script function, so the parsing of named arguments and their defaults is
    // tested along with the source. A refusal arrives as an exception from the call itself, before
    // there is a clip.
    PClip Open(const std::string& path, const std::vector<NamedArgument>& named = {}) {
        return host.Call("VideoSource", {AVSValue(path)}, named).AsClip();
    }
};

// Our pixel type of the ffmpeg formats the tests decode to.
int PixelTypeOfFfmpegFormat(const std::string& format) {
    // Covers the reference formats of the rows that leave pixel_type empty. Formats such as bgra,
    // yuvj420p and yuv422p16le are absent because their rows name the pixel type to expect.
    const std::pair<const char*, int> types[] = {
        {"yuv420p", VideoInfo::CS_YV12},          {"yuv422p", VideoInfo::CS_YV16},
        {"yuv420p10le", VideoInfo::CS_YUV420P10}, {"yuv422p10le", VideoInfo::CS_YUV422P10},
        {"yuv444p12le", VideoInfo::CS_YUV444P12}, {"yuv420p16le", VideoInfo::CS_YUV420P16},
        {"gray16le", VideoInfo::CS_Y16},          {"gray", VideoInfo::CS_Y8},
        {"gbrp10le", VideoInfo::CS_RGBP10},       {"gbrp", VideoInfo::CS_RGBP8},
    };
    for (const auto& [name, type] : types) {
        if (format == name) return type;
    }
    // A format missing from the table gives a value that no opened clip should have, so a new row
    // without its entry here fails the comparison of types and does not pass unnoticed.
    return VideoInfo::CS_UNKNOWN;
}

// One row describes both sides of a comparison: how the file is made, and what VideoSource and
// ffmpeg should make of it. The extension in name matters, since it picks the container.
struct ContainerCase {
    const char* label;
    const char* name;
    const char* size;  // as made; options may scale it
    // Used three ways: as the number of frames to encode, as the length the clip must report, and
    // as the divisor that cuts the reference into frames.
    int frames;
    const char* options;
    const char* delivered_size;
    // Empty means that the clip is opened without pixel_type=. The expected type is then worked
    // out from reference_format.
    const char* pixel_type;
    const char* reference_format;  // ffmpeg's pix_fmt of the same frames
};

// Whatever FFmpeg reads, VideoSource delivers frame for frame as ffmpeg
// decodes it, in any order.
TEST_F(VideoSourceTest, DeliversEveryFrameOfAFileAsFfmpegDecodesIt) {
    // The odd sizes follow the chroma layout. RGB, 4:4:4 and grey can be odd both ways and use
    // 63x47. 4:2:2 halves chroma only across, so its row is 64x47. The 4:2:0 rows stay even both
    // ways, because an odd side is refused there.
    const ContainerCase cases[] = {
        {"ffv1 in Matroska", "clip.mkv", "64x48", 6, "-pix_fmt yuv420p -c:v ffv1", "64x48", "YV12",
         "yuv420p"},
        {"H.264 with B-frames in MP4", "clip.mp4", "96x64", 12, "-pix_fmt yuv420p -c:v libx264 -g 5 -bf 2",
         "96x64", "YV12", "yuv420p"},
        {"YUV4MPEG2", "clip.y4m", "66x50", 4, "-pix_fmt yuv420p -f yuv4mpegpipe", "66x50", "I420", "yuv420p"},
        {"Motion JPEG in AVI", "clip.avi", "64x48", 3, "-pix_fmt yuvj420p -c:v mjpeg", "64x48", "YV12",
         "yuvj420p"},
        {"PNG image", "clip.png", "64x48", 1, "-frames:v 1", "64x48", "RGB32", "bgra"},
        {"RGB ffv1 of odd size", "odd.mkv", "64x48", 3, "-vf scale=63:47 -pix_fmt bgra -c:v ffv1", "63x47",
         "RGB32", "bgra"},
        // Without pixel_type=, the file's own layout and depth.
        {"8-bit 4:2:0 as before", "own420.mkv", "64x48", 3, "-pix_fmt yuv420p -c:v ffv1", "64x48", "",
         "yuv420p"},
        {"10-bit 4:2:0 H.264", "high10.mkv", "64x48", 6,
         "-pix_fmt yuv420p10le -c:v libx264 -profile:v high10", "64x48", "", "yuv420p10le"},
        {"10-bit 4:2:2 H.264", "high422.mkv", "64x48", 6,
         "-pix_fmt yuv422p10le -c:v libx264 -profile:v high422", "64x48", "", "yuv422p10le"},
        {"8-bit 4:2:2 of odd height", "422.mkv", "64x48", 3, "-vf scale=64:47 -pix_fmt yuv422p -c:v ffv1",
         "64x47", "", "yuv422p"},
        {"12-bit 4:4:4 of odd size", "444p12.mkv", "64x48", 3,
         "-vf scale=63:47 -pix_fmt yuv444p12le -c:v ffv1", "63x47", "", "yuv444p12le"},
        {"16-bit 4:2:0", "420p16.mkv", "64x48", 2, "-pix_fmt yuv420p16le -c:v ffv1", "64x48", "",
         "yuv420p16le"},
        {"16-bit grey", "gray16.mkv", "64x48", 2, "-pix_fmt gray16le -c:v ffv1", "64x48", "", "gray16le"},
        {"8-bit grey of odd size", "gray.mkv", "64x48", 2, "-vf scale=63:47 -pix_fmt gray -c:v ffv1", "63x47",
         "", "gray"},
        {"10-bit planar RGB", "gbrp10.mkv", "64x48", 2, "-pix_fmt gbrp10le -c:v ffv1", "64x48", "",
         "gbrp10le"},
        {"PNG's packed RGB as planar RGB", "own.png", "64x48", 1, "-frames:v 1 -pix_fmt rgb24", "64x48", "",
         "gbrp"},
        // pixel_type= converts to any type.
        {"10-bit 4:2:2 as 16 bits", "to16.mkv", "64x48", 2, "-pix_fmt yuv422p10le -c:v ffv1", "64x48",
         "YUV422P16", "yuv422p16le"},
    };
    for (const ContainerCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = MakeVideo(c.name, c.size, c.frames, c.options);
        const std::string expected = Decode(path, c.reference_format);
        // Leaving the argument out is not the same as passing an empty string, so the two kinds of
        // row call Open differently and no empty pixel_type reaches the host.
        const bool own = std::string(c.pixel_type).empty();
        PClip clip = own ? Open(path) : Open(path, {{"pixel_type", AVSValue(c.pixel_type)}});
        const VideoInfo& vi = clip->GetVideoInfo();
        // Stops the test on a mismatch, because the requests below run up to c.frames - 1 and
        // would otherwise compare the wrong frames.
        ASSERT_EQ(vi.num_frames, c.frames);
        EXPECT_EQ(std::to_string(vi.width) + "x" + std::to_string(vi.height), c.delivered_size);
        EXPECT_EQ(vi.pixel_type,
                  own ? PixelTypeOfFfmpegFormat(c.reference_format) : PixelTypeFromName(c.pixel_type));
        // RGB32 keeps its channels together in one plane, while the other types here have a plane
        // each. FrameSamples has to be told which it is reading.
        const bool planar = vi.IsPlanar();
        // Taken from the reference itself, so no formula per pixel format is needed. Six 64x48
        // yuv420p frames are 27648 bytes, which gives 4608 a frame; three 63x47 bgra frames are
        // 35532 bytes, which gives 11844.
        const std::size_t frame_bytes = expected.size() / static_cast<std::size_t>(c.frames);
        // Integer division drops a remainder, and multiplying back shows it: 27649 bytes over 6
        // frames would give 4608 again, but 4608 * 6 is 27648.
        ASSERT_EQ(expected.size(), frame_bytes * c.frames);
        // Backwards first, then forwards. For 3 frames the order is 2, 1, 0, 0, 1, 2: the first
        // request is the last frame, each step back asks for an earlier one, and frame 0 is asked
        // for twice running.
        std::vector<int> order;
        for (int n = c.frames - 1; n >= 0; --n) order.push_back(n);
        for (int n = 0; n < c.frames; ++n) order.push_back(n);
        for (const int n : order) {
            // Difference gives an empty string for equal samples. Comparing with "" makes its
            // description of the mismatch part of the failure report.
            EXPECT_EQ(Difference(FrameSamples(clip->GetFrame(n, Env()), planar),
                                 expected.substr(frame_bytes * n, frame_bytes)),
                      "")
                << "frame " << n;
        }
    }
}

// Seeking in a stream of predicted frames lands on the frame asked for.
TEST_F(VideoSourceTest, RandomAccessEqualsSequentialAccess) {
    constexpr int kFrames = 40;
    // With -g 9 keyframes lie at most 9 frames apart, and -bf 3 allows up to three B-frames in a
    // row. A frame between keyframes can then be decoded only with the help of others, so a seek
    // that lands wrongly shows in the samples.
    const std::string path =
        MakeVideo("gop.mkv", "64x48", kFrames, "-pix_fmt yuv420p -c:v libx264 -g 9 -bf 3");
    const std::string expected = Decode(path, "yuv420p");
    // 3072 luma samples and two chroma planes of 768, 4608 bytes in all, at one byte a sample.
    constexpr std::size_t kFrameBytes = 64 * 48 * 3 / 2;

    PClip sequential = Open(path);
    ASSERT_EQ(sequential->GetVideoInfo().num_frames, kFrames);
    EXPECT_EQ(sequential->GetVideoInfo().fps_numerator, 25u);
    EXPECT_EQ(sequential->GetVideoInfo().fps_denominator, 1u);
    // The frames are collected in one pass before the comparison. Once they have been shown equal
    // to ffmpeg's, they serve as the reference for the second clip below.
    std::vector<std::string> in_order;
    for (int n = 0; n < kFrames; ++n) in_order.push_back(FrameSamples(sequential->GetFrame(n, Env()), true));
    for (int n = 0; n < kFrames; ++n)
        ASSERT_EQ(Difference(in_order[n], expected.substr(kFrameBytes * n, kFrameBytes)), "") << n;

    // A clip of its own, so that its first request, frame 37, meets a source that has not been
    // read through by the sequential pass.
    PClip random = Open(path);
    // Mixes long jumps both ways (37 to 3, 0 to 9), single steps back (22 to 21, 9 to 8) and a
    // repeat of the last frame, 39. The frames 9, 18 and 36 are multiples of the -g 9 interval,
    // and 8, 10 and 17 are their neighbours.
    for (const int n : {37, 3, 22, 21, 39, 0, 9, 8, 10, 30, 1, 17, 36, 18, 5, 39, 2}) {
        EXPECT_EQ(Difference(FrameSamples(random->GetFrame(n, Env()), true), in_order[n]), "")
            << "frame " << n;
    }
    // Requests outside the clip are clamped and are not errors: -3 gives frame 0, and 45 in the
    // next check gives frame 39, the last.
    EXPECT_EQ(Difference(FrameSamples(random->GetFrame(-3, Env()), true), in_order[0]), "");
    EXPECT_EQ(Difference(FrameSamples(random->GetFrame(kFrames + 5, Env()), true), in_order[kFrames - 1]),
              "");
}

// Frames come out the same bytes whatever the decoder's thread count, and
// whether the decoder that reads in order or the one that seeks gives them.
// The linear decoder serves reading in order and short jumps ahead; a jump
// back, or one past a keyframe far ahead, opens the seeking one.
TEST_F(VideoSourceTest, FramesAreTheSameAtAnyThreadCountFromEitherDecoder) {
    constexpr int kFrames = 120;
    // Keyframes are at most 30 frames apart, so 120 frames hold at least four of them. That leaves
    // room for a jump that passes keyframes, such as 1 to 100 below.
    const std::string path =
        MakeVideo("long.mp4", "64x48", kFrames, "-pix_fmt yuv420p -c:v libx264 -g 30 -keyint_min 30 -bf 3");
    const std::string expected = Decode(path, "yuv420p");
    constexpr std::size_t kFrameBytes = 64 * 48 * 3 / 2;
    // Checked before any cutting, because substr throws when its start lies past the end. The
    // reference must be 4608 * 120 = 552960 bytes long.
    ASSERT_EQ(expected.size(), kFrameBytes * kFrames);
    struct Order {
        const char* label;
        std::vector<int> frames;
        // What Seeking() must say once all the frames of the order have been served. A false is as
        // much a requirement as a true: an order that moves forward in short steps must not open
        // the second decoder.
        bool seeks;
    };
    std::vector<int> in_order(kFrames);
    for (int n = 0; n < kFrames; ++n) in_order[n] = n;
    std::vector<int> reversed(in_order.rbegin(), in_order.rend());
    // The widest step in the short jumps is 29 frames, from 41 to 70 and from 90 to 119, and still
    // counts as reading on. The third row goes 99 frames ahead, from 1 to 100, and then back from
    // 101 to 2.
    const Order orders[] = {
        {"in order", in_order, false},
        {"short jumps ahead", {0, 5, 20, 40, 41, 70, 90, 119}, false},
        {"a jump past a keyframe far ahead", {0, 1, 100, 101, 2}, true},
        {"reversed", reversed, true},
    };
    for (const int threads : {1, 2, 5}) {
        for (const Order& order : orders) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + order.label);
            VideoSourceOptions options;
            options.decoder_threads = threads;
            // A new source for each order, since Seeking() tells of the whole life of the object:
            // reusing one after the reversed order would spoil the result for the next order that
            // must not seek.
            VideoSource source(path, options, Env());
            for (const int n : order.frames) {
                ASSERT_EQ(Difference(FrameSamples(source.GetFrame(n, Env()), true),
                                     expected.substr(kFrameBytes * n, kFrameBytes)),
                          "")
                    << "frame " << n;
            }
            // Asked only after the frames, because a source has nothing to seek for until a
            // request calls for it.
            EXPECT_EQ(source.Seeking(), order.seeks);
        }
    }
    // Frame 0, decoded as the file opened and before the conversion was
    // set, comes out converted like the rest.
    const std::string deep = Decode(path, "yuv420p16le");
    VideoSourceOptions options;
    options.pixel_type = VideoInfo::CS_YUV420P16;
    VideoSource converted(path, options, Env());
    // The first 0 gets the frame kept from opening. The second comes after frame 2 and is a step
    // back, so the same frame is checked on another path.
    for (const int n : {0, 1, 2, 0}) {
        // Samples of 16 bits take two bytes, so sizes and offsets double: a frame is 9216 bytes
        // and frame 2 starts at byte 18432.
        ASSERT_EQ(Difference(FrameSamples(converted.GetFrame(n, Env()), true),
                             deep.substr(2 * kFrameBytes * n, 2 * kFrameBytes)),
                  "")
            << "frame " << n;
    }
}

// The seeking decoder opens the file again: when that fails, each request
// that needs it names the file, as the first open would.
TEST_F(VideoSourceTest, AFileGoneBeforeASeekIsNamed) {
    const std::string path = MakeVideo("gone.mp4", "64x48", 12, "-pix_fmt yuv420p -c:v libx264 -bf 2");
    const std::string expected = Decode(path, "yuv420p");
    constexpr std::size_t kFrameBytes = 64 * 48 * 3 / 2;
    VideoSource source(path, {}, Env());
    // Served before the file is removed, to show that the source works and that the errors below
    // come from the missing file alone.
    for (const int n : {0, 1})
        ASSERT_EQ(Difference(FrameSamples(source.GetFrame(n, Env()), true),
                             expected.substr(kFrameBytes * n, kFrameBytes)),
                  "");
    // On POSIX systems a removed file can still be read through a descriptor that is already open.
    // Only opening it again by its path fails, and that is the step this test is after.
    std::filesystem::remove(path);
    // Past the frames read ahead of the requests.
    for (const int n : {0, 11}) {
        // Frame 0 lies behind the last request and frame 11 is the end of the clip. The second
        // round also shows that one failed seek does not change the answer to the next.
        SCOPED_TRACE("frame " + std::to_string(n));
        try {
            source.GetFrame(n, Env());
            // Without this line, a request that succeeded would leave the try block quietly and
            // the test would pass.
            ADD_FAILURE() << "a request to a file that is gone raised nothing";
        } catch (const AvisynthError& error) {
            // Only the start of the message is fixed, since the reason after the colon comes from
            // the failed open. Calling rfind with position 0 can match nowhere but at the start,
            // so a result of 0 means "begins with".
            EXPECT_EQ(std::string(error.what()).rfind("VideoSource: cannot seek in " + Quote(path) + ": ", 0),
                      0u)
                << error.what();
        }
    }
}

// RGB32 is B, G, R, A in memory; a mistaken channel order shows on a flat colour.
TEST_F(VideoSourceTest, ConvertsYuvToRgb32InBlueGreenRedOrder) {
    const std::string path = dir.Path("flat.mkv");
    // The colour is 0x30 red, 0x60 green and 0xC0 blue. Three different values are needed: with
    // two alike, swapping those channels would not show.
    Ffmpeg("-f lavfi -i color=c=0x3060C0:size=32x16:rate=25 -frames:v 2 -pix_fmt yuv420p -c:v ffv1 " + path);
    PClip clip = Open(path, {{"pixel_type", AVSValue("RGB32")}});
    ASSERT_TRUE(clip->GetVideoInfo().IsRGB32());
    const std::string pixels = FrameSamples(clip->GetFrame(1, Env()), false);
    // The loop below reads four bytes at a time, so the length must be a multiple of four for
    // pixels[i + 3] to exist. It is 2048 bytes for 512 pixels.
    ASSERT_EQ(pixels.size(), 32u * 16 * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // Plain char may be signed, in which case the byte 0xC0 would turn into -64 and not 192.
        // The cast comes before the widening to int for that reason.
        const int blue = static_cast<unsigned char>(pixels[i]);
        const int green = static_cast<unsigned char>(pixels[i + 1]);
        const int red = static_cast<unsigned char>(pixels[i + 2]);
        const int alpha = static_cast<unsigned char>(pixels[i + 3]);
        // Going to 8-bit YUV and back rounds, so a few steps of error are allowed. The closest two
        // channels, 0x30 and 0x60, are 48 apart, so a tolerance of 4 cannot hide a swap.
        ASSERT_NEAR(blue, 0xC0, 4) << "pixel " << i / 4;
        ASSERT_NEAR(green, 0x60, 4) << "pixel " << i / 4;
        ASSERT_NEAR(red, 0x30, 4) << "pixel " << i / 4;
        // Alpha is compared exactly: the source has none, so there is no rounding, and each pixel
        // must come out opaque.
        ASSERT_EQ(alpha, 255) << "pixel " << i / 4;
    }
}

// Opening writes the index, and opening again must use it without touching it. IndexWasBuilt()
// gives the source's own account, and the modification time confirms it from outside.
TEST_F(VideoSourceTest, SecondOpenReadsTheCachedIndex) {
    const std::string path = MakeVideo("cached.mkv", "64x48", 5, "-pix_fmt yuv420p -c:v ffv1");
    const std::string beside = Absolute(path) + ".ffindex";
    VideoSource first(path, {}, Env());
    EXPECT_TRUE(first.IndexWasBuilt());
    EXPECT_EQ(first.IndexPath(), beside);
    // Has to hold before the time is taken: for a missing file MtimeNs gives -1 both times, and
    // the check that the index was not rewritten would prove nothing.
    ASSERT_TRUE(FileExists(beside));
    const std::int64_t written = MtimeNs(beside);

    VideoSource second(path, {}, Env());
    EXPECT_FALSE(second.IndexWasBuilt());
    EXPECT_EQ(second.IndexPath(), beside);
    EXPECT_EQ(MtimeNs(beside), written);
    EXPECT_EQ(second.GetVideoInfo().num_frames, 5);
    // Frame 4 is the last of the five. The first source works from the index it built and the
    // second from the one it read, and both must find the same samples.
    EXPECT_EQ(Difference(FrameSamples(second.GetFrame(4, Env()), true),
                         FrameSamples(first.GetFrame(4, Env()), true)),
              "");
}

// An index that cannot serve is built again and replaces the bad one.
TEST_F(VideoSourceTest, RebuildsAnIndexThatDoesNotBelongOrDoesNotRead) {
    const std::string path = MakeVideo("target.mkv", "64x48", 6, "-pix_fmt yuv420p -c:v ffv1");
    // Differs from the target in size and length, 32x32 and 3 frames against 64x48 and 6. If its
    // index were taken for the target's, the checks on length and width would show it.
    const std::string other = MakeVideo("other.mkv", "32x32", 3, "-pix_fmt yuv420p -c:v ffv1");
    const std::string beside = Absolute(path) + ".ffindex";
    const std::string other_index = Absolute(other) + ".ffindex";
    // Both sources go away at the end of their statements. They are made only for the index files
    // they leave behind.
    VideoSource(other, {}, Env());
    VideoSource(path, {}, Env());
    const std::string good = ReadFile(beside);
    // An empty index would make the "cut short" row the same as the "empty" one, and the last row
    // would put back nothing of use.
    ASSERT_FALSE(good.empty());

    struct Case {
        const char* label;
        std::function<void()> spoil;
    };
    // Each row writes the whole index file anew, so none depends on what the row before it left
    // behind.
    const Case cases[] = {
        {"not an index", [&] { WriteFile(beside, "this is not an index"); }},
        {"cut short", [&] { WriteFile(beside, good.substr(0, good.size() / 2)); }},
        {"empty", [&] { WriteFile(beside, ""); }},
        {"another file's index", [&] { WriteFile(beside, ReadFile(other_index)); }},
        {"older than the file",
         [&] {
             // The content is the good index, so its time alone disqualifies it. The time is set
             // from the clip's own, 5 seconds earlier, which does not depend on how fast the test
             // runs.
             WriteFile(beside, good);
             const auto earlier = std::filesystem::last_write_time(path) - std::chrono::seconds(5);
             std::filesystem::last_write_time(beside, earlier);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.spoil();
        VideoSource rebuilt(path, {}, Env());
        EXPECT_TRUE(rebuilt.IndexWasBuilt());
        EXPECT_EQ(rebuilt.GetVideoInfo().num_frames, 6);
        EXPECT_EQ(rebuilt.GetVideoInfo().width, 64);
        // The first open shows that the bad index was refused. This one shows that the new index
        // reached the disk, since it can be read without building.
        VideoSource again(path, {}, Env());
        EXPECT_FALSE(again.IndexWasBuilt());
    }
}

TEST_F(VideoSourceTest, IndexGoesToTheNextPlaceWhenOneCannotBeWritten) {
    const std::string path = MakeVideo("fallback.mkv", "64x48", 3, "-pix_fmt yuv420p -c:v ffv1");
    // A directory that cannot be made, whoever runs the test: its parent is a file.
    WriteFile(dir.Path("blocker"), "a file, not a directory");
    VideoSourceOptions options;
    // The order is the order of preference. The first place lies under a plain file, so not even
    // root can make its directory. The second lies in directories that the test does not make, so
    // the source has to create them.
    options.index_paths = {dir.Path("blocker/fallback.mkv.ffindex"),
                           dir.Path("cache/huemimic/fallback.ffindex")};
    VideoSource first(path, options, Env());
    EXPECT_TRUE(first.IndexWasBuilt());
    EXPECT_EQ(first.IndexPath(), options.index_paths[1]);
    EXPECT_TRUE(FileExists(options.index_paths[1]));
    // Reading must pass over the first place just as writing did. Otherwise each open would build
    // the index again although a good one lies in the second place.
    VideoSource second(path, options, Env());
    EXPECT_FALSE(second.IndexWasBuilt());
    EXPECT_EQ(second.IndexPath(), options.index_paths[1]);
    // Nothing is left behind where the write failed or beside the target.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path("cache/huemimic")))
        names.push_back(entry.path().filename().string());
    // Comparing the whole listing, and not just looking for the index, is what would show a
    // temporary file left beside it.
    EXPECT_EQ(names, std::vector<std::string>{"fallback.ffindex"});
}

TEST_F(VideoSourceTest, WithoutCacheNothingIsReadOrWritten) {
    const std::string path = MakeVideo("uncached.mkv", "64x48", 3, "-pix_fmt yuv420p -c:v ffv1");
    // Two rounds are needed: an index that the first open wrote in spite of cache=false would show
    // in the second as IndexWasBuilt() being false.
    for (int open = 0; open < 2; ++open) {
        PClip clip = Open(path, {{"cache", AVSValue(false)}});
        // The cast holds only as long as the script function returns the VideoSource object
        // itself. If it came to wrap the source in another filter, this line would have to change
        // with it.
        EXPECT_TRUE(static_cast<VideoSource*>(clip.get())->IndexWasBuilt());
        EXPECT_EQ(static_cast<VideoSource*>(clip.get())->IndexPath(), "");
    }
    EXPECT_FALSE(FileExists(path + ".ffindex"));
}

// What FFmpeg decodes of interlacing, colour range, chroma siting and pixel
// aspect reaches the Y4M output; siting only when FFMS2 kept the chroma as it was.
TEST_F(VideoSourceTest, OutputSaysWhatTheFileSaid) {
    struct Case {
        const char* label;
        const char* name;
        const char* options;
        const char* script;  // after VideoSource("name"
        const char* header;
    };
    // The script ends the call that the test begins, so ")" gives VideoSource("444.mkv"). The rows
    // with SaturationGamma show that the properties pass through a filter. The 4:4:4 row converted
    // to YV12 was made with left siting, yet expects C420jpeg and not C420mpeg2, because its
    // chroma was resampled.
    const Case cases[] = {
        {"top field first, full range, MPEG-2 siting, aspect", "tt.mkv",
         "-pix_fmt yuv420p -field_order tt -color_range pc -chroma_sample_location left -vf setsar=4/3 -c:v "
         "ffv1",
         ").SaturationGamma(1.3)", "YUV4MPEG2 W64 H48 F25:1 It A4:3 C420mpeg2 XCOLORRANGE=FULL\n"},
        {"bottom field first, limited range, PAL DV siting", "bb.mkv",
         "-pix_fmt yuv420p -field_order bb -color_range tv -chroma_sample_location topleft -c:v ffv1",
         ").SaturationGamma(1.3)", "YUV4MPEG2 W64 H48 F25:1 Ib A1:1 C420paldv XCOLORRANGE=LIMITED\n"},
        {"JPEG", "jpeg.avi", "-pix_fmt yuvj420p -c:v mjpeg", ").SaturationGamma(1.3)",
         "YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C420jpeg XCOLORRANGE=FULL\n"},
        {"4:4:4 as YV12, whose chroma FFMS2 resamples", "444.mkv",
         "-pix_fmt yuv444p -color_range tv -chroma_sample_location left -c:v ffv1",
         ", pixel_type=\"YV12\").SaturationGamma(1.3)",
         "YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\n"},
        {"4:4:4 as it is", "444.mkv", "-pix_fmt yuv444p -color_range tv -c:v ffv1", ")",
         "YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C444 XCOLORRANGE=LIMITED\n"},
        {"10-bit 4:2:2 as it is, interlaced", "422p10.mkv",
         "-pix_fmt yuv422p10le -field_order tt -color_range tv -c:v ffv1", ")",
         "YUV4MPEG2 W64 H48 F25:1 It A1:1 C422p10 XCOLORRANGE=LIMITED\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MakeVideo(c.name, "64x48", 3, c.options);
        // Runs in the test directory, so the script can use bare file names. The last "-" sends
        // the Y4M stream to standard output, where the test reads it.
        const CommandOutcome outcome =
            RunHuemimic(dir.Root(), std::string("--eval 'VideoSource(\"") + c.name + "\"" + c.script + "' -");
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        // Takes the first line with its newline. Without any newline, find gives npos, adding 1
        // wraps to 0, and the empty string fails the comparison.
        EXPECT_EQ(outcome.out.substr(0, outcome.out.find('\n') + 1), c.header);
    }
}

// The ffmpeg filter that a refusal advises, as it stands between "ffmpeg -vf " and ")".
std::string AdvisedFilter(const std::string& message) {
    const std::string marker = "ffmpeg -vf ";
    const std::size_t start = message.find(marker);
    // With no advice in the message the result is empty.
    if (start == std::string::npos) return "";
    // The search starts at the marker, so a parenthesis in the quoted path, which stands earlier
    // in the message, cannot end the filter too soon. "(ffmpeg -vf crop=62:46:0:0)" gives
    // "crop=62:46:0:0".
    const std::size_t end = message.find(')', start);
    return message.substr(start + marker.size(), end - start - marker.size());
}

// Every size that YV12 refuses comes with advice that, followed, gives a
// clip that opens: a crop where one leaves a picture, a scale where not.
TEST_F(VideoSourceTest, OddSizeAdviceWorksWhenFollowed) {
    struct Case {
        const char* size;
        const char* advice;
        const char* fixed_size;
    };
    // Cropping takes one off each odd side, so 63x47 becomes 62x46. A side of 1 would be left with
    // nothing, and then both sides are rounded up by scaling: 5x1 becomes 6x2, not 4x2. An even
    // side stays as it is, like the 6 of 1x6.
    const Case cases[] = {
        {"63x47", "crop it to 62x46 (ffmpeg -vf crop=62:46:0:0)", "62x46"},
        {"64x47", "crop it to 64x46 (ffmpeg -vf crop=64:46:0:0)", "64x46"},
        {"1x1", "scale it to 2x2 (ffmpeg -vf scale=2:2:flags=neighbor)", "2x2"},
        {"1x6", "scale it to 2x6 (ffmpeg -vf scale=2:6:flags=neighbor)", "2x6"},
        {"5x1", "scale it to 6x2 (ffmpeg -vf scale=6:2:flags=neighbor)", "6x2"},
        {"3x3", "crop it to 2x2 (ffmpeg -vf crop=2:2:0:0)", "2x2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string scale = c.size;
        // The scale filter wants its sides parted by a colon, so 63x47 is passed as 63:47.
        scale[scale.find('x')] = ':';
        const std::string odd =
            MakeVideo("odd.mkv", "64x48", 2, "-vf scale=" + scale + " -pix_fmt yuv420p -c:v ffv1");
        const std::string message = "VideoSource: " + Quote(odd) + " is " + c.size +
                                    "; YV12 needs an even width and height: " + c.advice +
                                    " or use pixel_type=\"RGB32\"";
        // The rows share the file name odd.mkv, so cache=false keeps an index from being carried
        // from one row to the next.
        EXPECT_HOST_ERROR(Open(odd, {{"cache", AVSValue(false)}}), message);
        const std::string fixed = dir.Path("fixed.mkv");
        // Runs the filter from the text just compared with the real message, so what is tried is
        // what a user would copy. The advice is thus checked for its wording and for its effect.
        Ffmpeg("-i " + odd + " -vf " + AdvisedFilter(message) + " -c:v ffv1 " + fixed);
        PClip clip = Open(fixed, {{"cache", AVSValue(false)}});
        EXPECT_EQ(
            std::to_string(clip->GetVideoInfo().width) + "x" + std::to_string(clip->GetVideoInfo().height),
            c.fixed_size);
    }
}

// A layout no pixel type holds is refused with a pixel_type= that, given, opens it.
TEST_F(VideoSourceTest, AdvisedPixelTypeOpensALayoutNoTypeHolds) {
    // The advised type keeps at least the chroma and depth of the file. 4:1:1 has chroma of a
    // quarter width and goes to 4:2:2. 4:4:0 halves it downwards and goes to 4:4:4. 9 bits go to
    // 10. The alpha row keeps its layout and loses only the alpha plane.
    const std::pair<const char*, const char*> cases[] = {
        {"-pix_fmt yuv411p", "YV16"},
        {"-pix_fmt yuva422p10le", "YUV422P10"},
        {"-pix_fmt yuv444p9le", "YUV444P10"},
        {"-pix_fmt yuv440p", "YV24"},
    };
    for (const auto& [format, advised] : cases) {
        SCOPED_TRACE(format);
        const std::string path = MakeVideo("layout.mkv", "64x48", 2, std::string(format) + " -c:v ffv1");
        try {
            Open(path, {{"cache", AVSValue(false)}});
            ADD_FAILURE() << "opened without pixel_type=";
        } catch (const AvisynthError& error) {
            // Looks only for the advice, wherever it stands in the message. The full wording for
            // three of these layouts is checked in RefusesWhatItCannotDeliver; yuv440p is tried
            // only here.
            EXPECT_NE(std::string(error.what()).find("give pixel_type=\"" + std::string(advised) + "\""),
                      std::string::npos)
                << error.what();
        }
        PClip clip = Open(path, {{"cache", AVSValue(false)}, {"pixel_type", AVSValue(advised)}});
        EXPECT_EQ(PixelTypeName(clip->GetVideoInfo().pixel_type), advised);
        EXPECT_EQ(clip->GetVideoInfo().num_frames, 2);
    }
}

// The values of the two environment variables come in as arguments, so the cases need not change
// the environment of the test process. A null pointer stands for a variable that is not set, which
// is kept apart from one that is set but empty.
TEST(IndexCachePathsTest, PrefersBesideThenTheUserCacheKeyedByPathSizeAndTime) {
    struct Case {
        const char* label;
        const char* xdg;
        const char* home;
        std::string directory;  // empty: no second place
    };
    const Case cases[] = {
        {"XDG cache home", "/var/xdg", "/home/u", "/var/xdg/huemimic/"},
        {"relative XDG cache home is ignored", "relative/cache", "/home/u", "/home/u/.cache/huemimic/"},
        {"empty XDG cache home", "", "/home/u", "/home/u/.cache/huemimic/"},
        {"no XDG cache home", nullptr, "/home/u", "/home/u/.cache/huemimic/"},
        {"neither variable", nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<std::string> paths = IndexCachePaths("/videos/a.mkv", 1000, 42, c.xdg, c.home);
        ASSERT_EQ(paths.size(), c.directory.empty() ? 1u : 2u);
        EXPECT_EQ(paths[0], "/videos/a.mkv.ffindex");
        if (c.directory.empty()) continue;
        // Checks the two ends of the name and leaves the middle open: "a.mkv-" keeps the file
        // recognisable, the key follows, and the last 8 characters are ".ffindex".
        EXPECT_EQ(paths[1].rfind(c.directory + "a.mkv-", 0), 0u) << paths[1];
        EXPECT_EQ(paths[1].substr(paths[1].size() - 8), ".ffindex");
    }
    // The key must come out the same for the same input, or an index written by one run would not
    // be found by the next. Changing just the size, the time or the directory must change it, so
    // that an index for other content is not picked up.
    const std::string key = IndexCachePaths("/videos/a.mkv", 1000, 42, "/c", nullptr)[1];
    EXPECT_EQ(IndexCachePaths("/videos/a.mkv", 1000, 42, "/c", nullptr)[1], key);
    EXPECT_NE(IndexCachePaths("/videos/a.mkv", 1001, 42, "/c", nullptr)[1], key);
    EXPECT_NE(IndexCachePaths("/videos/a.mkv", 1000, 43, "/c", nullptr)[1], key);
    EXPECT_NE(IndexCachePaths("/other/a.mkv", 1000, 42, "/c", nullptr)[1], key);
}

TEST_F(VideoSourceTest, RefusesWhatItCannotDeliver) {
    const std::string odd = MakeVideo("odd.mkv", "64x48", 2, "-vf scale=63:47 -pix_fmt yuv420p -c:v ffv1");
    const std::string video = MakeVideo("one.mkv", "64x48", 2, "-pix_fmt yuv420p -c:v ffv1");
    const std::string odd422 =
        MakeVideo("odd422.mkv", "64x48", 2, "-vf scale=63:48 -pix_fmt yuv422p -c:v ffv1");
    const std::string yuv411 = MakeVideo("411.mkv", "64x48", 2, "-pix_fmt yuv411p -c:v ffv1");
    const std::string alpha = MakeVideo("alpha.mkv", "64x48", 2, "-pix_fmt yuva422p10le -c:v ffv1");
    const std::string nine = MakeVideo("nine.mkv", "64x48", 2, "-pix_fmt yuv444p9le -c:v ffv1");
    const std::string sound = dir.Path("tone.wav");
    Ffmpeg("-f lavfi -i sine=frequency=440:duration=0.2 " + sound);
    const std::string missing = dir.Path("missing.mkv");
    // The name ends in .mkv although the content is text, so the refusal has to come from what the
    // file holds.
    const std::string text = dir.Path("notes.mkv");
    WriteFile(text, "these are not the frames you are looking for\n");
    const std::string empty = dir.Path("empty.mkv");
    WriteFile(empty, "");
    // Cut inside the headers: the container is known, its streams are not.
    const std::string cut = dir.Path("cut.mkv");
    WriteFile(cut, ReadFile(video).substr(0, 300));
    // Cut before the index of its samples, which MP4 writes last.
    const std::string cut_mp4 = MakeVideo("whole.mp4", "64x48", 10, "-pix_fmt yuv420p -c:v libx264");
    // The file is read in full before WriteFile is called, as arguments are evaluated first, so it
    // can be cut under its own name.
    WriteFile(cut_mp4, ReadFile(cut_mp4).substr(0, 2000));
    struct Case {
        const char* label;
        std::string path;
        std::vector<NamedArgument> named;
        std::string message;
    };
    const Case cases[] = {
        {"missing file",
         missing,
         {},
         "VideoSource: cannot open " + Quote(missing) + ": No such file or directory"},
        {"directory", dir.Root(), {}, "VideoSource: cannot open " + Quote(dir.Root()) + ": Is a directory"},
        {"odd size as YV12",
         odd,
         {},
         "VideoSource: " + Quote(odd) +
             " is 63x47; YV12 needs an even width and height: crop it to 62x46 (ffmpeg -vf crop=62:46:0:0) "
             "or use "
             "pixel_type=\"RGB32\""},
        {"odd size as I420",
         odd,
         {{"pixel_type", AVSValue("i420")}},
         "VideoSource: " + Quote(odd) +
             " is 63x47; I420 needs an even width and height: crop it to 62x46 (ffmpeg -vf crop=62:46:0:0) "
             "or use "
             "pixel_type=\"RGB32\""},
        {"odd width of 4:2:2",
         odd422,
         {},
         "VideoSource: " + Quote(odd422) +
             " is 63x48; YV16 needs an even width: crop it to 62x48 (ffmpeg -vf crop=62:48:0:0) or use "
             "pixel_type=\"RGB32\""},
        {"4:1:1",
         yuv411,
         {},
         "VideoSource: " + Quote(yuv411) +
             " is yuv411p, with 4:1:1 chroma, which no pixel type holds: give pixel_type=\"YV16\" to convert "
             "it"},
        {"alpha",
         alpha,
         {},
         "VideoSource: " + Quote(alpha) +
             " is yuva422p10le, with alpha, which no pixel type holds: give pixel_type=\"YUV422P10\" to "
             "convert it"},
        {"nine bits",
         nine,
         {},
         "VideoSource: " + Quote(nine) +
             " is yuv444p9le, with 9-bit samples, which no pixel type holds: give pixel_type=\"YUV444P10\" "
             "to convert it"},
        {"unknown layout",
         video,
         {{"pixel_type", AVSValue("YUY2")}},
         "VideoSource: pixel_type 'YUY2' is not one of YV12, I420, YV16, YV24, YUV420P10 ... YUV444P16, "
         "RGBP8 ... RGBP16, Y8 ... Y16, RGB32"},
        {"nine-bit pixel_type",
         video,
         {{"pixel_type", AVSValue("YUV420P9")}},
         "VideoSource: pixel_type 'YUV420P9' is not one of YV12, I420, YV16, YV24, YUV420P10 ... YUV444P16, "
         "RGBP8 ... RGBP16, Y8 ... Y16, RGB32 (9-bit types are not taken; the depths are 8, 10, 12, 14 and "
         "16 "
         "bits)"},
        {"negative track", video, {{"track", AVSValue(-1)}}, "VideoSource: track must be 0 or above, not -1"},
        {"track past the last",
         video,
         {{"track", AVSValue(4)}},
         "VideoSource: track 4 of " + Quote(video) + " is not a video track"},
        {"sound only",
         sound,
         {},
         "VideoSource: " + Quote(sound) +
             " has no video track: FFmpeg finds no video stream in it, only 1 audio stream"},
        {"not video at all",
         text,
         {},
         "VideoSource: cannot open " + Quote(text) +
             ": FFmpeg finds no format it reads: invalid data found when processing input"},
        {"empty", empty, {}, "VideoSource: " + Quote(empty) + " is empty"},
        {"Matroska cut short",
         cut,
         {},
         "VideoSource: cannot open " + Quote(cut) +
             ": FFmpeg takes it for Matroska / WebM but cannot read it (input/output error): is it damaged "
             "or cut short?"},
        {"MP4 cut short",
         cut_mp4,
         {},
         "VideoSource: " + Quote(cut_mp4) +
             " has no video track: FFmpeg finds no video stream in it, only 1 data stream"},
    };
    // A file that is refused leaves no index (nor a temporary of one) behind.
    const auto listing = [this] {
        // Sorted because a directory is listed in no fixed order, and two listings are to be
        // compared as they stand.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Root()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Taken once all the input files exist and before the first open, so any later difference
    // comes from VideoSource.
    const std::vector<std::string> before = listing();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // No row passes cache=false, so a refused file had the chance to leave an index. The
        // listing is compared after each row, which ties a stray file to the row that made it.
        EXPECT_HOST_ERROR(Open(c.path, c.named), c.message);
        EXPECT_EQ(listing(), before);
    }
}

}  // namespace
