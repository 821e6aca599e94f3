/*
 * Calls the script function BlankClip by name through a TestHost and checks the clip that comes
 * back: its VideoInfo and the samples of its frame 0. Most tests are tables of arguments and
 * expected results, run row by row against one host, with SCOPED_TRACE naming the row that fails.
 * Two helpers read the pixels: PlaneRepeats compares bytes with a repeating pattern, and
 * PlaneSamples joins bytes into samples for the deeper formats. The remaining tests cover argument
 * order, frame rate fractions, size rules and the exact text of each refusal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "frameserver/environment/pixel_types.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// True when every visible byte of the plane repeats `pattern` from the start of each row.
::testing::AssertionResult PlaneRepeats(const PVideoFrame& frame, int plane,
                                        const std::vector<int>& pattern) {
    // The modulo below needs PlaneBytes to give the rows back to back, GetRowSize bytes each, with
    // no pitch padding between them.
    const int row_size = frame->GetRowSize(plane);
    const std::vector<std::uint8_t> bytes = PlaneBytes(frame, plane);
    // An empty plane must fail, because the loop would otherwise run zero times and report
    // success.
    if (bytes.empty()) return ::testing::AssertionFailure() << "plane " << plane << " is empty";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The pattern restarts at each row: with 34 RGB24 pixels a row has 102 bytes, so byte 102
        // is x 0 of the second row and is compared with pattern[0].
        const int x = static_cast<int>(i % static_cast<std::size_t>(row_size));
        const int expected = pattern[static_cast<std::size_t>(x) % pattern.size()];
        if (bytes[i] != expected) {
            // The reported index counts from the start of the plane, not of the row. The int cast
            // makes the byte print as a number instead of a character.
            return ::testing::AssertionFailure() << "plane " << plane << " byte " << i << " is "
                                                 << int(bytes[i]) << ", expected " << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

// With no arguments at all, each property falls back to its default. 240 frames at 25/1 play for
// 9.6 seconds.
TEST(BlankClip, DefaultsToTenSecondsOfBlackYV12) {
    TestHost host;
    const PClip clip = host.Call("BlankClip", {}).AsClip();
    // An ASSERT, because the lines below dereference the clip.
    ASSERT_TRUE(clip);
    const VideoInfo& vi = clip->GetVideoInfo();
    EXPECT_EQ(vi.width, 640);
    EXPECT_EQ(vi.height, 480);
    EXPECT_EQ(vi.num_frames, 240);
    EXPECT_EQ(vi.pixel_type, VideoInfo::CS_YV12);
    EXPECT_EQ(vi.fps_numerator, 25u);
    EXPECT_EQ(vi.fps_denominator, 1u);
    const PVideoFrame frame = clip->GetFrame(0, &host.Env());
    EXPECT_EQ(frame->GetRowSize(PLANAR_Y), 640);
    // YV12 halves the chroma planes in both directions, so 480 luma rows give 240 rows of U.
    EXPECT_EQ(frame->GetHeight(PLANAR_U), 240);
    // Black in studio range is luma 16, not 0, and 128 is the chroma value without colour.
    EXPECT_TRUE(PlaneRepeats(frame, PLANAR_Y, {16}));
    EXPECT_TRUE(PlaneRepeats(frame, PLANAR_U, {128}));
    EXPECT_TRUE(PlaneRepeats(frame, PLANAR_V, {128}));
}

// Runs each row as one BlankClip call and compares the planes listed for it, covering planar and
// packed layouts, both colour arguments and the default colour.
TEST(BlankClip, FillsEachLayoutWithTheColour) {
    struct Row {
        std::string pixel_type;
        std::string argument;  // "color", "color_yuv" or "" for the default
        // Packed as 0xRRGGBB for color and 0xYYUUVV for color_yuv: 0x515AF0 is Y 0x51 = 81, U 0x5A
        // = 90, V 0xF0 = 240. RGB32 takes its fourth byte from the top of the value, so 0x80112233
        // is stored as 33 22 11 80.
        int value;
        // Packed layouts have one entry holding the interleaved bytes of a pixel or pixel pair: B,
        // G, R for RGB24 and Y, U, Y, V for YUY2. The entry is read through PLANAR_Y.
        std::vector<std::vector<int>> planes;  // pattern per plane in Y, U, V order
    };
    // Red is Y 81, U 90, V 240 in studio-range BT.601; white is Y 235 with neutral chroma.
    const std::vector<Row> rows = {
        {"YV12", "color", 0xFF0000, {{81}, {90}, {240}}},
        {"YV12", "color", 0xFFFFFF, {{235}, {128}, {128}}},
        {"YV12", "color_yuv", 0x515AF0, {{81}, {90}, {240}}},
        {"I420", "color", 0xFF0000, {{81}, {90}, {240}}},
        {"i420", "color_yuv", 0x204060, {{0x20}, {0x40}, {0x60}}},
        {"RGB32", "", 0, {{0, 0, 0, 0}}},
        {"RGB32", "color", 0x123456, {{0x56, 0x34, 0x12, 0}}},
        {"rgb32", "color", static_cast<int>(0x80112233u), {{0x33, 0x22, 0x11, 0x80}}},
        {"RGB32", "color_yuv", 0xEB8080, {{255, 255, 255, 0}}},
        {"RGB24", "color", 0x123456, {{0x56, 0x34, 0x12}}},
        {"RGB24", "color_yuv", 0x108080, {{0, 0, 0}}},
        {"YUY2", "", 0, {{16, 128, 16, 128}}},
        {"YUY2", "color", 0xFF0000, {{81, 90, 81, 240}}},
        {"YUY2", "color_yuv", 0x515AF0, {{81, 90, 81, 240}}},
    };
    TestHost host;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pixel_type + " " + row.argument);
        // Width and height are both even because the same size has to be accepted for YV12 and
        // YUY2 as well as RGB.
        std::vector<NamedArgument> named = {{"width", 34}, {"height", 6}, {"pixel_type", row.pixel_type}};
        // Rows without an argument name pass no colour at all, so they test the default and their
        // value is ignored.
        if (!row.argument.empty()) named.push_back({row.argument, row.value});
        const PClip clip = host.Call("BlankClip", {}, named).AsClip();
        // Names are taken in either case: "i420" and "rgb32" must give the type that
        // PixelTypeFromName finds for them.
        EXPECT_EQ(clip->GetVideoInfo().pixel_type, PixelTypeFromName(row.pixel_type));
        const PVideoFrame frame = clip->GetFrame(0, &host.Env());
        const int planes[3] = {PLANAR_Y, PLANAR_U, PLANAR_V};
        for (std::size_t p = 0; p < row.planes.size(); ++p) {
            EXPECT_TRUE(PlaneRepeats(frame, planes[p], row.planes[p]));
        }
    }
}

// The frames are all alike, so the clip hands out one shared frame object instead of a new one for
// each number.
TEST(BlankClip, ServesTheSameFrameForEveryNumber) {
    TestHost host;
    const PClip clip = host.Call("BlankClip", {}, {{"length", 3}, {"pixel_type", "RGB24"}}).AsClip();
    const PVideoFrame first = clip->GetFrame(0, &host.Env());
    // Compares addresses, not contents. Holding `first` keeps that frame alive, so a match can't
    // come from a new frame placed at a freed address.
    EXPECT_EQ(clip->GetFrame(2, &host.Env()).get(), first.get());
    EXPECT_EQ(clip->GetVideoInfo().num_frames, 3);
}

// Fixes the positional order width, height, length, pixel_type. Scripts that pass arguments
// without names depend on it.
TEST(BlankClip, TakesArgumentsByPosition) {
    TestHost host;
    // Copied by value, since GetVideoInfo returns a reference into the clip and the temporary clip
    // is released at the end of this statement.
    const VideoInfo vi = host.Call("BlankClip", {320, 200, 5, "YUY2"}).AsClip()->GetVideoInfo();
    EXPECT_EQ(vi.width, 320);
    EXPECT_EQ(vi.height, 200);
    EXPECT_EQ(vi.num_frames, 5);
    EXPECT_EQ(vi.pixel_type, VideoInfo::CS_YUY2);
}

// Decimal rates become exact fractions in lowest terms: 12.5 is 25/2 and 15.25 is 61/4. The usual
// short forms of NTSC rates map to their 1001 fractions, so 29.97 gives 30000/1001 and not
// 2997/100.
TEST(BlankClip, KeepsTheFrameRateAsAFraction) {
    struct Row {
        // An AVSValue so that the table can hold both an int (30) and floats (50.0). The last row,
        // 1e6, is the highest rate accepted; RefusesBadArguments covers values beyond the range.
        AVSValue fps;
        unsigned numerator;
        unsigned denominator;
    };
    const std::vector<Row> rows = {
        {AVSValue(30), 30, 1},           {AVSValue(50.0), 50, 1},        {AVSValue(29.97), 30000, 1001},
        {AVSValue(23.976), 24000, 1001}, {AVSValue(59.94), 60000, 1001}, {AVSValue(12.5), 25, 2},
        {AVSValue(0.5), 1, 2},           {AVSValue(15.25), 61, 4},       {AVSValue(1e6), 1000000, 1},
    };
    TestHost host;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fps.AsFloat());
        const VideoInfo vi = host.Call("BlankClip", {}, {{"fps", row.fps}}).AsClip()->GetVideoInfo();
        EXPECT_EQ(vi.fps_numerator, row.numerator);
        EXPECT_EQ(vi.fps_denominator, row.denominator);
    }
}

// Each row has one call that must be refused and its complete message. Sizes left out show up in
// the messages with their defaults, as in 641x480, and so does the default type YV12.
TEST(BlankClip, RefusesBadArguments) {
    struct Row {
        std::vector<NamedArgument> named;
        // Compared as a whole, so a change of wording, or of the list of types, has to be made
        // here too. The row with color 0 shows that being given is what counts: 0 still clashes
        // with color_yuv. 32768x16384 has twice as many samples as the limit of 16384 x 16384.
        std::string message;
    };
    const std::vector<Row> rows = {
        {{{"pixel_type", "NV12"}},
         "BlankClip: pixel_type 'NV12' is not one of YV12, I420, YV16, YV24, YUV420P10 ... YUV444P16, "
         "RGBP8 ... RGBP16, Y8 ... Y16, RGB32, RGB24, YUY2"},
        {{{"pixel_type", ""}},
         "BlankClip: pixel_type '' is not one of YV12, I420, YV16, YV24, YUV420P10 ... YUV444P16, "
         "RGBP8 ... RGBP16, Y8 ... Y16, RGB32, RGB24, YUY2"},
        {{{"width", 641}}, "BlankClip: YV12 needs an even width and height, not 641x480"},
        {{{"height", 481}, {"pixel_type", "I420"}},
         "BlankClip: I420 needs an even width and height, not 640x481"},
        {{{"width", 33}, {"pixel_type", "YUY2"}}, "BlankClip: YUY2 needs an even width, not 33x480"},
        {{{"width", 33}, {"pixel_type", "YUV422P10"}},
         "BlankClip: YUV422P10 needs an even width, not 33x480"},
        {{{"height", 7}, {"pixel_type", "YUV420P16"}},
         "BlankClip: YUV420P16 needs an even width and height, not 640x7"},
        {{{"pixel_type", "YUV420P9"}},
         "BlankClip: pixel_type 'YUV420P9' is not one of YV12, I420, YV16, YV24, YUV420P10 ... YUV444P16, "
         "RGBP8 ... RGBP16, Y8 ... Y16, RGB32, RGB24, YUY2 (9-bit types are not taken; the depths are 8, 10, "
         "12, 14 and 16 bits)"},
        {{{"width", 0}}, "BlankClip: width and height must be above 0, not 0x480"},
        {{{"height", -2}}, "BlankClip: width and height must be above 0, not 640x-2"},
        {{{"length", -1}}, "BlankClip: length must not be negative, not -1"},
        {{{"width", 32768}, {"height", 16384}},
         "BlankClip: 32768x16384 is too large (at most 16384 x 16384 samples)"},
        {{{"fps", 0}}, "BlankClip: fps must be above 0 and at most 1000000"},
        {{{"fps", -25.0}}, "BlankClip: fps must be above 0 and at most 1000000"},
        {{{"fps", 2e6}}, "BlankClip: fps must be above 0 and at most 1000000"},
        {{{"color", 0}, {"color_yuv", 0x108080}}, "BlankClip: give color or color_yuv, not both"},
        {{{"colour", 0}}, "BlankClip: no argument named 'colour'"},
        {{{"pixel_type", 12}}, "BlankClip: argument 'pixel_type' must be a string, not an int"},
    };
    // One host serves all rows, so a refused call must leave it able to take the next one.
    TestHost host;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_HOST_ERROR(host.Call("BlankClip", {}, row.named), row.message);
    }
}

TEST(BlankClip, OddSizesAreFineWhereTheLayoutAllowsThem) {
    TestHost host;
    // These types have no subsampled chroma, so both dimensions may be odd.
    for (const char* type : {"RGB32", "RGB24", "YV24", "YUV444P12", "RGBP10", "Y16"}) {
        SCOPED_TRACE(type);
        const PClip clip =
            host.Call("BlankClip", {}, {{"width", 33}, {"height", 7}, {"pixel_type", type}}).AsClip();
        EXPECT_EQ(clip->GetVideoInfo().width, 33);
        EXPECT_EQ(clip->GetVideoInfo().height, 7);
    }
    // Here chroma is halved across but not down: the width has to be even, while the height may
    // stay at 7.
    for (const char* type : {"YUY2", "YV16", "YUV422P14"}) {
        SCOPED_TRACE(type);
        const PClip clip =
            host.Call("BlankClip", {}, {{"width", 34}, {"height", 7}, {"pixel_type", type}}).AsClip();
        EXPECT_EQ(clip->GetVideoInfo().height, 7);
    }
}

// The samples of a plane of any depth, row after row.
std::vector<int> PlaneSamples(const PVideoFrame& frame, int plane, int component_size) {
    // As in PlaneRepeats, these are the visible bytes of the plane. They become samples of one or
    // two bytes below.
    const std::vector<std::uint8_t> bytes = PlaneBytes(frame, plane);
    std::vector<int> samples;
    // Two-byte samples are stored low byte first: 0x00 0x51 gives 0x5100, which is 81 << 8. The
    // bound stops before an incomplete last sample, so bytes[i + 1] stays inside the vector.
    for (std::size_t i = 0; i + component_size <= bytes.size(); i += component_size)
        samples.push_back(component_size == 2 ? bytes[i] | bytes[i + 1] << 8 : bytes[i]);
    return samples;
}

// As in AviSynth+: 8-bit YUV values are shifted to the depth, RGB values
// stretched over its range (255 is the largest sample).
TEST(BlankClip, ScalesTheColourToDeeperSamplesAsAviSynthPlusDoes) {
    struct Row {
        const char* pixel_type;
        const char* argument;
        int value;
        // Expected values show the two ways of scaling. YUV 16 at 10 bits is 16 << 2 = 64. RGB 255
        // at 10 bits is 255 * 1023 / 255 = 1023, where a shift would reach only 1020, and 128
        // becomes 513 after integer division.
        std::vector<std::pair<int, int>> planes;  // plane and its one sample value
    };
    const std::vector<Row> rows = {
        {"YUV420P10", "", 0, {{PLANAR_Y, 64}, {PLANAR_U, 512}, {PLANAR_V, 512}}},
        {"YUV422P16", "color", 0xFF0000, {{PLANAR_Y, 81 << 8}, {PLANAR_U, 90 << 8}, {PLANAR_V, 240 << 8}}},
        {"YUV444P12", "color_yuv", 0xEB8080, {{PLANAR_Y, 235 << 4}, {PLANAR_U, 2048}, {PLANAR_V, 2048}}},
        {"YV16", "color_yuv", 0x204060, {{PLANAR_Y, 0x20}, {PLANAR_U, 0x40}, {PLANAR_V, 0x60}}},
        {"YV24", "color", 0xFF0000, {{PLANAR_Y, 81}, {PLANAR_U, 90}, {PLANAR_V, 240}}},
        {"RGBP8", "color", 0x123456, {{PLANAR_G, 0x34}, {PLANAR_B, 0x56}, {PLANAR_R, 0x12}}},
        {"RGBP10", "color", 0xFF8000, {{PLANAR_G, 128 * 1023 / 255}, {PLANAR_B, 0}, {PLANAR_R, 1023}}},
        {"RGBP16", "color", 0xFFFFFF, {{PLANAR_G, 65535}, {PLANAR_B, 65535}, {PLANAR_R, 65535}}},
        {"RGBP14", "color_yuv", 0x108080, {{PLANAR_G, 0}, {PLANAR_B, 0}, {PLANAR_R, 0}}},
        {"Y8", "color", 0xFF0000, {{PLANAR_Y, 81}}},
        {"Y14", "", 0, {{PLANAR_Y, 16 << 6}}},
    };
    TestHost host;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.pixel_type) + " " + row.argument);
        std::vector<NamedArgument> named = {{"width", 34}, {"height", 6}, {"pixel_type", row.pixel_type}};
        // The argument is a C string here, so its first character tells whether a colour is
        // passed.
        if (*row.argument != '\0') named.push_back({row.argument, row.value});
        const PClip clip = host.Call("BlankClip", {}, named).AsClip();
        // This reference points into the clip, which the local PClip keeps alive through the
        // checks below.
        const VideoInfo& vi = clip->GetVideoInfo();
        const PVideoFrame frame = clip->GetFrame(0, &host.Env());
        for (const auto& [plane, value] : row.planes) {
            const std::vector<int> samples = PlaneSamples(frame, plane, vi.ComponentSize());
            // Checks the size first, because front() in the message below needs at least one
            // sample. For YUV420P10 at 34x6 the U plane has 34 bytes per row, thus 17 samples,
            // times 3 rows = 51.
            ASSERT_EQ(samples.size(), static_cast<std::size_t>(vi.RowSize(plane) / vi.ComponentSize() *
                                                               vi.PlaneHeight(plane)))
                << "plane " << plane;
            // The plane is uniform exactly when the number of matching samples equals the number
            // of samples.
            EXPECT_EQ(std::count(samples.begin(), samples.end(), value), static_cast<long>(samples.size()))
                << "plane " << plane << " holds " << samples.front() << ", expected " << value;
        }
    }
}

}  // namespace
