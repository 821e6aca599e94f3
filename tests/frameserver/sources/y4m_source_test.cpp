/*
 * Feeds Y4MSource and the two header parsers with Y4M bytes that ffmpeg wrote, that the helpers
 * built, or that are damaged on purpose, and checks samples, header fields and error texts. The
 * same bytes are often read twice, from a file, where frames may be asked for in any order, and
 * from a pipe, where requests only move forward and the length must be given. SyntheticFrame works
 * out the samples of frame n, so BuildStream and the checks agree without a reference file. The
 * tests that run the command check the whole path from input to output, exit status and messages
 * included. LayoutCases is shared by several tests that pick rows by position.
 */
#include "frameserver/sources/y4m_source.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "frameserver/sources/file_sources.h"
#include "frameserver/sources/y4m_header.h"
#include "tests/frameserver/sources/file_source_test.h"
#include "tests/support/pipe_feeder.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// Frame n of a synthetic clip: every byte differs between neighbouring frames.
std::string SyntheticFrame(int width, int height, int n) {
    // A 16x8 frame has 128 luma and 64 chroma samples, 192 bytes. The width is widened before
    // multiplying, so the product is not worked out in int.
    std::string frame(static_cast<std::size_t>(width) * height * 3 / 2, '\0');
    // Byte 0 is 0, 31 and 62 in frames 0, 1 and 2, so reading the wrong frame shows at once. The i
    // / 61 term keeps the bytes from repeating every 256. Some samples are newlines: byte 38 of
    // frame 0 is 38 * 7 = 266, and 266 & 0xFF is 10. A reader that looked for line ends among the
    // samples would therefore go astray.
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<char>((i * 7 + n * 31 + i / 61) & 0xFF);
    return frame;
}

// Points standard input at another descriptor for the life of the object.
class StdinRedirect {
public:
    // The old standard input is duplicated before dup2 replaces it, or there would be nothing to
    // go back to. The descriptor passed in is copied, not taken over, so its owner still closes
    // it.
    explicit StdinRedirect(int fd) : saved_(dup(STDIN_FILENO)) { dup2(fd, STDIN_FILENO); }
    ~StdinRedirect() {
        // First puts the old standard input back, then closes the spare copy, which would
        // otherwise stay open for the rest of the test process.
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }

private:
    int saved_;
};

class Y4MSourceTest : public FileSourceTest {
protected:
    void SetUp() override {
        signal(SIGPIPE, SIG_IGN);  // a reader that stops early must not kill the feeding thread
        FileSourceTest::SetUp();
    }

    PClip Open(const std::string& path, int frames = 0) {
        // Here 0 stands for "no frames argument", so this helper cannot pass frames=0 itself.
        // Other values, negative ones included, go on to the source.
        if (frames == 0) return host.Call("Y4MSource", {AVSValue(path)}).AsClip();
        return host.Call("Y4MSource", {AVSValue(path)}, {{"frames", AVSValue(frames)}}).AsClip();
    }
};

// What a stream header is expected to say.
struct HeaderFields {
    int width;
    int height;
    unsigned fps_numerator;
    unsigned fps_denominator;
    // An aspect of 0:0 is expected when the header gives none, or gives A0:0.
    unsigned aspect_numerator;
    unsigned aspect_denominator;
    char interlacing;
    // The text after C without the letter itself, as in "420jpeg". It is empty when the header has
    // no C tag.
    const char* colorspace;
    // The default lets the rows whose header says nothing about the range leave this field out,
    // and they then check that it was read as empty.
    const char* color_range = "";
};

// Uses EXPECT throughout, so one run reports all the fields that differ. The length of the header
// is not among them; the test of the parser checks it separately.
void ExpectHeaderFields(const Y4MStreamHeader& header, const HeaderFields& expected) {
    EXPECT_EQ(header.width, expected.width);
    EXPECT_EQ(header.height, expected.height);
    EXPECT_EQ(header.fps_numerator, expected.fps_numerator);
    EXPECT_EQ(header.fps_denominator, expected.fps_denominator);
    EXPECT_EQ(header.aspect_numerator, expected.aspect_numerator);
    EXPECT_EQ(header.aspect_denominator, expected.aspect_denominator);
    EXPECT_EQ(header.interlacing, expected.interlacing);
    EXPECT_EQ(header.colorspace, expected.colorspace);
    EXPECT_EQ(header.color_range, expected.color_range);
}

struct FfmpegCase {
    const char* label;
    const char* size;
    const char* rate;
    const char* options;
    HeaderFields header;
};

// Files that ffmpeg writes are read bit-exactly as ffmpeg itself decodes
// them to raw planes, in any order of frames.
TEST_F(Y4MSourceTest, ReadsWhatFfmpegWritesAsFfmpegDecodesIt) {
    // The rows tie ffmpeg's options to the tags it writes: left siting gives 420mpeg2, topleft
    // gives 420paldv, and no option gives 420jpeg. The rate 30000/1001 must come back as two exact
    // numbers and not as a rounded one.
    const FfmpegCase cases[] = {
        {"jpeg siting", "64x48", "25", "", {64, 48, 25, 1, 1, 1, 'p', "420jpeg"}},
        {"mpeg2 siting, NTSC rate",
         "66x50",
         "30000/1001",
         "-chroma_sample_location left",
         {66, 50, 30000, 1001, 1, 1, 'p', "420mpeg2"}},
        {"paldv siting",
         "32x18",
         "25",
         "-chroma_sample_location topleft",
         {32, 18, 25, 1, 1, 1, 'p', "420paldv"}},
        {"top field first", "64x48", "25", "-field_order tt", {64, 48, 25, 1, 1, 1, 't', "420jpeg"}},
        {"bottom field first", "64x48", "25", "-field_order bb", {64, 48, 25, 1, 1, 1, 'b', "420jpeg"}},
        {"pixel aspect", "64x48", "24", "-vf setsar=4/3", {64, 48, 24, 1, 4, 3, 'p', "420jpeg"}},
    };
    constexpr int kFrames = 7;
    for (const FfmpegCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string y4m = dir.Path("clip.y4m");
        const std::string raw = dir.Path("clip.yuv");
        Ffmpeg(std::string("-f lavfi -i testsrc2=size=") + c.size + ":rate=" + c.rate + " -frames:v " +
               std::to_string(kFrames) + " -pix_fmt yuv420p " + c.options + " -f yuv4mpegpipe " + y4m);
        Ffmpeg("-i " + y4m + " -f rawvideo -pix_fmt yuv420p " + raw);
        const std::string expected = ReadFile(raw);
        // For the 66x50 row a frame is 3300 * 3 / 2 = 4950 bytes, so the 7 frames of the raw file
        // must be 34650.
        const std::size_t frame_bytes = static_cast<std::size_t>(c.header.width) * c.header.height * 3 / 2;
        ASSERT_EQ(expected.size(), frame_bytes * kFrames);

        PClip clip = Open(y4m);
        const VideoInfo& vi = clip->GetVideoInfo();
        EXPECT_EQ(vi.width, c.header.width);
        EXPECT_EQ(vi.height, c.header.height);
        EXPECT_EQ(vi.num_frames, kFrames);
        EXPECT_TRUE(vi.IsYV12());
        EXPECT_EQ(vi.fps_numerator, c.header.fps_numerator);
        EXPECT_EQ(vi.fps_denominator, c.header.fps_denominator);
        // Parity is true only for top field first. Bottom field first and progressive both give
        // false, so parity alone cannot tell them apart, and the header check below does.
        EXPECT_EQ(clip->GetParity(0), c.header.interlacing == 't');
        ExpectHeaderFields(static_cast<Y4MSource*>(clip.get())->Header(), c.header);

        // Jumps between the two ends towards the middle, then reads straight through, so each
        // frame is read once after a jump and once in order.
        for (const int n : {6, 0, 5, 1, 4, 2, 3, 0, 1, 2, 3, 4, 5, 6}) {
            EXPECT_EQ(Difference(FrameSamples(clip->GetFrame(n, Env())),
                                 expected.substr(frame_bytes * n, frame_bytes)),
                      "")
                << "frame " << n;
        }
    }
}

// An odd size is refused with advice that, followed with ffmpeg, gives a
// stream that reads.
TEST_F(Y4MSourceTest, OddSizeAdviceWorksWhenFollowed) {
    struct Case {
        const char* size;
        const char* fixed_size;
    };
    // 63x48 loses one column by cropping. The sides of 1 cannot be cropped to an even size, so
    // there the advice is to scale up, and an odd side beside them grows too: 1x5 becomes 2x6.
    const Case cases[] = {{"63x48", "62x48"}, {"1x1", "2x2"}, {"1x5", "2x6"}, {"4x1", "4x2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string scale = c.size;
        scale[scale.find('x')] = ':';
        const std::string odd = dir.Path("odd.y4m");
        Ffmpeg("-f lavfi -i testsrc2=size=64x48 -frames:v 2 -vf scale=" + scale +
               " -pix_fmt yuv420p -f yuv4mpegpipe " + odd);
        // Stays empty if the open succeeds. The marker is then not found, and the assertion below
        // stops the test.
        std::string message;
        try {
            Open(odd);
        } catch (const AvisynthError& error) {
            message = error.what();
        }
        const std::string marker = "ffmpeg -vf ";
        const std::size_t start = message.find(marker);
        ASSERT_NE(start, std::string::npos) << message;
        // Takes what stands between the marker and the next closing parenthesis, such as
        // "crop=62:48:0:0". Looking for the parenthesis from start onwards passes over any in the
        // quoted path.
        const std::string filter =
            message.substr(start + marker.size(), message.find(')', start) - start - marker.size());
        const std::string fixed = dir.Path("fixed.y4m");
        // Follows the advice on the refused file itself, so the proof is that the result opens
        // with the promised size, not merely that the advice was given.
        Ffmpeg("-i " + odd + " -vf " + filter + " -f yuv4mpegpipe " + fixed);
        PClip clip = Open(fixed);
        EXPECT_EQ(
            std::to_string(clip->GetVideoInfo().width) + "x" + std::to_string(clip->GetVideoInfo().height),
            c.fixed_size);
    }
}

// The stream header holds its own newline. The FRAME line is a function of the frame number, so
// that a layout can change it from frame to frame.
struct LayoutCase {
    const char* label;
    std::string stream_header;
    std::function<std::string(int)> frame_header;
    int width;
    int height;
};

// In the first layout the stream header takes 35 bytes and each frame 6 + 192 = 198, so frame 1
// starts at byte 233. The other layouts with varying FRAME lines have no such fixed step.
std::string BuildStream(const LayoutCase& c, int frames) {
    std::string bytes = c.stream_header;
    for (int n = 0; n < frames; ++n) bytes += c.frame_header(n) + SyntheticFrame(c.width, c.height, n);
    return bytes;
}

// Other tests take rows 0, 2 and 3 by position and expect 16x8 frames from them. New rows belong
// at the end, and those three have to keep their place and size.
std::vector<LayoutCase> LayoutCases() {
    const auto plain = [](int) { return std::string("FRAME\n"); };
    // The growing FRAME lines are 8, 15, 22 bytes and so on, so offsets cannot be worked out from
    // the first frame. The long one is 4008 bytes, still under the limit of 4096. A 320x240 frame
    // is 115200 bytes, more than the 64 KiB that a Linux pipe holds by default, so it arrives in
    // several reads.
    return {
        {"plain FRAME headers", "YUV4MPEG2 W16 H8 F25:1 Ip C420jpeg\n", plain, 16, 8},
        {"no C tag, no F, I or A", "YUV4MPEG2 W16 H8\n", plain, 16, 8},
        {"FRAME parameters on some frames", "YUV4MPEG2 W16 H8 C420\n",
         [](int n) { return std::string(n % 2 ? "FRAME Ixyz\n" : "FRAME\n"); }, 16, 8},
        {"FRAME headers growing each frame", "YUV4MPEG2 W16 H8 C420mpeg2\n",
         [](int n) { return "FRAME X" + std::string(static_cast<std::size_t>(n) * 7, 'a') + "\n"; }, 16, 8},
        {"a FRAME header past the first read", "YUV4MPEG2 W16 H8 C420paldv\n",
         [](int n) { return n == 2 ? "FRAME X" + std::string(4000, 'b') + "\n" : std::string("FRAME\n"); },
         16, 8},
        {"frames larger than a pipe's buffer", "YUV4MPEG2 W320 H240 F30000:1001\n", plain, 320, 240},
    };
}

// FRAME headers of any length are found, and every frame reads the same
// from a file in any order and from a stream in order.
TEST_F(Y4MSourceTest, FindsFramesByTheirHeadersInFilesAndStreams) {
    constexpr int kFrames = 6;
    for (const LayoutCase& c : LayoutCases()) {
        SCOPED_TRACE(c.label);
        // One set of bytes serves both readers, so a difference between file and stream can only
        // come from how they read.
        const std::string bytes = BuildStream(c, kFrames);
        const std::string path = dir.Path("layout.y4m");
        WriteFile(path, bytes);

        PClip file = Open(path);
        ASSERT_EQ(file->GetVideoInfo().num_frames, kFrames);
        EXPECT_EQ(file->GetVideoInfo().width, c.width);
        EXPECT_EQ(file->GetVideoInfo().height, c.height);
        // Starts at the last frame, which can be found only by getting past all the FRAME lines
        // before it, whatever their lengths.
        for (const int n : {5, 2, 0, 4, 1, 3}) {
            EXPECT_EQ(
                Difference(FrameSamples(file->GetFrame(n, Env())), SyntheticFrame(c.width, c.height, n)), "")
                << "frame " << n;
        }

        PipeFeeder feeder(bytes);
        // A pipe cannot be measured ahead of reading, so the number of frames is passed in. For
        // the file it was left out and had to be counted.
        Y4MSource stream(feeder.ReadEnd(), "pipe", kFrames, Env());
        EXPECT_TRUE(stream.IsStream());
        for (int n = 0; n < kFrames; ++n) {
            EXPECT_EQ(
                Difference(FrameSamples(stream.GetFrame(n, Env())), SyntheticFrame(c.width, c.height, n)), "")
                << "frame " << n;
        }
    }
}

// For a file, frames=N can shorten the clip but not lengthen it. Frames are counted from 0, so a
// file of five frames first lacks frame 5, and asking for 10 is refused at opening, not at the
// first missing request.
TEST_F(Y4MSourceTest, FramesArgumentLimitsAFileOrNamesAMissingFrame) {
    const LayoutCase c = LayoutCases()[0];
    const std::string path = dir.Path("five.y4m");
    WriteFile(path, BuildStream(c, 5));
    PClip three = Open(path, 3);
    EXPECT_EQ(three->GetVideoInfo().num_frames, 3);
    EXPECT_EQ(Difference(FrameSamples(three->GetFrame(2, Env())), SyntheticFrame(16, 8, 2)), "");
    EXPECT_EQ(Open(path, 5)->GetVideoInfo().num_frames, 5);
    EXPECT_HOST_ERROR(Open(path, 10), "Y4MSource: " + Quote(path) + " ends before frame 5 (of 10)");
    EXPECT_HOST_ERROR(Open(path, -1), "Y4MSource: frames must be above 0, not -1");
}

// With three frames, -4 is answered with frame 0 and 3 with frame 2. Neither is an error, unlike a
// request in a stream for a frame already read.
TEST_F(Y4MSourceTest, FramesOutsideTheClipAreTheNearestFrame) {
    const std::string path = dir.Path("clamp.y4m");
    WriteFile(path, BuildStream(LayoutCases()[0], 3));
    PClip clip = Open(path);
    EXPECT_EQ(Difference(FrameSamples(clip->GetFrame(-4, Env())), SyntheticFrame(16, 8, 0)), "");
    EXPECT_EQ(Difference(FrameSamples(clip->GetFrame(3, Env())), SyntheticFrame(16, 8, 2)), "");
}

struct HostileCase {
    const char* label;
    std::string bytes;
    std::string problem;  // the message after "Y4MSource: '<name>' "
};

const std::string kTinyHeader = "YUV4MPEG2 W4 H2 F25:1\n";  // 22 bytes; frames of 12 bytes
// 6 bytes of FRAME line and 12 samples, 18 in all. After the 22 bytes of the stream header, frame
// 1 starts at byte 22 + 18 = 40, the offset that the messages for damaged files quote.
const std::string kTinyFrame = "FRAME\n" + std::string(12, '\x50');

// Kept in one place because three of the messages below quote it in full. When the source reads a
// new layout, this text changes with it.
const std::string kLayoutsRead =
    "C420jpeg, C420mpeg2, C420paldv, C420, C422, C444, C420p10 ... C444p16 (10, 12, 14 and 16 bits), Cmono, "
    "Cmono10, Cmono12 and Cmono16";

// Stream headers that cannot be read: the same message from a file and from a stream.
std::vector<HostileCase> HostileStreamHeaders() {
    // Adds a whole frame after the header, so the fields under test are the only thing wrong with
    // the stream.
    auto with = [](const std::string& fields) { return "YUV4MPEG2 " + fields + "\n" + kTinyFrame; };
    // The RIFF row gives its length, 16, because the text holds zero bytes at which a plain
    // literal would end. The two control bytes come back as two question marks, and that literal
    // is split because two question marks followed by a quote form a trigraph in older C++
    // standards. The 9-bit rows advise 10 bits, so no precision is lost in the conversion.
    return {
        {"empty", "", "is empty"},
        {"another format", std::string("RIFF\x24\0\0\0WAVEfmt ", 16),
         "is not a YUV4MPEG2 stream (it does not start with \"YUV4MPEG2\")"},
        {"signature run into a tag", "YUV4MPEG2W4 H2\n",
         "is not a YUV4MPEG2 stream (it does not start with \"YUV4MPEG2\")"},
        {"cut inside the stream header", "YUV4MPEG2 W4 H2", "ends inside its stream header"},
        {"stream header without end", "YUV4MPEG2 W4 H2 X" + std::string(5000, 'a') + "\n",
         "has a stream header longer than 4096 bytes"},
        {"no width", with("H2 F25:1"), "has no width (W) in its stream header"},
        {"no height", with("W4"), "has no height (H) in its stream header"},
        {"zero width", with("W0 H2"), "has a bad width 'W0' in its stream header"},
        {"negative width", with("W-4 H2"), "has a bad width 'W-4' in its stream header"},
        {"width past every bound", with("W99999999999 H2"),
         "has a bad width 'W99999999999' in its stream header"},
        {"height with trailing text", with("W4 H2x"), "has a bad height 'H2x' in its stream header"},
        {"control bytes echoed as question marks", with(std::string("W\x01\x02 H2")),
         "has a bad width 'W?"
         "?' in its stream header"},
        {"absurd size", with("W20000 H20000"),
         "is 20000x20000; frames above 16384 x 16384 samples are refused"},
        {"odd width", with("W63 H48"),
         "is 63x48; 4:2:0 is read only with an even width and height: crop it to 62x48 (ffmpeg -vf "
         "crop=62:48:0:0)"},
        {"odd height of one row", with("W4 H1"),
         "is 4x1; 4:2:0 is read only with an even width and height: scale it to 4x2 (ffmpeg -vf "
         "scale=4:2:flags=neighbor)"},
        {"odd width of 4:2:2", with("W5 H3 C422"),
         "is 5x3; 4:2:2 is read only with an even width: crop it to 4x3 (ffmpeg -vf crop=4:3:0:0)"},
        {"odd height of 10-bit 4:2:0", with("W4 H3 C420p10"),
         "is 4x3; 4:2:0 is read only with an even width and height: crop it to 4x2 (ffmpeg -vf "
         "crop=4:2:0:0)"},
        {"4:1:1", with("W4 H2 C411"),
         "is C411; the layouts read are " + kLayoutsRead + ": convert with ffmpeg -pix_fmt yuv422p"},
        {"with alpha", with("W4 H2 C444alpha"),
         "is C444alpha; the layouts read are " + kLayoutsRead + ": convert with ffmpeg -pix_fmt yuv444p"},
        {"14-bit grey, which ffmpeg takes for 8 bits", with("W4 H2 Cmono14"),
         "is Cmono14; the layouts read are " + kLayoutsRead + ": convert with ffmpeg -pix_fmt gray16le"},
        {"9-bit 4:2:2", with("W4 H2 C422p9"),
         "is C422p9; 9-bit samples are not read (the depths read are 8, 10, 12, 14 and 16 bits): convert "
         "with ffmpeg -pix_fmt yuv422p10le"},
        {"9-bit grey", with("W4 H2 Cmono9"),
         "is Cmono9; 9-bit samples are not read (the depths read are 8, 10, 12, 14 and 16 bits): convert "
         "with ffmpeg -pix_fmt gray10le"},
        {"empty colour space", with("W4 H2 C"), "has a bad colour space 'C' in its stream header"},
        {"rate with a zero denominator", with("W4 H2 F25:0"),
         "has a bad frame rate 'F25:0' in its stream header"},
        {"rate without a colon", with("W4 H2 F25"), "has a bad frame rate 'F25' in its stream header"},
        {"aspect without a colon", with("W4 H2 A1"), "has a bad pixel aspect 'A1' in its stream header"},
        {"unknown interlacing", with("W4 H2 Ix"), "has a bad interlacing 'Ix' in its stream header"},
    };
}

TEST_F(Y4MSourceTest, RefusesBadStreamHeadersFromFilesAndStreams) {
    for (const HostileCase& c : HostileStreamHeaders()) {
        SCOPED_TRACE(c.label);
        const std::string path = dir.Path("hostile.y4m");
        WriteFile(path, c.bytes);
        // The file and the stream must give the same problem text, with only the name before it
        // changing: the quoted path here, '-' for the pipe.
        EXPECT_HOST_ERROR(Open(path), "Y4MSource: " + Quote(path) + " " + c.problem);
        PipeFeeder feeder(c.bytes);
        // Passes a length of 1, so that a missing length cannot be the error. The header is read
        // while the source is constructed, so no frame has to be asked for.
        EXPECT_HOST_ERROR(Y4MSource(feeder.ReadEnd(), "-", 1, Env()), "Y4MSource: '-' " + c.problem);
    }
}

// FRAME-level damage in a file is found when it is opened.
TEST_F(Y4MSourceTest, RefusesDamagedFramesOfAFileWhenOpening) {
    // The byte offsets follow from the 22-byte header and the 18-byte frames. Advice to use
    // frames=N is given only when whole frames come before the damage: the short frame 2 offers
    // frames=2, while a short frame 0 has nothing to offer. A lone newline after the last frame is
    // taken as the start of another FRAME line, so it is refused and not ignored.
    const HostileCase cases[] = {
        {"no frames", kTinyHeader, "has no frames"},
        {"misspelt FRAME", kTinyHeader + "FRAMX\n" + std::string(12, 'a'),
         "has a bad FRAME header at frame 0 (byte 22): it does not start with \"FRAME\""},
        {"FRAME run into a parameter", kTinyHeader + kTinyFrame + "FRAMEIp\n" + std::string(12, 'a'),
         "has a bad FRAME header at frame 1 (byte 40): it does not start with \"FRAME\""},
        {"FRAME header without end", kTinyHeader + "FRAME " + std::string(5000, 'a'),
         "has a bad FRAME header at frame 0 (byte 22): it is longer than 4096 bytes"},
        {"cut inside a FRAME header", kTinyHeader + kTinyFrame + "FRA",
         "ends inside the FRAME header of frame 1"},
        {"short first frame", kTinyHeader + "FRAME\n" + std::string(5, 'a'),
         "ends inside frame 0 (5 of 12 bytes)"},
        {"short final frame", kTinyHeader + kTinyFrame + kTinyFrame + "FRAME\n" + std::string(3, 'a'),
         "ends inside frame 2 (3 of 12 bytes): frames=2 reads the whole frames before it"},
        {"bytes after the last frame", kTinyHeader + kTinyFrame + "\n",
         "has a bad FRAME header at frame 1 (byte 40): it does not start with \"FRAME\""},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dir.Path("damaged.y4m");
        WriteFile(path, c.bytes);
        // Nothing but Open is called, so the damage has to be found without a request for the
        // frame that holds it.
        EXPECT_HOST_ERROR(Open(path), "Y4MSource: " + Quote(path) + " " + c.problem);
    }
}

// In a stream the damage is met at the frame that needs it, and the same
// error answers every later request.
TEST_F(Y4MSourceTest, StreamFailsAtTheFirstMissingFrame) {
    // The messages name frames and, where a stream ends early, the length it was given, but no
    // byte offsets as those for files do.
    const HostileCase cases[] = {
        {"ends after two frames", kTinyHeader + kTinyFrame + kTinyFrame, "ends before frame 2 (of 3)"},
        {"no frames", kTinyHeader, "ends before frame 0 (of 3)"},
        {"misspelt FRAME", kTinyHeader + kTinyFrame + "FRAMX\n" + std::string(12, 'a'),
         "has a bad FRAME header at frame 1: it does not start with \"FRAME\""},
        {"cut inside a FRAME header", kTinyHeader + kTinyFrame + "FRA",
         "ends inside the FRAME header of frame 1 (of 3)"},
        {"short final frame", kTinyHeader + kTinyFrame + kTinyFrame + "FRAME\n" + std::string(3, 'a'),
         "ends inside frame 2 (of 3)"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.label);
        PipeFeeder feeder(c.bytes);
        // Constructing the source succeeds for all the rows, as their stream headers are good. The
        // damage comes later.
        Y4MSource stream(feeder.ReadEnd(), "-", 3, Env());
        // Frame 2 is asked for first, so the reader has to pass frames 0 and 1 on its way. The
        // error names the frame where reading stopped: the row misspelt at frame 1 says frame 1,
        // though 2 was wanted.
        EXPECT_HOST_ERROR(stream.GetFrame(2, Env()), "Y4MSource: '-' " + c.problem);
        // The pipe has moved on since the failure, so reading again would find other bytes or
        // none. The same text here means that the first error was kept.
        EXPECT_HOST_ERROR(stream.GetFrame(2, Env()), "Y4MSource: '-' " + c.problem);
    }
}

// Each frame is handed out once, with no reference kept by the stream, so
// that a filter changes it in place without a copy; requests only move forward.
TEST_F(Y4MSourceTest, StreamHandsOutEachFrameOnceAndOnlyMovesForward) {
    const LayoutCase c = LayoutCases()[0];
    PipeFeeder feeder(BuildStream(c, 5));
    Y4MSource stream(feeder.ReadEnd(), "-", 5, Env());

    PVideoFrame first = stream.GetFrame(0, Env());
    // A frame is writable only while it has a single reference, so a copy kept inside the stream
    // would make this false.
    EXPECT_TRUE(first->IsWritable());
    // The frame was handed over and not kept, so asking for it again cannot be met, even though
    // the stream has not moved past it.
    EXPECT_HOST_ERROR(
        stream.GetFrame(0, Env()),
        std::string("Y4MSource: '-' (standard input) is read once, in order: frame 0 was asked for again") +
            kStreamReadTwice);
    // A frame still held downstream keeps its samples when the stream moves on.
    PVideoFrame second = stream.GetFrame(1, Env());
    // Checked after frame 1 has been read. If the stream put new samples into a buffer that
    // someone still holds, frame 0 would now show the bytes of frame 1.
    EXPECT_EQ(Difference(FrameSamples(first), SyntheticFrame(16, 8, 0)), "");
    EXPECT_EQ(Difference(FrameSamples(second), SyntheticFrame(16, 8, 1)), "");
    // Lets go of both frames before reading on, so the requests below run with no frame held by
    // the test.
    first = PVideoFrame();
    second = PVideoFrame();
    // Skipping ahead reads over frame 2.
    EXPECT_EQ(Difference(FrameSamples(stream.GetFrame(3, Env())), SyntheticFrame(16, 8, 3)), "");
    EXPECT_EQ(Difference(FrameSamples(stream.GetFrame(4, Env())), SyntheticFrame(16, 8, 4)), "");
    // Two wordings are told apart. A frame behind the last one handed out is reported as asked for
    // "after frame 4", and the last one itself as asked for "again", which the next check covers.
    EXPECT_HOST_ERROR(
        stream.GetFrame(2, Env()),
        std::string(
            "Y4MSource: '-' (standard input) is read once, in order: frame 2 was asked for after frame 4") +
            kStreamReadTwice);
    EXPECT_HOST_ERROR(
        stream.GetFrame(4, Env()),
        std::string("Y4MSource: '-' (standard input) is read once, in order: frame 4 was asked for again") +
            kStreamReadTwice);
}

// A stream that goes on past frames=N fails at its last frame, read on the
// asking thread or ahead: frames before it still serve.
TEST_F(Y4MSourceTest, StreamThatHoldsMoreThanItsLengthFailsAtItsLastFrame) {
    // The first layout has plain FRAME lines, so a stream of 4 frames differs from one of 3 only
    // by 198 more bytes at the end.
    const LayoutCase c = LayoutCases()[0];
    const std::string more =
        "Y4MSource: '-' holds more than the 3 frames that frames=3 gives: give its whole length, or cut it "
        "to 3 "
        "frames where it is made (ffmpeg -frames:v 3)";
    struct Case {
        const char* label;
        std::string bytes;
        std::string message;  // of frame 2; empty: it serves
    };
    // Anything at all after the third frame counts as more. The last row adds a single newline,
    // which is not even the start of a FRAME line, and must give the same message as a whole extra
    // frame.
    const Case cases[] = {
        {"as many frames as given", BuildStream(c, 3), ""},
        {"one frame more", BuildStream(c, 4), more},
        {"a byte more", BuildStream(c, 3) + "\n", more},
    };
    // With reading ahead, the surplus can be found before frame 2 is asked for. The result must
    // not depend on that, so each row runs both ways.
    for (const bool read_ahead : {false, true}) {
        for (const Case& row : cases) {
            SCOPED_TRACE(std::string(row.label) + (read_ahead ? ", read ahead" : ""));
            PipeFeeder feeder(row.bytes);
            Y4MSource stream(feeder.ReadEnd(), "-", 3, Env(), StreamReading{1, read_ahead});
            // Must serve in all the rows: the error belongs to the last frame and may not come out
            // early, even if it is known by now.
            EXPECT_EQ(Difference(FrameSamples(stream.GetFrame(1, Env())), SyntheticFrame(16, 8, 1)), "");
            if (row.message.empty()) {
                EXPECT_EQ(Difference(FrameSamples(stream.GetFrame(2, Env())), SyntheticFrame(16, 8, 2)), "");
            } else {
                EXPECT_HOST_ERROR(stream.GetFrame(2, Env()), row.message);
            }
        }
    }
}

// Through the command: a longer stream is an error that leaves no output,
// and so is a script that reads standard input twice, with the way out.
TEST_F(Y4MSourceTest, CommandRefusesAStreamLongerThanGivenOrReadTwice) {
    Ffmpeg("-f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 10 -pix_fmt yuv420p -f yuv4mpegpipe " +
           dir.Path("ten.y4m"));
    struct Case {
        const char* label;
        std::string script;
        std::string message;
    };
    // In the second script the histogram needs the whole clip, so the stream has been read to
    // frame 9 before the output asks for frame 0. The error therefore names both frames.
    const Case cases[] = {
        {"frames=5 of 10", "Y4MSource(\"-\", frames=5)",
         "huemimic: Y4MSource: '-' holds more than the 5 frames that frames=5 gives: give its whole length, "
         "or cut "
         "it to 5 frames where it is made (ffmpeg -frames:v 5)\n"},
        {"measured, then written", "Y4MSource(\"-\", frames=10).WriteHistogram(\"ten.hist\")",
         std::string(
             "huemimic: Y4MSource: '-' (standard input) is read once, in order: frame 0 was asked for after "
             "frame 9") +
             kStreamReadTwice + "\n"},
    };
    for (const Case& c : cases) {
        // Run with one request and with four, because the message must be the same to the letter
        // whichever order the frames are worked on.
        for (const char* requests : {"-r 1", "-r 4"}) {
            SCOPED_TRACE(std::string(c.label) + " " + requests);
            // The last argument is the command whose output becomes the standard input of the run,
            // which is what "-" in the scripts reads.
            const CommandOutcome outcome = RunHuemimic(
                dir.Root(), std::string(requests) + " --eval " + ShellQuote(c.script) + " out.y4m",
                "cat ten.y4m");
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.err, c.message);
            // The error can come after some frames have been written, so a file left here would
            // look like a finished but shorter clip.
            EXPECT_FALSE(FileExists(dir.Path("out.y4m")));
        }
    }
}

// The stream header and the FRAME headers of Y4M bytes whose frames have
// frame_bytes samples.
std::vector<std::string> Y4MHeaders(const std::string& bytes, std::size_t frame_bytes) {
    std::vector<std::string> headers;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t newline = bytes.find('\n', at);
        // Bytes left over without a newline are not a header, and the walk ends there.
        if (newline == std::string::npos) break;
        headers.push_back(bytes.substr(at, newline - at));
        // Samples may contain newlines, so they are jumped over by their size and not searched.
        // The test for size 1 comes after the push, so only the stream header is followed directly
        // by a FRAME line. For mixed.y4m the walk goes from 0 to 36, then to 36 + 11 + 192 = 239,
        // and so on.
        at = newline + 1 + (headers.size() == 1 ? 0 : frame_bytes);
    }
    return headers;
}

// Interlacing, colour range, chroma siting and pixel aspect that the input
// says reach the output through a filter, from a file or a pipe, with any
// number of requests; mixed interlacing keeps each frame's own.
TEST_F(Y4MSourceTest, OutputSaysWhatTheInputSaid) {
    const std::string lavfi = "-f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 4 -pix_fmt yuv420p ";
    Ffmpeg(lavfi +
           "-field_order tt -color_range pc -chroma_sample_location left -vf setsar=4/3 -f yuv4mpegpipe " +
           dir.Path("tt.y4m"));
    Ffmpeg(lavfi + "-field_order bb -color_range tv -chroma_sample_location topleft -f yuv4mpegpipe " +
           dir.Path("bb.y4m"));
    // Im says that interlacing varies, so each FRAME line has to carry its own. The third one has
    // no tag, and must come out without one and not with that of its neighbour.
    std::string mixed = "YUV4MPEG2 W16 H8 F25:1 Im A1:1 C420\n";
    const char* tags[] = {"FRAME Itpi", "FRAME Ibpp", "FRAME", "FRAME I1pp"};
    for (int n = 0; n < 4; ++n) mixed += std::string(tags[n]) + "\n" + SyntheticFrame(16, 8, n);
    WriteFile(dir.Path("mixed.y4m"), mixed);
    struct Case {
        const char* file;
        std::size_t frame_bytes;
        std::vector<std::string> headers;
    };
    // For tt.y4m and bb.y4m the stream header says it all, so the FRAME lines are bare. Each list
    // has the header and four lines, so a lost or extra frame makes the comparison fail too.
    const Case cases[] = {
        {"tt.y4m",
         64 * 48 * 3 / 2,
         {"YUV4MPEG2 W64 H48 F25:1 It A4:3 C420mpeg2 XCOLORRANGE=FULL", "FRAME", "FRAME", "FRAME", "FRAME"}},
        {"bb.y4m",
         64 * 48 * 3 / 2,
         {"YUV4MPEG2 W64 H48 F25:1 Ib A1:1 C420paldv XCOLORRANGE=LIMITED", "FRAME", "FRAME", "FRAME",
          "FRAME"}},
        {"mixed.y4m",
         16 * 8 * 3 / 2,
         {"YUV4MPEG2 W16 H8 F25:1 Im A1:1 C420", tags[0], tags[1], tags[2], tags[3]}},
    };
    for (const Case& c : cases) {
        const std::string file = std::string("\"") + c.file + "\"";
        // A file is measured when it is opened, while the pipe rows have to give frames=4. The
        // progress row checks that -p puts nothing into the Y4M bytes on standard output.
        const struct {
            const char* label;
            std::string arguments;
            std::string input;
        } runs[] = {
            {"file", "--eval 'Y4MSource(" + file + ").SaturationGamma(1.3)' -", ""},
            {"file with progress", "-p --eval 'Y4MSource(" + file + ").SaturationGamma(1.3)' -", ""},
            {"pipe", "-r 1 --eval 'Y4MSource(\"-\", frames=4).SaturationGamma(1.3)' -",
             std::string("cat ") + c.file},
            {"pipe, 4 requests", "-r 4 --eval 'Y4MSource(\"-\", frames=4).SaturationGamma(1.3)' -",
             std::string("cat ") + c.file},
        };
        for (const auto& run : runs) {
            SCOPED_TRACE(std::string(c.file) + ", " + run.label);
            const CommandOutcome outcome = RunHuemimic(dir.Root(), run.arguments, run.input);
            ASSERT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_EQ(Y4MHeaders(outcome.out, c.frame_bytes), c.headers);
        }
    }
}

TEST_F(Y4MSourceTest, DashReadsStandardInputAndNeedsTheLength) {
    // Asked before standard input is redirected, so the refusal has to come from the missing
    // length and not from what the stream holds.
    EXPECT_HOST_ERROR(Open("-"), "Y4MSource: '-' is read as a stream: give its length with frames=N");
    const LayoutCase c = LayoutCases()[2];
    PipeFeeder feeder(BuildStream(c, 4));
    // Locals are destroyed in reverse order: the clip goes first, then standard input is put back,
    // and the feeder goes last. Declaring the redirect before the feeder is not possible, since it
    // needs the feeder's descriptor.
    StdinRedirect redirect(feeder.ReadEnd());
    PClip clip = Open("-", 4);
    EXPECT_EQ(clip->GetVideoInfo().num_frames, 4);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(Difference(FrameSamples(clip->GetFrame(n, Env())), SyntheticFrame(16, 8, n)), "");
}

TEST_F(Y4MSourceTest, NamedPipeIsReadAsAStream) {
    const std::string fifo = dir.Path("frames.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string bytes = BuildStream(LayoutCases()[3], 3);
    // Opening a named pipe waits until the other end is opened too, so the writer needs a thread
    // of its own. On one thread the two opens would wait for each other.
    std::thread writer([&] {
        const int fd = open(fifo.c_str(), O_WRONLY);
        if (fd < 0) return;
        std::size_t done = 0;
        while (done < bytes.size()) {
            // A write to a pipe may take only part of the bytes, so the loop goes on from where
            // the last one stopped.
            const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
            // Ends the loop on an error, such as a reader that has closed its end. SIGPIPE is
            // ignored by the fixture, so that case arrives here as -1.
            if (wrote <= 0) break;
            done += static_cast<std::size_t>(wrote);
        }
        // Closing the last writing end is what lets the reader see the end of the stream.
        close(fd);
    });
    PClip clip = Open(fifo, 3);
    // The path names something in the file system, as a plain file's would, so the source has to
    // find out for itself that this one can only be read in order.
    EXPECT_TRUE(static_cast<Y4MSource*>(clip.get())->IsStream());
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(Difference(FrameSamples(clip->GetFrame(n, Env())), SyntheticFrame(16, 8, n)), "");
    // The thread uses bytes and fifo by reference, so it has to end before they go out of scope. A
    // thread that is destroyed without being joined ends the program.
    writer.join();
}

TEST_F(Y4MSourceTest, RefusesWhatIsNotAFile) {
    EXPECT_HOST_ERROR(
        Open(dir.Path("missing.y4m")),
        "Y4MSource: cannot open " + Quote(dir.Path("missing.y4m")) + ": No such file or directory");
    EXPECT_HOST_ERROR(Open(dir.Root()), "Y4MSource: cannot open " + Quote(dir.Root()) + ": Is a directory");
}

struct StreamHeaderCase {
    const char* label;
    std::string header;  // the whole header, newline included
    HeaderFields fields;
};

TEST(Y4MHeaderTest, ParsesEveryFieldOfAStreamHeader) {
    // The rows also fix what stands in for missing fields: a rate of 25:1, an aspect of 0:0, '?'
    // for interlacing and empty text for the rest. F0:0 is read as an unknown rate and also gives
    // 25:1. In the longest header the fixed text and the newline take 18 bytes, so 4078 times 'x'
    // makes exactly 4096.
    const StreamHeaderCase cases[] = {
        {"all fields",
         "YUV4MPEG2 W720 H576 F25:1 It A128:117 C420mpeg2 XYSCSS=420MPEG2 XCOLORRANGE=FULL\n",
         {720, 576, 25, 1, 128, 117, 't', "420mpeg2", "FULL"}},
        {"limited range", "YUV4MPEG2 W2 H2 XCOLORRANGE=LIMITED\n", {2, 2, 25, 1, 0, 0, '?', "", "LIMITED"}},
        {"unknown rate and aspect", "YUV4MPEG2 W2 H2 F0:0 A0:0\n", {2, 2, 25, 1, 0, 0, '?', ""}},
        {"doubled spaces, unknown tags", "YUV4MPEG2  W8  H6 Zfuture Im\n", {8, 6, 25, 1, 0, 0, 'm', ""}},
        {"largest numbers",
         "YUV4MPEG2 W16384 H16384 F4294967295:1001 A1:4294967295\n",
         {16384, 16384, 4294967295u, 1001, 1, 4294967295u, '?', ""}},
        {"header of the longest length",
         "YUV4MPEG2 W2 H2 X" + std::string(4096 - 18, 'x') + "\n",
         {2, 2, 25, 1, 0, 0, '?', ""}},
    };
    for (const StreamHeaderCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A FRAME line follows the header, as in a real stream, so the length checked below also
        // shows that parsing stopped at the first newline.
        const Y4MStreamHeaderResult result = ParseY4MStreamHeader(c.header + "FRAME\n");
        ASSERT_EQ(result.scan, Y4MScan::kComplete) << result.problem;
        EXPECT_EQ(result.header.length, c.header.size());
        ExpectHeaderFields(result.header, c.fields);
    }
    // One byte more than the longest header above, 4097, and it is refused although its newline is
    // there.
    EXPECT_EQ(ParseY4MStreamHeader("YUV4MPEG2 W2 H2 X" + std::string(4097 - 18, 'x') + "\n").scan,
              Y4MScan::kInvalid);
}

// A pipe delivers a header in pieces: no prefix of a valid header may be
// taken as invalid, and none may be read past its end (exact-size copies
// let AddressSanitizer see an over-read).
TEST(Y4MHeaderTest, EveryPrefixOfAValidHeaderIsIncomplete) {
    const std::string stream_header = "YUV4MPEG2 W64 H48 F30000:1001 Ip A1:1 C420jpeg XYSCSS=420JPEG\n";
    const std::string frame_header = "FRAME Ip XY=1\n";
    // Runs from no bytes at all up to the header without its newline. The full length is left out,
    // because with the newline the header is complete.
    for (std::size_t length = 0; length < stream_header.size(); ++length) {
        // A vector of just this many bytes puts the end of the prefix at the end of its
        // allocation. A view into the whole string would leave valid bytes after it, and reading
        // too far would go unseen.
        const std::vector<char> prefix(stream_header.begin(),
                                       stream_header.begin() + static_cast<long>(length));
        EXPECT_EQ(ParseY4MStreamHeader(std::string_view(prefix.data(), prefix.size())).scan,
                  Y4MScan::kIncomplete)
            << length << " bytes";
    }
    // Among these prefixes are "FRA" and a bare "FRAME", which could still go either way. Calling
    // them invalid would break a stream whose reads happen to end there.
    for (std::size_t length = 0; length < frame_header.size(); ++length) {
        const std::vector<char> prefix(frame_header.begin(),
                                       frame_header.begin() + static_cast<long>(length));
        EXPECT_EQ(ParseY4MFrameHeader(std::string_view(prefix.data(), prefix.size())).scan,
                  Y4MScan::kIncomplete)
            << length << " bytes";
    }
}

TEST(Y4MHeaderTest, FindsTheEndOfFrameHeaders) {
    struct Case {
        std::string bytes;
        Y4MScan scan;
        // Compared only for complete headers. The 0 in the rows marked invalid is a filler.
        std::size_t length;
        const char* interlacing = "";
    };
    const Case cases[] = {
        {"FRAME\nabc", Y4MScan::kComplete, 6},
        {"FRAME Ixyz\nFRAME\n", Y4MScan::kComplete, 11, "xyz"},
        {"FRAME XA=1 Itpi XB\n", Y4MScan::kComplete, 19, "tpi"},
        {"FRAME " + std::string(4089, 'a') + "\n", Y4MScan::kComplete, 4096},
        {"FRAME " + std::string(4090, 'a') + "\n", Y4MScan::kInvalid, 0},
        {"FRAMES\n", Y4MScan::kInvalid, 0},
        {"frame\n", Y4MScan::kInvalid, 0},
        {"\nFRAME\n", Y4MScan::kInvalid, 0},
    };
    for (const Case& c : cases) {
        // Two of the rows are about 4096 bytes long, so only the start of each is shown when a
        // check fails.
        SCOPED_TRACE(c.bytes.substr(0, 16));
        const Y4MFrameHeaderResult result = ParseY4MFrameHeader(c.bytes);
        EXPECT_EQ(result.scan, c.scan);
        if (c.scan == Y4MScan::kComplete) {
            EXPECT_EQ(result.length, c.length);
            EXPECT_EQ(result.interlacing, c.interlacing);
        } else {
            // A refusal has to say why, since Y4MSource puts such a reason into the message that
            // the user sees. The wording itself is checked in the tests of damaged files and
            // streams.
            EXPECT_FALSE(result.problem.empty());
        }
    }
}

}  // namespace
