// Every pixel type through the frame server: Y4M and raw bytes written by the
// test, read by the sources, written back by the outputs, and read by ffmpeg.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "frameserver/environment/pixel_types.h"
#include "frameserver/sources/file_sources.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

struct Format {
    const char* pixel_type;
    const char* y4m;     // the C tag; empty where Y4M holds no such layout
    const char* ffmpeg;  // ffmpeg's pix_fmt of the same bytes
    int bits;
    int planes;
    int width_shift, height_shift;  // of the second and third planes
    int width, height;              // odd wherever the subsampling allows
};

const Format kFormats[] = {
    {"YV12", "420jpeg", "yuv420p", 8, 3, 1, 1, 34, 6},
    {"YV16", "422", "yuv422p", 8, 3, 1, 0, 34, 7},
    {"YV24", "444", "yuv444p", 8, 3, 0, 0, 33, 7},
    {"YUV420P10", "420p10", "yuv420p10le", 10, 3, 1, 1, 34, 6},
    {"YUV420P12", "420p12", "yuv420p12le", 12, 3, 1, 1, 34, 6},
    {"YUV420P14", "420p14", "yuv420p14le", 14, 3, 1, 1, 34, 6},
    {"YUV420P16", "420p16", "yuv420p16le", 16, 3, 1, 1, 34, 6},
    {"YUV422P10", "422p10", "yuv422p10le", 10, 3, 1, 0, 34, 7},
    {"YUV422P12", "422p12", "yuv422p12le", 12, 3, 1, 0, 34, 7},
    {"YUV422P14", "422p14", "yuv422p14le", 14, 3, 1, 0, 34, 7},
    {"YUV422P16", "422p16", "yuv422p16le", 16, 3, 1, 0, 34, 7},
    {"YUV444P10", "444p10", "yuv444p10le", 10, 3, 0, 0, 33, 7},
    {"YUV444P12", "444p12", "yuv444p12le", 12, 3, 0, 0, 33, 7},
    {"YUV444P14", "444p14", "yuv444p14le", 14, 3, 0, 0, 33, 7},
    {"YUV444P16", "444p16", "yuv444p16le", 16, 3, 0, 0, 33, 7},
    {"Y8", "mono", "gray", 8, 1, 0, 0, 33, 7},
    {"Y10", "mono10", "gray10le", 10, 1, 0, 0, 33, 7},
    {"Y12", "mono12", "gray12le", 12, 1, 0, 0, 33, 7},
    {"Y14", "", "gray14le", 14, 1, 0, 0, 33, 7},
    {"Y16", "mono16", "gray16le", 16, 1, 0, 0, 33, 7},
    {"RGBP8", "", "gbrp", 8, 3, 0, 0, 33, 7},
    {"RGBP10", "", "gbrp10le", 10, 3, 0, 0, 33, 7},
    {"RGBP12", "", "gbrp12le", 12, 3, 0, 0, 33, 7},
    {"RGBP14", "", "gbrp14le", 14, 3, 0, 0, 33, 7},
    {"RGBP16", "", "gbrp16le", 16, 3, 0, 0, 33, 7},
};

void PrintTo(const Format& format, std::ostream* out) { *out << format.pixel_type; }

// Raw files of YV12 order the chroma V, U; I420 is the same frames in Y, U, V.
std::string RawPixelType(const Format& format) {
    return std::string(format.pixel_type) == "YV12" ? "I420" : format.pixel_type;
}

int PlaneWidth(const Format& format, int p) {
    return p == 0 ? format.width : format.width >> format.width_shift;
}
int PlaneHeight(const Format& format, int p) {
    return p == 0 ? format.height : format.height >> format.height_shift;
}

// Sample (x, y) of plane p of frame n: every bit of the depth is used, and
// neighbouring samples, planes and frames differ.
int Sample(const Format& format, int n, int p, int x, int y) {
    const int max = (1 << format.bits) - 1;
    return (x * 2654435761u + y * 40503u + p * 977u + n * 7919u) % static_cast<unsigned>(max + 1);
}

// A frame's bytes as the test lays them out, on its own: planes in order,
// rows without gaps, deep samples as two bytes, the low one first.
std::string FrameBytes(const Format& format, int n) {
    std::string bytes;
    for (int p = 0; p < format.planes; ++p) {
        for (int y = 0; y < PlaneHeight(format, p); ++y) {
            for (int x = 0; x < PlaneWidth(format, p); ++x) {
                const int value = Sample(format, n, p, x, y);
                bytes += static_cast<char>(value & 0xFF);
                if (format.bits > 8) bytes += static_cast<char>(value >> 8);
            }
        }
    }
    return bytes;
}

std::string Y4MStream(const Format& format, int frames, const std::string& tags) {
    std::string stream = "YUV4MPEG2 W" + std::to_string(format.width) + " H" + std::to_string(format.height) +
                         " F30000:1001 " + tags + " C" + format.y4m + " XCOLORRANGE=FULL\n";
    for (int n = 0; n < frames; ++n) stream += "FRAME\n" + FrameBytes(format, n);
    return stream;
}

// The samples of one plane of a frame, read through the frame's own pitch.
std::string PlaneOf(const PVideoFrame& frame, int plane) {
    const std::vector<std::uint8_t> bytes = PlaneBytes(frame, plane);
    return {bytes.begin(), bytes.end()};
}

// The frame's planes in the order the test lays them out.
std::string FrameOf(const PVideoFrame& frame, const VideoInfo& vi) {
    const std::vector<int> planes = vi.IsPlanarRGB() ? std::vector<int>{PLANAR_G, PLANAR_B, PLANAR_R}
                                    : vi.IsY()       ? std::vector<int>{PLANAR_Y}
                                                     : std::vector<int>{PLANAR_Y, PLANAR_U, PLANAR_V};
    std::string bytes;
    for (int plane : planes) bytes += PlaneOf(frame, plane);
    return bytes;
}

class FormatsTest : public ::testing::TestWithParam<Format> {
protected:
    void SetUp() override { RegisterFileSources(host.Env()); }

    // ffmpeg's decoding of a file into raw frames of the format's pix_fmt.
    std::string FfmpegDecodes(const std::string& input_options, const std::string& path) {
        const std::string raw = dir.Path("ffmpeg.raw");
        std::string output;
        EXPECT_EQ(RunCommand("ffmpeg -nostdin -v error -y " + input_options + " -i " + ShellQuote(path) +
                                 " -f rawvideo -pix_fmt " + GetParam().ffmpeg + " " + ShellQuote(raw),
                             &output),
                  0)
            << output;
        return ReadFile(raw);
    }

    std::string FfprobeFormat(const std::string& input_options, const std::string& path) {
        std::string output;
        RunCommand("ffprobe -v error " + input_options + " -show_entries stream=pix_fmt -of csv=p=0 " +
                       ShellQuote(path),
                   &output);
        return output.substr(0, output.find('\n'));
    }

    TestHost host;
    ScratchDirectory dir;
};

// Y4M bytes of every YUV and grey layout read by Y4MSource, its frames held
// as the test wrote them, written back unchanged with the stream's tags, and
// named by --info; a layout Y4M cannot hold is refused.
TEST_P(FormatsTest, Y4MIsReadAndWrittenBackByteForByte) {
    const Format& format = GetParam();
    if (*format.y4m == '\0') {
        // Refused before anything is written, with the way out.
        WriteFile(dir.Path("in.raw"), FrameBytes(format, 0));
        const CommandOutcome refused =
            RunHuemimic(dir.Root(), "--eval 'RawSource(\"in.raw\", " + std::to_string(format.width) + ", " +
                                        std::to_string(format.height) + ", pixel_type=\"" +
                                        format.pixel_type + "\")' out.y4m");
        EXPECT_EQ(refused.status, 1);
        const std::string expected =
            std::string(format.pixel_type) == "Y14"
                ? "huemimic: Y4M output cannot hold Y14 (ffmpeg reads no 14-bit grey Y4M): write it with -c "
                  "raw, "
                  "or ConvertBits(16) first\n"
                : std::string("huemimic: Y4M output takes YUV and grey clips, not ") + format.pixel_type +
                      ": write it with -c raw (G, B, R planes)\n";
        EXPECT_EQ(refused.err, expected);
        EXPECT_FALSE(FileExists(dir.Path("out.y4m")));
        return;
    }
    const std::string stream = Y4MStream(format, 3, "It A4:3");
    const std::string path = dir.Path("in.y4m");
    WriteFile(path, stream);

    const PClip clip = host.Call("Y4MSource", {AVSValue(path)}).AsClip();
    const VideoInfo& vi = clip->GetVideoInfo();
    EXPECT_EQ(PixelTypeName(vi.pixel_type), format.pixel_type);
    EXPECT_EQ(vi.BitsPerComponent(), format.bits);
    ASSERT_EQ(vi.num_frames, 3);
    for (int n : {2, 0, 1})
        EXPECT_EQ(Difference(FrameOf(clip->GetFrame(n, &host.Env()), vi), FrameBytes(format, n)), "")
            << "frame " << n;

    const CommandOutcome written = RunHuemimic(dir.Root(), "--eval 'Y4MSource(\"in.y4m\")' -");
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(Difference(written.out, stream), "");

    const CommandOutcome info = RunHuemimic(dir.Root(), "-i --eval 'Y4MSource(\"in.y4m\")'");
    EXPECT_EQ(info.out, "width: " + std::to_string(format.width) +
                            "\nheight: " + std::to_string(format.height) +
                            "\npixel_type: " + format.pixel_type + "\nframes: 3\nfps: 30000/1001 (29.970)\n");
    // The same from a stream on standard input.
    const CommandOutcome piped =
        RunHuemimic(dir.Root(), "--eval 'Y4MSource(\"-\", frames=3)' -", "cat in.y4m");
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(Difference(piped.out, stream), "");
}

// Raw bytes of every planar type read by RawSource (planar RGB as G, B, R,
// the order of ffmpeg's gbrp) and written back by -c raw.
TEST_P(FormatsTest, RawIsReadAndWrittenBackByteForByte) {
    const Format& format = GetParam();
    const std::string bytes = FrameBytes(format, 0) + FrameBytes(format, 1);
    WriteFile(dir.Path("in.raw"), bytes);
    const std::string source = std::string("RawSource(\"in.raw\", ") + std::to_string(format.width) + ", " +
                               std::to_string(format.height) + ", pixel_type=\"" + RawPixelType(format) +
                               "\")";
    const PClip clip = host.Call("RawSource", {AVSValue(dir.Path("in.raw")), format.width, format.height},
                                 {{"pixel_type", RawPixelType(format)}})
                           .AsClip();
    const VideoInfo& vi = clip->GetVideoInfo();
    EXPECT_EQ(PixelTypeName(vi.pixel_type), RawPixelType(format));
    ASSERT_EQ(vi.num_frames, 2);
    EXPECT_EQ(Difference(FrameOf(clip->GetFrame(1, &host.Env()), vi), FrameBytes(format, 1)), "");

    const CommandOutcome written = RunHuemimic(dir.Root(), "--eval '" + source + "' -c raw out.raw");
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(Difference(ReadFile(dir.Path("out.raw")), bytes), "");
}

// ffmpeg reads our output of each layout as that layout and decodes the
// samples it gave us: Y4M for YUV and grey, raw for planar RGB and Y14 (which
// ffmpeg 5.1 has no Y4M tag for).
TEST_P(FormatsTest, FfmpegReadsOurOutputAsItsOwn) {
    const Format& format = GetParam();
    const std::string size = std::to_string(format.width) + "x" + std::to_string(format.height);
    std::string output;
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=64x48:rate=25 -vf scale=" +
                             std::to_string(format.width) + ":" + std::to_string(format.height) +
                             " -frames:v 3 -f rawvideo -pix_fmt " + format.ffmpeg + " " +
                             ShellQuote(dir.Path("testsrc.raw")),
                         &output),
              0)
        << output;
    const std::string expected = ReadFile(dir.Path("testsrc.raw"));
    const std::string raw_options = std::string("-f rawvideo -pix_fmt ") + format.ffmpeg + " -s " + size;
    const std::string source = "RawSource(\"testsrc.raw\", " + std::to_string(format.width) + ", " +
                               std::to_string(format.height) + ", pixel_type=\"" + RawPixelType(format) +
                               "\")";
    const bool y4m = *format.y4m != '\0';
    const std::string out = dir.Path(y4m ? "out.y4m" : "out.raw");
    const CommandOutcome written =
        RunHuemimic(dir.Root(), "--eval '" + source + "' " + (y4m ? "out.y4m" : "-c raw out.raw"));
    ASSERT_EQ(written.status, 0) << written.err;
    const std::string options = y4m ? "" : raw_options;
    if (y4m) {
        EXPECT_EQ(FfprobeFormat(options, out), format.ffmpeg);
    }
    EXPECT_EQ(Difference(FfmpegDecodes(options, out), expected), "");
}

INSTANTIATE_TEST_SUITE_P(PixelTypes, FormatsTest, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& info) { return info.param.pixel_type; });

// Planar RGB leaves as G, B, R planes: ffmpeg reading them as gbrp finds the
// colour given (at depths ffmpeg converts to rgb24 and rgb48 exactly).
TEST(FormatsRaw, PlanarRGBIsWrittenInTheOrderOfGbrp) {
    ScratchDirectory dir;
    struct Row {
        const char* pixel_type;
        const char* ffmpeg;
        std::vector<int> rgb;  // R, G, B as ffmpeg gives them in rgb24 / rgb48le
    };
    const Row rows[] = {
        {"RGBP8", "gbrp", {0xFF, 0x80, 0x40}},
        {"RGBP16", "gbrp16le", {0xFFFF, 0x80 * 257, 0x40 * 257}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pixel_type);
        const CommandOutcome written = RunHuemimic(
            dir.Root(), std::string("--eval 'BlankClip(width=3, height=1, length=1, color=$FF8040, ") +
                            "pixel_type=\"" + row.pixel_type + "\")' -c raw out.raw");
        ASSERT_EQ(written.status, 0) << written.err;
        const bool deep = row.rgb[0] > 0xFF;
        std::string decoded;
        ASSERT_EQ(RunCommand(std::string("ffmpeg -nostdin -v error -f rawvideo -pix_fmt ") + row.ffmpeg +
                                 " -s 3x1 -i " + ShellQuote(dir.Path("out.raw")) + " -f rawvideo -pix_fmt " +
                                 (deep ? "rgb48le" : "rgb24") + " -",
                             &decoded),
                  0)
            << decoded;
        std::string expected;
        for (int pixel = 0; pixel < 3; ++pixel) {
            for (int value : row.rgb) {
                expected += static_cast<char>(value & 0xFF);
                if (deep) expected += static_cast<char>(value >> 8);
            }
        }
        EXPECT_EQ(Difference(decoded, expected), "");
    }
}

// ffmpeg's own Y4M of each layout it writes is read as that layout, and what
// we write of it ffmpeg decodes to the same samples: the pipeline of
// ffmpeg -f yuv4mpegpipe | huemimic | ffmpeg.
TEST(FormatsPipeline, FfmpegY4MThroughTheFrameServerKeepsEverySample) {
    ScratchDirectory dir;
    for (const Format& format : kFormats) {
        if (*format.y4m == '\0') continue;
        SCOPED_TRACE(format.pixel_type);
        const std::string size = std::to_string(format.width) + "x" + std::to_string(format.height);
        const std::string ffmpeg =
            "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=64x48:rate=25 -vf scale=" +
            std::to_string(format.width) + ":" + std::to_string(format.height) + " -frames:v 4 -pix_fmt " +
            format.ffmpeg + " -strict -1 -f yuv4mpegpipe -";
        std::string y4m;  // ffmpeg writes the same stream each time
        ASSERT_EQ(RunCommand(ffmpeg, &y4m), 0) << y4m;
        const CommandOutcome info = RunHuemimic(dir.Root(), "-i --eval 'Y4MSource(\"-\", frames=4)'", ffmpeg);
        EXPECT_NE(info.out.find(std::string("pixel_type: ") + format.pixel_type + "\n"), std::string::npos)
            << info.out << info.err;
        const CommandOutcome piped = RunHuemimic(dir.Root(), "--eval 'Y4MSource(\"-\", frames=4)' -", ffmpeg);
        ASSERT_EQ(piped.status, 0) << piped.err;
        // Header tags aside (ffmpeg adds XYSCSS), the samples are ffmpeg's own.
        const auto samples = [](const std::string& stream) { return stream.substr(stream.find('\n') + 1); };
        EXPECT_EQ(Difference(samples(piped.out), samples(y4m)), "");
    }
}

// The README's pipeline for 10-bit footage, with a script that passes the
// clip through: the frames come out as they went in, the audio is copied and
// the colour tags Y4M does not hold are set again.
TEST(FormatsPipeline, TheReadmePipelineCarriesTenBitVideoAudioAndColourTags) {
    ScratchDirectory dir;
    WriteFile(dir.Path("match.avs"), "Y4MSource(\"-\", frames=12)\n");
    for (const char* profile :
         {"-pix_fmt yuv420p10le -profile:v high10", "-pix_fmt yuv422p10le -profile:v high422"}) {
        SCOPED_TRACE(profile);
        std::string output;
        ASSERT_EQ(
            RunCommand("cd " + ShellQuote(dir.Root()) +
                           " && ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=96x64:rate=25 -f lavfi "
                           "-i sine=frequency=440:sample_rate=48000 -t 0.48 -c:v libx264 " +
                           profile +
                           " -color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020nc -c:a aac "
                           "in10.mkv",
                       &output),
            0)
            << output;
        const CommandOutcome piped = RunHuemimic(
            dir.Root(),
            "match.avs - | ffmpeg -v error -y -i - -i in10.mkv -map 0:v -map 1:a -c:a copy -color_primaries "
            "bt2020 -color_trc smpte2084 -colorspace bt2020nc -c:v ffv1 out.mkv",
            "ffmpeg -nostdin -v error -i in10.mkv -fps_mode passthrough -strict -1 -f yuv4mpegpipe -");
        ASSERT_EQ(piped.status, 0) << piped.err;
        std::string streams;
        RunCommand(
            "ffprobe -v error -show_entries stream=codec_name,pix_fmt,color_primaries,color_transfer,"
            "color_space -of csv=p=0 " +
                ShellQuote(dir.Path("out.mkv")),
            &streams);
        const std::string pix_fmt = std::string(profile).substr(9, std::string(profile).find(' ', 9) - 9);
        EXPECT_EQ(streams, "ffv1," + pix_fmt + ",bt2020nc,smpte2084,bt2020\naac\n");
        std::string in_frames, out_frames;
        ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -i " + ShellQuote(dir.Path("in10.mkv")) +
                                 " -fps_mode passthrough -f rawvideo -",
                             &in_frames),
                  0);
        ASSERT_EQ(
            RunCommand("ffmpeg -nostdin -v error -i " + ShellQuote(dir.Path("out.mkv")) + " -f rawvideo -",
                       &out_frames),
            0);
        EXPECT_EQ(in_frames.size(), std::size_t{96 * 64 * 2} * (pix_fmt == "yuv420p10le" ? 3 : 4) / 2 * 12);
        EXPECT_EQ(Difference(out_frames, in_frames), "");
    }
}

}  // namespace
