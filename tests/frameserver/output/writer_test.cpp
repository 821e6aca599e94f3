/*
 * Checks how clips become Y4M or raw output: stream and frame headers, refusals, exact bytes,
 * frame order and what is left on disk after a failure. Table-driven tests compare the pure
 * formatting functions with literal strings. The file tests send a generated clip through
 * WriteFrames into a FrameWriter on an OutputStream, commit the stream and read the file back. As
 * an outside check, ffmpeg decodes the same files and its per-frame MD5 sums must equal sums
 * computed here from the source frames. The last tests work on pipes, one of them in a forked
 * child because it rearranges the standard descriptors.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "frameserver/environment/frame_allocation.h"
#include "frameserver/output/frame_writer.h"
#include "frameserver/output/output_stream.h"
#include "frameserver/output/raw_writer.h"
#include "frameserver/output/y4m_writer.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// RFC 1321 MD5, so that the checksums ffmpeg prints can be compared with
// checksums of the frames we made, computed here.
std::string Md5Hex(const std::vector<std::uint8_t>& data) {
    // One additive constant for each of the 64 steps, as the RFC gives them; a wrong entry would
    // fail Md5Test.
    static const std::uint32_t k[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    // Rotation count of each step, four counts per round of 16 steps. None is 0 or 32, which keeps
    // both shifts in the rotation below within the defined range for a 32-bit word.
    static const int shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                  5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                  4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                  6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    std::vector<std::uint8_t> message = data;
    // Taken from the input before padding, and widened to 64 bits before the multiplication so
    // that a large size is not cut off.
    const std::uint64_t bit_length = static_cast<std::uint64_t>(data.size()) * 8;
    // One 0x80 byte, then zeros until 8 bytes are left in the block for the length. "abc" gives 3
    // + 1 + 52 + 8 = 64 bytes, one block; 80 bytes of input give 80 + 1 + 39 + 8 = 128, two
    // blocks.
    message.push_back(0x80);
    while (message.size() % 64 != 56) message.push_back(0);
    // The length goes in with its lowest byte first: for "abc" it is 24 bits, so the bytes are
    // 0x18 and seven zeros.
    for (int i = 0; i < 8; ++i) message.push_back(static_cast<std::uint8_t>(bit_length >> (8 * i)));
    std::uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    // The padding made the size a multiple of 64, so reading 16 words of 4 bytes from each block
    // start stays inside the message.
    for (std::size_t block = 0; block < message.size(); block += 64) {
        std::uint32_t w[16];
        for (int i = 0; i < 16; ++i) {
            // Words are put together byte by byte, lowest byte first, so the result does not
            // depend on the byte order of the machine.
            w[i] = 0;
            for (int b = 0; b < 4; ++b)
                w[i] |= static_cast<std::uint32_t>(message[block + 4 * i + b]) << (8 * b);
        }
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (int i = 0; i < 64; ++i) {
            std::uint32_t f;
            // The index of the message word for this step. Each round of 16 steps visits all 16
            // words in another order; the rounds start at word 0 (i = 0), 1 (81 % 16), 5 (101 %
            // 16) and 0 (336 % 16).
            int g;
            if (i < 16)
                f = (b & c) | (~b & d), g = i;
            else if (i < 32)
                f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
            else if (i < 48)
                f = b ^ c ^ d, g = (3 * i + 5) % 16;
            else
                f = c ^ (b | ~d), g = (7 * i) % 16;
            // The sum before its rotation, wrapping modulo 2^32. It has to be taken before the
            // four registers move along, because the next line overwrites a.
            const std::uint32_t rotated = a + f + k[i] + w[g];
            a = d;
            d = c;
            c = b;
            b += (rotated << shift[i]) | (rotated >> (32 - shift[i]));
        }
        // Adds this block's result to the running state, which is how an earlier block influences
        // the later ones.
        h[0] += a, h[1] += b, h[2] += c, h[3] += d;
    }
    std::string hex;
    // Two hexadecimal digits and the terminating zero.
    char text[3];
    for (const std::uint32_t word : h) {
        // Each state word is printed from its lowest byte up, as MD5 digests are written:
        // 0x67452301 would come out as "01234567".
        for (int i = 0; i < 4; ++i) {
            std::snprintf(text, sizeof text, "%02x", (word >> (8 * i)) & 0xFF);
            hex += text;
        }
    }
    return hex;
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A pattern that differs by plane, position and frame, so that a swapped
// plane, a shifted row or a repeated frame changes the bytes.
SampleFunction Pattern(int frame) {
    // The frame number is captured by value because the returned function outlives this call. The
    // sum is an int that the cast reduces modulo 256: x = 29, y = 21 in V of frame 4 gives 203 +
    // 273 + 124 + 150 = 750, stored as 238.
    return [frame](int plane, int x, int y) {
        return static_cast<std::uint8_t>(x * 7 + y * 13 + frame * 31 +
                                         (plane == PLANAR_U   ? 50
                                          : plane == PLANAR_V ? 150
                                                              : 0));
    };
}

// GeneratedClip gets Pattern itself, not one sample function, so that the samples can depend on
// the number of the frame asked for.
PClip PatternClip(IScriptEnvironment* env, const VideoInfo& vi) {
    return PClip(new GeneratedClip(env, vi, Pattern));
}

// Writes the clip's frames to a file through the writer and returns the file.
std::string WriteToFile(IScriptEnvironment* env, const PClip& clip, Container container,
                        const std::string& path) {
    // Commit comes after the last frame, so an exception from WriteFrames leaves the stream
    // uncommitted. The last frame number is inclusive, hence num_frames - 1. Exceptions pass
    // through to the caller, which the tests of write errors rely on.
    OutputStream output = OutputStream::ToFile(path);
    FrameWriter writer(container, clip->GetVideoInfo(), output);
    WriteFrames(*clip, env, writer, 0, clip->GetVideoInfo().num_frames - 1);
    output.Commit();
    return ReadFile(path);
}

// Has ffmpeg decode the file and print one framemd5 line per frame on its standard output. The
// input options must name the format, and for raw video the pixel format and size too, since raw
// bytes carry no description. The path stands in single quotes for the shell and so must not
// contain one.
std::vector<std::string> FfmpegFrameChecksums(const std::string& input_options, const std::string& path) {
    std::string output;
    const int status =
        RunCommand("ffmpeg -v error -nostdin " + input_options + " -i '" + path + "' -f framemd5 -", &output);
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(status, 0) << output;
    std::vector<std::string> checksums;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // framemd5 begins its output with comment lines marked '#'.
        if (line.empty() || line[0] == '#') continue;
        // The checksum is the last field, after the last space. On a line without a space rfind
        // gives npos, and npos + 1 wraps to 0, so the whole line is kept and shows up in the
        // failed comparison.
        checksums.push_back(line.substr(line.rfind(' ') + 1));
    }
    return checksums;
}

// Hashes each frame as one run of bytes, Y then U then V, which is the order ffmpeg hashes yuv420p
// in. Interleaved formats contribute a single plane. The frames are requested from the clip a
// second time, so the clip must give the same picture for the same number.
std::vector<std::string> OurFrameChecksums(IScriptEnvironment* env, const PClip& clip) {
    const VideoInfo& vi = clip->GetVideoInfo();
    std::vector<std::string> checksums;
    for (int n = 0; n < vi.num_frames; ++n) {
        const PVideoFrame frame = clip->GetFrame(n, env);
        std::vector<std::uint8_t> bytes = PlaneBytes(frame, PLANAR_Y);
        if (vi.IsPlanar()) {
            for (const int plane : {PLANAR_U, PLANAR_V}) {
                const std::vector<std::uint8_t> chroma = PlaneBytes(frame, plane);
                bytes.insert(bytes.end(), chroma.begin(), chroma.end());
            }
        }
        checksums.push_back(Md5Hex(bytes));
    }
    return checksums;
}

// The lengths 0, 3 and 80 matter: the first two fit one padded block, while 80 bytes need two and
// so also test the carrying of state between blocks.
TEST(Md5Test, MatchesTheReferenceVectors) {
    EXPECT_EQ(Md5Hex({}), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex(Bytes("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(
        Md5Hex(Bytes("12345678901234567890123456789012345678901234567890123456789012345678901234567890")),
        "57edf4a22be3c955ac49da2e2107b67a");
}

TEST(Y4MStreamHeaderTest, DescribesTheClipOrRefusesIt) {
    struct Row {
        int pixel_type;
        int width, height;
        unsigned fps_numerator, fps_denominator;
        const char* expected;  // the header, or the refusal
    };
    // The size rules follow the chroma layout: 4:2:0 needs both sides even, 4:2:2 only the width
    // (34x7 passes, 33x8 does not), 4:4:4 and grey take odd sizes such as 33x7 and 1x1. A zero
    // side or a zero in either part of the frame rate is refused.
    const Row rows[] = {
        {VideoInfo::CS_YV12, 640, 360, 25, 1, "YUV4MPEG2 W640 H360 F25:1 Ip A1:1 C420jpeg\n"},
        {VideoInfo::CS_I420, 2, 2, 30000, 1001, "YUV4MPEG2 W2 H2 F30000:1001 Ip A1:1 C420jpeg\n"},
        {VideoInfo::CS_YV12, 16384, 16384, 4294967295u, 4294967295u,
         "YUV4MPEG2 W16384 H16384 F4294967295:4294967295 Ip A1:1 C420jpeg\n"},
        {VideoInfo::CS_BGR32, 64, 48, 25, 1,
         "Y4M output takes YUV and grey clips, not RGB32: write it with -c raw (BGRA rows)"},
        {VideoInfo::CS_YUY2, 64, 48, 25, 1,
         "Y4M output takes YUV and grey clips, not YUY2: write it with -c raw"},
        {VideoInfo::CS_BGR24, 64, 48, 25, 1,
         "Y4M output takes YUV and grey clips, not RGB24: write it with -c raw"},
        {VideoInfo::CS_YV12, 63, 48, 25, 1,
         "Y4M output needs an even width and height above 0 for 4:2:0, not 63x48"},
        {VideoInfo::CS_YV12, 0, 0, 25, 1,
         "Y4M output needs an even width and height above 0 for 4:2:0, not 0x0"},
        {VideoInfo::CS_YV16, 34, 7, 25, 1, "YUV4MPEG2 W34 H7 F25:1 Ip A1:1 C422\n"},
        {VideoInfo::CS_YUV444P12, 33, 7, 25, 1, "YUV4MPEG2 W33 H7 F25:1 Ip A1:1 C444p12\n"},
        {VideoInfo::CS_YUV420P10, 2, 2, 25, 1, "YUV4MPEG2 W2 H2 F25:1 Ip A1:1 C420p10\n"},
        {VideoInfo::CS_Y8, 1, 1, 25, 1, "YUV4MPEG2 W1 H1 F25:1 Ip A1:1 Cmono\n"},
        {VideoInfo::CS_Y16, 3, 5, 25, 1, "YUV4MPEG2 W3 H5 F25:1 Ip A1:1 Cmono16\n"},
        {VideoInfo::CS_YUV422P10, 33, 8, 25, 1,
         "Y4M output needs an even width and a height above 0 for 4:2:2, not 33x8"},
        {VideoInfo::CS_YUV420P16, 64, 47, 25, 1,
         "Y4M output needs an even width and height above 0 for 4:2:0, not 64x47"},
        {VideoInfo::CS_YV24, 0, 8, 25, 1, "Y4M output needs a width and height above 0, not 0x8"},
        {VideoInfo::CS_RGBP12, 64, 48, 25, 1,
         "Y4M output takes YUV and grey clips, not RGBP12: write it with -c raw (G, B, R planes)"},
        {VideoInfo::CS_YV12, 64, 48, 0, 1, "Y4M output needs a frame rate above 0, not 0/1"},
        {VideoInfo::CS_YV12, 64, 48, 25, 0, "Y4M output needs a frame rate above 0, not 25/0"},
    };
    for (const Row& row : rows) {
        VideoInfo vi = MakeVideoInfo(row.pixel_type, row.width, row.height, 1);
        vi.fps_numerator = row.fps_numerator;
        vi.fps_denominator = row.fps_denominator;
        // An empty refusal means the clip can be written, and only then is a header formatted. One
        // expected string can therefore stand for either outcome.
        const std::string refusal = Y4MRefusal(vi);
        const std::string got = refusal.empty() ? FormatY4MStreamHeader(vi) : refusal;
        EXPECT_EQ(got, row.expected) << row.width << "x" << row.height;
        if (refusal.empty()) {
            // The row with the largest numbers, 16384x16384 with a ten-digit numerator and
            // denominator, comes to 64 bytes with its line end.
            EXPECT_LT(got.size(), 80u);
        }
    }
}

// What a source said of interlacing, range, siting and aspect is written;
// what it did not say is written as before (progressive, square, JPEG siting).
TEST(Y4MStreamHeaderTest, SaysWhatTheDescriptionKnows) {
    // Frame 1 is left unset on purpose: its header must be a plain FRAME even though the stream as
    // a whole is marked mixed.
    auto mixed = std::make_shared<FrameInterlacing>(3);
    mixed->Set(0, "tpi");
    mixed->Set(2, "bpp");
    struct Row {
        const char* label;
        VideoDescription description;
        const char* header;
        const char* frame_headers;  // of frames 0, 1, 2
    };
    // An aspect of 0, 0 stands for "not known" and is written as A1:1, while 16, 15 is written as
    // A16:15. Without per-frame data (nullptr) each frame header is the bare FRAME line.
    const Row rows[] = {
        {"nothing known", {}, "YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C420jpeg\n", "FRAME\nFRAME\nFRAME\n"},
        {"top field first, full range, MPEG-2 siting",
         {'t', ColourRange::kFull, "420mpeg2", 0, 0, nullptr},
         "YUV4MPEG2 W64 H48 F25:1 It A1:1 C420mpeg2 XCOLORRANGE=FULL\n",
         "FRAME\nFRAME\nFRAME\n"},
        {"bottom field first, limited range, PAL DV siting, aspect",
         {'b', ColourRange::kLimited, "420paldv", 16, 15, nullptr},
         "YUV4MPEG2 W64 H48 F25:1 Ib A16:15 C420paldv XCOLORRANGE=LIMITED\n",
         "FRAME\nFRAME\nFRAME\n"},
        {"mixed, frame by frame",
         {'m', ColourRange::kUnknown, "420", 0, 0, mixed},
         "YUV4MPEG2 W64 H48 F25:1 Im A1:1 C420\n",
         "FRAME Itpi\nFRAME\nFRAME Ibpp\n"},
    };
    const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_YV12, 64, 48, 3);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(FormatY4MStreamHeader(vi, row.description), row.header);
        std::string frames;
        for (int n = 0; n < 3; ++n) frames += FormatY4MFrameHeader(row.description, n);
        EXPECT_EQ(frames, row.frame_headers);
    }
    // A siting belongs to 8-bit 4:2:0 tags only; other layouts keep the rest.
    const VideoDescription described{'t', ColourRange::kFull, "420mpeg2", 16, 15, nullptr};
    EXPECT_EQ(FormatY4MStreamHeader(MakeVideoInfo(VideoInfo::CS_YUV420P10, 64, 48, 3), described),
              "YUV4MPEG2 W64 H48 F25:1 It A16:15 C420p10 XCOLORRANGE=FULL\n");
    EXPECT_EQ(FormatY4MStreamHeader(MakeVideoInfo(VideoInfo::CS_YV24, 64, 48, 3), described),
              "YUV4MPEG2 W64 H48 F25:1 It A16:15 C444 XCOLORRANGE=FULL\n");
}

TEST(RawFormatTest, RefusesOnlyWhatCannotBeWrittenPlainly) {
    struct Row {
        int pixel_type;
        int width, height;
        std::size_t frame_size;
        const char* refusal;
    };
    // Frame sizes count samples without row padding. YV12 at 4x2 is 8 + 2 + 2 = 12 bytes, and
    // 10-bit samples take two bytes each, so YUV420P10 gives 24. BGR24 at 3x2 is 3 * 3 * 2 = 18,
    // with rows of 9 bytes.
    const Row rows[] = {
        {VideoInfo::CS_YV12, 4, 2, 12, ""},
        {VideoInfo::CS_I420, 6, 4, 36, ""},
        {VideoInfo::CS_BGR32, 3, 2, 24, ""},
        {VideoInfo::CS_BGR24, 3, 2, 18, ""},
        {VideoInfo::CS_YUY2, 4, 2, 16, ""},
        {VideoInfo::CS_YUV420P10, 4, 2, 24, ""},
        {VideoInfo::CS_YV16, 4, 3, 24, ""},
        {VideoInfo::CS_RGBP16, 3, 2, 36, ""},
        {VideoInfo::CS_Y10, 3, 1, 6, ""},
        {VideoInfo::CS_YV12, 5, 2, 0, "raw 4:2:0 output needs an even width and height, not 5x2"},
        {VideoInfo::CS_YUV422P12, 5, 2, 0, "raw 4:2:2 output needs an even width, not 5x2"},
        {VideoInfo::CS_UNKNOWN, 4, 2, 0, "raw output cannot write frames of an unknown pixel type"},
        {VideoInfo::CS_BGR32, 0, 2, 0, "the clip has no picture (0x2)"},
    };
    for (const Row& row : rows) {
        const VideoInfo vi = MakeVideoInfo(row.pixel_type, row.width, row.height, 1);
        EXPECT_EQ(RawRefusal(vi), row.refusal) << row.width << "x" << row.height;
        // The 0 in the refused rows is a filler: no packed size is asked for a clip that cannot be
        // written.
        if (*row.refusal == '\0') {
            EXPECT_EQ(PackedFrameBytes(vi), row.frame_size) << row.width << "x" << row.height;
        }
    }
}

// GoogleTest builds a new fixture for each test, so each starts with its own host and scratch
// directory. Clips and frames are locals of the test bodies and are released before host_ is
// destroyed.
class WriterTest : public ::testing::Test {
protected:
    IScriptEnvironment* env() { return &host_.Env(); }
    TestHost host_;
    ScratchDirectory scratch_;
};

TEST_F(WriterTest, WritesTheExactBytesOfSmallClips) {
    // 2x2 4:2:0: Y = 1 2 / 3 4, U = 5, V = 6; frame 1 adds 10 to every sample.
    const auto tiny = [](int frame) -> SampleFunction {
        // Luma at (1, 1) of frame 0 is 1 + 1 + 2 = 4; in frame 1 it is 14, or 0x0e, followed by U
        // = 15 and V = 16. No two samples of the two frames are equal, so any exchange shows.
        return [frame](int plane, int x, int y) {
            const int base = plane == PLANAR_U ? 5 : plane == PLANAR_V ? 6 : 1 + x + 2 * y;
            return static_cast<std::uint8_t>(base + 10 * frame);
        };
    };
    // RGB32 2x2: pixel (x, y) is B G R A = 10x+y, 20+.., 30+.., 40+..
    const auto bgra = [](int frame) -> SampleFunction {
        // Here x counts bytes, not pixels: x % 4 picks the channel and x / 4 the pixel. Byte 5 of
        // row 1 in frame 1 is 2 * 10 + 1 * 2 + 1 + 100 = 123, or 0x7b.
        return [frame](int, int x, int y) {
            return static_cast<std::uint8_t>((x % 4 + 1) * 10 + (x / 4) * 2 + y + 100 * frame);
        };
    };
    const std::string header = "YUV4MPEG2 W2 H2 F25:1 Ip A1:1 C420jpeg\n";
    struct Row {
        const char* name;
        int pixel_type;
        Container container;
        std::function<SampleFunction(int)> fill;
        std::string expected;
    };
    // YV12 and I420 must give the same bytes, with U before V, in both containers. Raw output is
    // the Y4M output without the stream header and the FRAME lines.
    const Row rows[] = {
        {"yv12.y4m", VideoInfo::CS_YV12, Container::kY4M, tiny,
         header + "FRAME\n" + std::string("\x01\x02\x03\x04\x05\x06", 6) + "FRAME\n" +
             std::string("\x0b\x0c\x0d\x0e\x0f\x10", 6)},
        {"i420.y4m", VideoInfo::CS_I420, Container::kY4M, tiny,
         header + "FRAME\n" + std::string("\x01\x02\x03\x04\x05\x06", 6) + "FRAME\n" +
             std::string("\x0b\x0c\x0d\x0e\x0f\x10", 6)},
        {"yv12.raw", VideoInfo::CS_YV12, Container::kRaw, tiny,
         std::string("\x01\x02\x03\x04\x05\x06\x0b\x0c\x0d\x0e\x0f\x10", 12)},
        {"rgb32.raw", VideoInfo::CS_BGR32, Container::kRaw, bgra,
         std::string("\x0a\x14\x1e\x28\x0c\x16\x20\x2a"  // row 0, top
                     "\x0b\x15\x1f\x29\x0d\x17\x21\x2b"  // row 1
                     "\x6e\x78\x82\x8c\x70\x7a\x84\x8e"  // frame 1
                     "\x6f\x79\x83\x8d\x71\x7b\x85\x8f",
                     32)},
    };
    for (const Row& row : rows) {
        const PClip clip(new GeneratedClip(env(), MakeVideoInfo(row.pixel_type, 2, 2, 2), row.fill));
        EXPECT_EQ(WriteToFile(env(), clip, row.container, scratch_.Path(row.name)), row.expected) << row.name;
    }
}

TEST_F(WriterTest, FfmpegReadsOurFramesBackBitExactly) {
    struct Row {
        int pixel_type;
        int width, height;
        Container container;
        std::string ffmpeg_input;
    };
    // Apart from the first row, the sizes give rows that are no multiple of 16 bytes (18, 30 and
    // 84, with chroma rows of 9 and 15), so row padding that slipped into the output would change
    // the checksums.
    const Row rows[] = {
        {VideoInfo::CS_YV12, 64, 48, Container::kY4M, "-f yuv4mpegpipe"},
        {VideoInfo::CS_I420, 18, 10, Container::kY4M, "-f yuv4mpegpipe"},
        {VideoInfo::CS_YV12, 30, 22, Container::kRaw, "-f rawvideo -pix_fmt yuv420p -s 30x22"},
        {VideoInfo::CS_BGR32, 21, 9, Container::kRaw, "-f rawvideo -pix_fmt bgra -s 21x9"},
    };
    int index = 0;
    for (const Row& row : rows) {
        VideoInfo vi = MakeVideoInfo(row.pixel_type, row.width, row.height, 5);
        vi.fps_numerator = 30000;
        vi.fps_denominator = 1001;
        const PClip clip = PatternClip(env(), vi);
        const std::string path = scratch_.Path("out" + std::to_string(index++));
        WriteToFile(env(), clip, row.container, path);
        const std::vector<std::string> ours = OurFrameChecksums(env(), clip);
        // Keeps the comparison below from passing on two empty lists.
        EXPECT_EQ(ours.size(), 5u);
        EXPECT_EQ(FfmpegFrameChecksums(row.ffmpeg_input, path), ours) << row.ffmpeg_input;
    }
}

TEST_F(WriterTest, FetchesTheSelectedFramesInOrder) {
    // The raw pointer is kept to ask for the recorded requests later; clip owns the object, so the
    // pointer is good only while clip lives.
    auto* generated = new GeneratedClip(env(), MakeVideoInfo(VideoInfo::CS_YV12, 4, 2, 10), Pattern);
    const PClip clip(generated);
    OutputStream output = OutputStream::ToFile(scratch_.Path("part.raw"));
    FrameWriter writer(Container::kRaw, clip->GetVideoInfo(), output);
    std::vector<int> told;
    // Both ends of the range are included: 3 to 6 makes four frames, and the callback is told each
    // number in turn.
    WriteFrames(*clip, env(), writer, 3, 6, [&](int n) { told.push_back(n); });
    output.Commit();
    EXPECT_EQ(generated->Requests(), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(told, (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(writer.FramesWritten(), 4);
    std::string expected;
    for (int n = 3; n <= 6; ++n) {
        // The expected frames are made directly from the pattern, not fetched through the clip, so
        // a wrong frame from the clip cannot hide in both sides of the comparison.
        const PVideoFrame frame = MakeFrame(env(), clip->GetVideoInfo(), Pattern(n));
        for (const int plane : {PLANAR_Y, PLANAR_U, PLANAR_V}) {
            const std::vector<std::uint8_t> bytes = PlaneBytes(frame, plane);
            expected.append(bytes.begin(), bytes.end());
        }
    }
    EXPECT_EQ(ReadFile(scratch_.Path("part.raw")), expected);
}

// A clip whose frames do not have the size it claims, or that fails at a frame.
class BrokenClip final : public GenericVideoFilter {
public:
    // The claimed description replaces the one the base class took from the child, while GetFrame
    // goes on returning the child's frames as they are. A failing_frame of -1 matches no frame,
    // which leaves only the size mismatch.
    BrokenClip(PClip child, VideoInfo claimed, int failing_frame)
        : GenericVideoFilter(std::move(child)), failing_frame_(failing_frame) {
        vi = claimed;
    }
    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        if (n == failing_frame_) throw AvisynthError("Broken: frame " + std::to_string(n) + " is unreadable");
        return child->GetFrame(n, env);
    }

private:
    int failing_frame_;
};

TEST_F(WriterTest, RefusesFramesOfAnotherSize) {
    const PClip small = PatternClip(env(), MakeVideoInfo(VideoInfo::CS_YV12, 8, 8, 3));
    const PClip claims_more(new BrokenClip(small, MakeVideoInfo(VideoInfo::CS_YV12, 16, 8, 3), -1));
    OutputStream output = OutputStream::Discard();
    FrameWriter writer(Container::kY4M, claims_more->GetVideoInfo(), output);
    // The constructor accepts the claimed 16x8, so the mismatch can only come to light when the
    // first 8x8 frame arrives.
    try {
        WriteFrames(*claims_more, env(), writer, 0, 2);
        ADD_FAILURE() << "a frame of the wrong size was written";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "frame 0 does not have the size the clip describes (16x8)");
    }
    // A format the container cannot hold is refused when the writer is made, before any frame, and
    // with a different exception type.
    EXPECT_THROW(FrameWriter(Container::kY4M, MakeVideoInfo(VideoInfo::CS_BGR32, 8, 8, 1), output),
                 std::invalid_argument);
}

TEST_F(WriterTest, AFailedRunKeepsThePreviousFileAndLeavesNoTemporary) {
    const std::string path = scratch_.Path("keep.y4m");
    WriteFile(path, "previous");
    // An unusual mode, so that the last check can tell a kept mode from a default one.
    chmod(path.c_str(), 0640);
    const PClip clip(new BrokenClip(PatternClip(env(), MakeVideoInfo(VideoInfo::CS_YV12, 8, 8, 5)),
                                    MakeVideoInfo(VideoInfo::CS_YV12, 8, 8, 5), 3));
    {
        // The block ends the stream's life without a Commit, so the checks after it see what its
        // destructor leaves behind. Frames 0, 1 and 2 are written before frame 3 throws, hence the
        // count of 3.
        OutputStream output = OutputStream::ToFile(path);
        FrameWriter writer(Container::kY4M, clip->GetVideoInfo(), output);
        EXPECT_HOST_ERROR(WriteFrames(*clip, env(), writer, 0, 4), "Broken: frame 3 is unreadable");
        EXPECT_EQ(writer.FramesWritten(), 3);
    }
    EXPECT_EQ(ReadFile(path), "previous");
    std::string listing;
    // The -A option also lists names that begin with a dot, so a hidden temporary file would be
    // noticed.
    RunCommand("ls -A '" + scratch_.Root() + "'", &listing);
    EXPECT_EQ(listing, "keep.y4m\n");

    // A run that succeeds replaces the file and keeps its mode; through a link, the linked file.
    const std::string link = scratch_.Path("link.y4m");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    const PClip good = PatternClip(env(), MakeVideoInfo(VideoInfo::CS_YV12, 8, 8, 2));
    const std::string written = WriteToFile(env(), good, Container::kY4M, link);
    EXPECT_EQ(written.substr(0, 10), "YUV4MPEG2 ");
    EXPECT_EQ(ReadFile(path), written);
    struct stat status {};
    // lstat looks at the link itself and shows that it was not replaced by a regular file; stat
    // below follows it to nothing else than the real path, whose mode must still be 0640.
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST_F(WriterTest, WriteErrorsAreErrors) {
    struct Row {
        std::string path;
        std::string message;
    };
    const std::string missing_directory = scratch_.Path("no/such/dir/out.y4m");
    // The errors arise at different points: /dev/full can be opened but fails when bytes are
    // written, while the missing directory and the directory given as a file have no place to
    // write at all. WriteToFile covers opening, writing and committing, so the test need not know
    // which step throws.
    const Row rows[] = {
        {"/dev/full", "cannot write '/dev/full': No space left on device"},
        {missing_directory, "cannot write '" + missing_directory + "': No such file or directory"},
        {scratch_.Root(), "cannot write '" + scratch_.Root() + "': Is a directory"},
    };
    const PClip clip = PatternClip(env(), MakeVideoInfo(VideoInfo::CS_YV12, 64, 48, 3));
    for (const Row& row : rows) {
        try {
            WriteToFile(env(), clip, Container::kY4M, row.path);
            ADD_FAILURE() << "writing to " << row.path << " succeeded";
        } catch (const OutputError& error) {
            EXPECT_EQ(error.what(), row.message);
            // A caller can tell a reader that went away from a real failure by the exception type,
            // so these must not be of the closed kind.
            EXPECT_EQ(dynamic_cast<const OutputClosedError*>(&error), nullptr);
        }
    }
}

TEST_F(WriterTest, AClosedPipeIsToldApart) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process. With
    // the signal ignored, write fails with EPIPE instead and can become an exception. The previous
    // handler is put back for the tests that follow.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    OutputStream output = OutputStream::ToDescriptor(ends[1], "standard output");
    EXPECT_THROW(output.Write("FRAME\n", 6), OutputClosedError);
    std::signal(SIGPIPE, previous);
    close(ends[1]);
}

TEST(GuardStandardOutputTest, StrayPrintsGoToStandardErrorAndFramesToTheOldOutput) {
    int out[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    // The descriptors are rearranged in a child process so that the test runner keeps its own
    // standard output and error.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]), close(out[1]), close(err[0]), close(err[1]);
        const int frames = GuardStandardOutput();
        std::printf("stray print\n");
        // stdout is a pipe here and therefore buffered, and _exit does not flush it; without this
        // call the stray text would be lost.
        std::fflush(stdout);
        if (write(frames, "FRAMES", 6) != 6) _exit(3);
        // _exit skips exit handlers and the rest of the test program, which would otherwise run a
        // second time in the child.
        _exit(0);
    }
    // The parent has to drop its copies of the write ends, or read would never report the end of
    // the data and drain would hang.
    close(out[1]);
    close(err[1]);
    const auto drain = [](int descriptor) {
        std::string text;
        char buffer[256];
        ssize_t got;
        while ((got = read(descriptor, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(got));
        close(descriptor);
        return text;
    };
    // Reading one pipe to its end before the other works because the child writes only a few bytes
    // to each, far less than a pipe holds. A child that filled the error pipe would block while
    // the parent waited here.
    const std::string frames = drain(out[0]);
    const std::string errors = drain(err[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(frames, "FRAMES");
    EXPECT_EQ(errors, "stray print\n");
}

}  // namespace
