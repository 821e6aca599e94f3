/*
 * Checks ApplyAMP, called by name through a test host, against frames worked out here and against
 * exact error texts. Each table row writes its bytes to a scratch file and makes the filter from
 * it; a good row then compares a frame with the source mapped through those same bytes, while a
 * bad row expects the call itself to fail. Both tables draw on one set of text files: whole ones
 * must be refused, damaged ones must be taken as curves. A file has to be written before the call,
 * since the filter must keep the curve it read then.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "histogram/channel_histogram_file.h"
#include "histogram/deep_histogram_file.h"
#include "histogram/polar_histogram_file.h"
#include "matching/curve_file.h"
#include "matching/deep_curve_file.h"
#include "tests/support/format_refusals.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// For RGB32 only the first entry is used, as a packed frame has a single plane.
constexpr int kPlanes[3] = {PLANAR_Y, PLANAR_U, PLANAR_V};
// The order affects only the plane number in a failure message, because all three planes go
// through the same curve.
constexpr int kRGBPlanes[3] = {PLANAR_G, PLANAR_B, PLANAR_R};

// The cast keeps the sum modulo 256: x = 33, y = 5 and plane 1 give 165 + 85 + 29 = 279, stored as
// 23.
std::uint8_t Pattern(int plane, int x, int y) {
    return static_cast<std::uint8_t>(x * 5 + y * 17 + plane * 29);
}

// Only the low eight bits of each result are kept, so callers may pass formulas that run past 255:
// v * 3 + 1 at v = 100 is 301 and becomes 45.
std::string Bytes(int count, const std::function<int(int)>& byte_at) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>(byte_at(i)));
    return bytes;
}

// The text files of ours that a curve map might be mistaken for.
struct TextFiles {
    std::string yuv, crlf_yuv, rgb, ten_bit, polar, curves, ten_bit_curves;

    // The texts come from the library's own writers, so they follow any change of the file
    // formats. The numbers inside are arbitrary; only their form matters to the tests.
    TextFiles() {
        ChannelHistogram channels{};
        for (Distribution& row : channels) {
            for (std::size_t v = 0; v < 256; ++v) row[v] = static_cast<double>(v % 7 + 1) / 1024;
        }
        DeepChannelHistogram deep{10, {}};
        // A 10-bit row needs 1024 levels, in step with the depth given above; the same holds for
        // the deep curves below.
        for (LevelDistribution& row : deep.channels) row.assign(1024, 1.0 / 1024);
        PolarHistogram polar_histogram;
        polar_histogram.luma = channels[0];
        polar_histogram.chroma[90][160] = 1.0;
        ChannelCurveSet curve_set{};
        for (Curve& curve : curve_set) {
            for (std::size_t v = 0; v < 256; ++v) curve[v] = static_cast<std::uint8_t>(255 - v);
        }
        DeepChannelCurveSet deep_curves{10, {}};
        for (DeepCurve& curve : deep_curves.curves) curve.assign(1024, 7);
        std::ostringstream out[6];
        WriteYUVHistogram(out[0], channels);
        WriteRGBHistogram(out[1], channels);
        WriteDeepYUVHistogram(out[2], deep);
        WritePolarHistogramFile(out[3], polar_histogram);
        WriteCurveFile(out[4], curve_set);
        WriteDeepCurveFile(out[5], deep_curves);
        yuv = out[0].str();
        rgb = out[1].str();
        ten_bit = out[2].str();
        polar = out[3].str();
        curves = out[4].str();
        ten_bit_curves = out[5].str();
        // Rebuilds the text with CR LF line ends, to show that a file is recognised whichever line
        // ends it has.
        for (const char c : yuv) crlf_yuv += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
};

// `file` holds the contents to write, not a path.
struct MapCase {
    std::string name;
    int pixel_type;
    std::string file;
};

// The file's first 256 bytes are the curve: on YV12 for the Y plane only, on
// RGB32 for bytes 0, 1 and 2 of every pixel; U, V and alpha keep their values.
TEST(ApplyAMP, MapsThroughTheFirst256BytesOfTheFile) {
    const std::string identity = Bytes(256, [](int v) { return v; });
    const std::string zeros(256, '\0');
    // No value maps to itself (10 goes to 245), so a sample left unmapped by mistake cannot pass.
    const std::string reversed = Bytes(256, [](int v) { return 255 - v; });
    // Past byte 256 a different curve, which must be ignored.
    const std::string long_file = reversed + Bytes(744, [](int v) { return v * 3 + 1; });
    // Bytes that could be text but make none of our files as a whole: they
    // are a curve like any other.
    const std::string digits = Bytes(256, [](int v) { return "0123456789 \t\n"[v % 13]; });
    const TextFiles text;
    const std::vector<MapCase> cases = {
        {"identity on YV12", VideoInfo::CS_YV12, identity},
        {"identity on RGB32", VideoInfo::CS_BGR32, identity},
        {"zeros on YV12", VideoInfo::CS_YV12, zeros},
        {"zeros on RGB32", VideoInfo::CS_BGR32, zeros},
        {"1000 bytes on I420", VideoInfo::CS_I420, long_file},
        {"1000 bytes on RGB32", VideoInfo::CS_BGR32, long_file},
        {"digits and blanks", VideoInfo::CS_YV12, digits},
        {"digits and blanks, and more of them", VideoInfo::CS_BGR32, digits + digits + digits},
        {"a channel histogram file cut short", VideoInfo::CS_YV12, text.yuv.substr(0, 1000)},
        {"a channel histogram file with a line missing", VideoInfo::CS_YV12,
         text.yuv.substr(0, text.yuv.rfind("V\t"))},
        {"a polar histogram file cut short", VideoInfo::CS_BGR32,
         text.polar.substr(0, text.polar.size() - 9)},
        {"a curve file without its last block", VideoInfo::CS_YV12,
         text.curves.substr(0, text.curves.rfind("V"))},
        {"a curve file whose levels skip one", VideoInfo::CS_YV12,
         [&] {
             // Cuts the first line for level 17, from the line break before it up to the one
             // before level 18, so the levels run from 16 to 18. If either mark were absent, the
             // search would give npos and the test would not make the file it means to.
             std::string skipped = text.curves;
             skipped.erase(skipped.find("\n17: "), skipped.find("\n18: ") - skipped.find("\n17: "));
             return skipped;
         }()},
        {"a channel histogram file after a byte that is no text", VideoInfo::CS_YV12,
         std::string(1, '\x01') + text.yuv},
        {"reversed on YV16", VideoInfo::CS_YV16, reversed},
        {"reversed on YV24", VideoInfo::CS_YV24, reversed},
        {"reversed on RGBP8", VideoInfo::CS_RGBP8, reversed},
    };
    TestHost host;
    ScratchDirectory scratch;
    for (const MapCase& row : cases) {
        // One path serves every row and is overwritten each time, which works because a row is
        // finished with its filter before the next begins.
        const std::string path = scratch.Path("curve.amp");
        WriteFile(path, row.file);
        const VideoInfo vi = MakeVideoInfo(row.pixel_type, 34, 6, 2);
        const PClip clip = MakeClip(&host.Env(), vi, Pattern);
        const PClip filter = host.Call("ApplyAMP", {clip, path}).AsClip();
        // An empty clip would be dereferenced just below, so the test stops here.
        ASSERT_TRUE(filter) << row.name;
        const PVideoFrame in = clip->GetFrame(1, &host.Env());
        const PVideoFrame out = filter->GetFrame(1, &host.Env());
        // Planar RGB: every colour plane goes through the curve.
        const int* planes = vi.IsPlanarRGB() ? kRGBPlanes : kPlanes;
        // Packed RGB32 has one plane with all its channels, so the loop runs once for it.
        for (int p = 0; p < (vi.IsPlanar() ? 3 : 1); ++p) {
            const std::vector<std::uint8_t> before = PlaneBytes(in, planes[p]);
            std::vector<std::uint8_t> expected = before;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                // In RGB32 byte 3 of each pixel is alpha. A row is 34 * 4 = 136 bytes, a multiple
                // of 4, so i % 4 names the channel in every row. On YUV only Y is mapped.
                const bool mapped = vi.IsRGB32() ? i % 4 != 3 : vi.IsPlanarRGB() || planes[p] == PLANAR_Y;
                // The source byte is the index into the file: with the reversed curve, 10 reads
                // byte 10, which is 245. Each file in the table has at least 256 bytes, so the
                // index is in range.
                if (mapped) expected[i] = static_cast<std::uint8_t>(row.file[before[i]]);
            }
            EXPECT_EQ(PlaneBytes(out, planes[p]), expected) << row.name << ", plane " << p;
            // Compares with the untouched source as well, so that the identity rows do not rest on
            // the mapping worked out above.
            if (row.file == identity) {
                EXPECT_EQ(PlaneBytes(out, planes[p]), before) << row.name;
            }
        }
    }
}

// The file is replaced after the filter is made but before a frame is asked for. The frame must
// still hold 7 from the first contents, not 9.
TEST(ApplyAMP, ReadsTheFileOnceWhenCalled) {
    TestHost host;
    ScratchDirectory scratch;
    const std::string path = scratch.Path("curve.amp");
    WriteFile(path, std::string(256, '\x07'));
    const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_YV12, 8, 4, 1);
    const PClip filter = host.Call("ApplyAMP", {MakeClip(&host.Env(), vi, Pattern), path}).AsClip();
    WriteFile(path, std::string(256, '\x09'));
    const std::vector<std::uint8_t> y = PlaneBytes(filter->GetFrame(0, &host.Env()), PLANAR_Y);
    EXPECT_EQ(y, std::vector<std::uint8_t>(y.size(), 7));
}

struct RefusalCase {
    std::string name;
    int pixel_type;
    std::string file;  // written to "x.amp" when not "missing"; "dir" makes a directory
    std::string message;
};

TEST(ApplyAMP, RefusesWhatCannotBeACurve) {
    TestHost host;
    ScratchDirectory scratch;
    const std::string path = scratch.Path("x.amp");
    const TextFiles text;
    // Builds the expected text around the scratch path, which differs from run to run; only the
    // kind of file varies between rows.
    const auto text_refusal = [&](const std::string& kind) {
        return "ApplyAMP: cannot read curve map file '" + path + "': it is " + kind +
               "; ApplyAMP takes a 256-byte curve map";
    };
    const std::vector<RefusalCase> cases = {
        {"missing file", VideoInfo::CS_YV12, "missing",
         "ApplyAMP: cannot read curve map file '" + path + "': No such file or directory"},
        {"directory", VideoInfo::CS_BGR32, "dir",
         "ApplyAMP: cannot read curve map file '" + path + "': Is a directory"},
        {"10 bytes", VideoInfo::CS_YV12, std::string(10, 'a'),
         "ApplyAMP: '" + path + "' holds 10 bytes; a curve map file needs 256."},
        {"255 bytes", VideoInfo::CS_BGR32, std::string(255, 'a'),
         "ApplyAMP: '" + path + "' holds 255 bytes; a curve map file needs 256."},
        {"1 byte", VideoInfo::CS_I420, "a",
         "ApplyAMP: '" + path + "' holds 1 byte; a curve map file needs 256."},
        {"empty file", VideoInfo::CS_YV12, "",
         "ApplyAMP: '" + path + "' holds 0 bytes; a curve map file needs 256."},
        // The format test comes before the file is read.
        {"YUY2 with a missing file", VideoInfo::CS_YUY2, "missing",
         RefusalOf("ApplyAMP", kTakesEightBitYUVOrRGB, "YUY2")},
        {"RGB24 with a short file", VideoInfo::CS_BGR24, std::string(10, 'a'),
         RefusalOf("ApplyAMP", kTakesEightBitYUVOrRGB, "RGB24")},
        {"YUY2 with a good file", VideoInfo::CS_YUY2, std::string(256, 'a'),
         RefusalOf("ApplyAMP", kTakesEightBitYUVOrRGB, "YUY2")},
        // Text files of ours, whose first 256 bytes would make a curve of text.
        {"a channel histogram file", VideoInfo::CS_YV12, text.yuv, text_refusal("a channel histogram file")},
        {"a channel histogram file with CR LF", VideoInfo::CS_BGR32, text.crlf_yuv,
         text_refusal("a channel histogram file")},
        {"an RGB channel histogram file", VideoInfo::CS_BGR32, text.rgb,
         text_refusal("a channel histogram file")},
        {"a 10-bit channel histogram file", VideoInfo::CS_YV12, text.ten_bit,
         text_refusal("a channel histogram file")},
        {"a polar histogram file", VideoInfo::CS_I420, text.polar, text_refusal("a polar histogram file")},
        {"a curve file", VideoInfo::CS_YV12, text.curves, text_refusal("a curve file")},
        {"a 10-bit curve file", VideoInfo::CS_BGR32, text.ten_bit_curves, text_refusal("a curve file")},
        {"10 bits with a good file", VideoInfo::CS_YUV420P10, std::string(256, 'a'),
         ApplyAMPDepthRefusalOf(10)},
    };
    for (const RefusalCase& row : cases) {
        // The row before may have left a file or a directory here, so both are cleared; for a
        // "missing" row nothing is then put back.
        std::filesystem::remove_all(path);
        if (row.file == "dir") {
            std::filesystem::create_directory(path);
        } else if (row.file != "missing") {
            WriteFile(path, row.file);
        }
        const PClip clip = MakeClip(&host.Env(), MakeVideoInfo(row.pixel_type, 8, 4, 1), Pattern);
        SCOPED_TRACE(row.name);
        // No frame is requested: the error must come from the call, with the text the row gives.
        EXPECT_HOST_ERROR(host.Call("ApplyAMP", {clip, path}), row.message);
    }
}

}  // namespace
