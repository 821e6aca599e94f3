/*
 * Runs Huemimic, and PolarHuemimic for its depth check, through a host environment on small
 * generated clips. The usual path is to have a writer function measure a source and a target clip
 * into files in a scratch directory, then call the filter with the clip and the two paths. Results
 * are judged by measuring the output again, by comparing its bytes with curves computed from the
 * same files, or by the exact error text. Hosts and scratch directories are local to a test or to
 * one pass of its outer loop, so no clip or file carries over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frameserver/environment/pixel_types.h"
#include "histogram/channel_histogram_file.h"
#include "kernels/channel_flags.h"
#include "matching/match_curve.h"
#include "tests/support/format_refusals.h"
#include "tests/support/input_error.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// A position in this array is also the channel number on a planar clip: entry p goes with curve p
// and flag p. For RGB32 the loops below use entry 0 alone, because its channels share one
// interleaved plane.
constexpr int kPlanes[3] = {PLANAR_Y, PLANAR_U, PLANAR_V};

// A dark clip with narrow channels, to be matched to a bright, wide one.
std::uint8_t Dark(int plane, int x, int y) {
    // U stays in 100-119 and V in 140-169. In the default branch three columns of four lie in
    // 40-99, while every fourth holds 200 - y, far above the others. The tallest clip here has 48
    // rows, so that value falls no lower than 153; from row 201 on it would go negative and wrap.
    switch (plane) {
        case PLANAR_U:
            return static_cast<std::uint8_t>(100 + (x + y) % 20);
        case PLANAR_V:
            return static_cast<std::uint8_t>(140 + (2 * x + y) % 30);
        default:
            return static_cast<std::uint8_t>(x % 4 == 3 ? 200 - y : 40 + (3 * x + 5 * y) % 60);
    }
}

// The modulo sets the width of each range and the offset its start: U 60-159, V 90-199, anything
// else 100-219. No sample reaches 0 or 255, so a test that needs those levels has to plant them.
std::uint8_t Bright(int plane, int x, int y) {
    switch (plane) {
        case PLANAR_U:
            return static_cast<std::uint8_t>(60 + (x * x + y) % 100);
        case PLANAR_V:
            return static_cast<std::uint8_t>(90 + (x + 3 * y) % 110);
        default:
            return static_cast<std::uint8_t>(100 + (7 * x + 3 * y + x * y) % 120);
    }
}

// True for packed RGB32 only. RGB24 and the planar RGB types give false, so a test that uses this
// to pick a reader or a byte layout has to keep to the formats in kFormats, or stop before the
// answer matters.
bool IsRGB(int pixel_type) { return pixel_type == VideoInfo::CS_BGR32; }

// The caller states which kind of file it is, derived from the clip's format; nothing here detects
// it. A reader given the labels of the other kind refuses the text.
ChannelHistogram ReadHistogram(const std::string& path, bool rgb) {
    std::ifstream in(path);
    ChannelHistogram histogram{};
    if (rgb) {
        ReadRGBHistogram(in, histogram);
    } else {
        ReadYUVHistogram(in, histogram);
    }
    return histogram;
}

// How far one distribution's mass must move, in levels, to become the other.
double MovedMass(const Distribution& a, const Distribution& b) {
    double cumulative_a = 0.0;
    double cumulative_b = 0.0;
    double moved = 0.0;
    // The running difference at a level is the mass that still has to cross to the next one, so
    // the sum of its absolute values is mass times distance. With all of a at level 10 and all of
    // b at level 13, the difference is 1 at levels 10, 11 and 12, and the result is 3.
    for (int level = 0; level < 256; ++level) {
        cumulative_a += a[level];
        cumulative_b += b[level];
        moved += std::fabs(cumulative_a - cumulative_b);
    }
    return moved;
}

struct ClipFormat {
    const char* name;
    int pixel_type;
};

// YV12 and I420 hold the same planes but store the two chroma planes in opposite order, so a
// filter that went by storage order instead of plane name would fail on one of them. RGB32 covers
// the interleaved layout.
const std::vector<ClipFormat> kFormats = {
    {"YV12", VideoInfo::CS_YV12}, {"I420", VideoInfo::CS_I420}, {"RGB32", VideoInfo::CS_BGR32}};

// Measure both clips, match one to the other, measure the result: its
// histogram must lie far closer to the target's than the input's did.
TEST(Huemimic, BringsTheClipsHistogramCloseToTheTarget) {
    for (const ClipFormat& format : kFormats) {
        SCOPED_TRACE(format.name);
        TestHost host;
        ScratchDirectory scratch;
        const VideoInfo vi = MakeVideoInfo(format.pixel_type, 64, 48, 3);
        const PClip dark = MakeClip(&host.Env(), vi, Dark);
        const PClip bright = MakeClip(&host.Env(), vi, Bright);
        const std::string a = scratch.Path("a.hist");
        const std::string b = scratch.Path("b.hist");
        // Both files have to be written before the filter is called, since a missing one makes the
        // call fail.
        host.Call("WriteHistogram", {dark, a});
        host.Call("WriteHistogram", {bright, b});

        const PClip matched = host.Call("Huemimic", {dark, a, b}).AsClip();
        // Fatal on failure, because the next line dereferences the clip.
        ASSERT_TRUE(matched);
        const VideoInfo& out = matched->GetVideoInfo();
        EXPECT_EQ(out.pixel_type, vi.pixel_type);
        EXPECT_EQ(out.width, vi.width);
        EXPECT_EQ(out.height, vi.height);
        EXPECT_EQ(out.num_frames, vi.num_frames);
        host.Call("WriteHistogram", {matched, scratch.Path("out.hist")});

        const bool rgb = IsRGB(format.pixel_type);
        const ChannelHistogram before = ReadHistogram(a, rgb);
        const ChannelHistogram target = ReadHistogram(b, rgb);
        const ChannelHistogram after = ReadHistogram(scratch.Path("out.hist"), rgb);
        for (int k = 0; k < 3; ++k) {
            const double distance_before = MovedMass(before[k], target[k]);
            const double distance_after = MovedMass(after[k], target[k]);
            // The comparison is strict, so a channel whose two histograms agreed from the start
            // would fail with 0 < 0. Dark and Bright therefore have to differ in every channel.
            EXPECT_LT(distance_after, distance_before / 10)
                << "channel " << k << ": before " << distance_before << " levels, after " << distance_after;
        }
    }
}

// The 10-bit form of a histogram file: each level's count split over the
// four 10-bit levels it covers, unevenly.
std::string TenBitFile(const std::string& eight_bit_path) {
    std::istringstream in(ReadFile(eight_bit_path));
    std::string deep, word;
    // Extraction drops tabs and line ends, so the layout is rebuilt: a newline before each label
    // but the first, a tab after each token and one newline at the end. A token that is neither a
    // label nor a number makes stod throw.
    while (in >> word) {
        if (word == "Y" || word == "U" || word == "V") {
            deep += (deep.empty() ? "" : "\n") + word + "\t";
            continue;
        }
        const double value = std::stod(word);
        // The shares add up to 1 and are powers of two, so the split loses nothing: a count of 8
        // at level v becomes 4, 2, 1 and 1 at levels 4v to 4v + 3. The 256 entries of a channel
        // grow to 1024.
        for (const double part : {0.5, 0.25, 0.125, 0.125}) {
            std::ostringstream share;
            // Seventeen significant digits bring a double back unchanged when it is read again;
            // the default of six would round large or fractional counts.
            share.precision(17);
            share << value * part << '\t';
            deep += share.str();
        }
    }
    return deep + "\n";
}

// A target of another depth is brought to the clip's levels first; a source
// of another depth cannot index the clip's samples.
TEST(Huemimic, TakesTargetsOfAnyDepthAndOnlyASourceOfTheClips) {
    TestHost host;
    ScratchDirectory scratch;
    const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_YV12, 64, 48, 2);
    const PClip dark = MakeClip(&host.Env(), vi, Dark);
    const PClip bright = MakeClip(&host.Env(), vi, Bright);
    const std::string a = scratch.Path("a.hist"), b = scratch.Path("b.hist"), b10 = scratch.Path("b10.hist");
    host.Call("WriteHistogram", {dark, a});
    host.Call("WriteHistogram", {bright, b});
    WriteFile(b10, TenBitFile(b));

    const PVideoFrame eight = host.Call("Huemimic", {dark, a, b}).AsClip()->GetFrame(1, &host.Env());
    const PVideoFrame ten = host.Call("Huemimic", {dark, a, b10}).AsClip()->GetFrame(1, &host.Env());
    // Adding up the four parts of each level must restore the 8-bit histogram, so both targets
    // have to lead to the same bytes.
    for (const int plane : kPlanes) EXPECT_EQ(PlaneBytes(ten, plane), PlaneBytes(eight, plane)) << plane;
    // Guards the comparison above, which two calls that changed nothing would also pass.
    EXPECT_NE(PlaneBytes(eight, PLANAR_Y), PlaneBytes(dark->GetFrame(1, &host.Env()), PLANAR_Y));

    // Here the 10-bit file stands first, as the source, and is refused although it was accepted as
    // the target.
    EXPECT_HOST_ERROR(host.Call("Huemimic", {dark, b10, b}),
                      "Huemimic: the source histogram is 10-bit but the clip is 8-bit ('" + b10 +
                          "'); measure the source at the clip's depth");
}

// The named arguments go to the call as they are, and expected holds the flags they should amount
// to. A flag that is left out counts as true, so the empty list expects all three channels to be
// mapped.
struct FlagCase {
    std::string name;
    std::vector<NamedArgument> named;
    ChannelFlags expected;
};

// The curves come from the first file (source) towards the second (target);
// each flag keeps its channel exactly as the clip delivers it.
TEST(Huemimic, MapsTheFlaggedChannelsThroughTheMatchingCurves) {
    const std::vector<FlagCase> cases = {
        {"no flags given", {}, {true, true, true}},
        {"affectfirst false", {{"affectfirst", false}}, {false, true, true}},
        {"affectsecond false", {{"affectsecond", false}}, {true, false, true}},
        {"affectthird false", {{"affectthird", false}}, {true, true, false}},
        {"all given true",
         {{"affectfirst", true}, {"affectsecond", true}, {"affectthird", true}},
         {true, true, true}},
        {"only the second", {{"affectfirst", false}, {"affectthird", false}}, {false, true, false}},
        {"none",
         {{"affectfirst", false}, {"affectsecond", false}, {"affectthird", false}},
         {false, false, false}},
    };
    for (const ClipFormat& format : kFormats) {
        TestHost host;
        ScratchDirectory scratch;
        const VideoInfo vi = MakeVideoInfo(format.pixel_type, 40, 10, 2);
        const PClip dark = MakeClip(&host.Env(), vi, Dark);
        const std::string a = scratch.Path("a.hist");
        const std::string b = scratch.Path("b.hist");
        host.Call("WriteHistogram", {dark, a});
        host.Call("WriteHistogram", {MakeClip(&host.Env(), vi, Bright), b});
        const bool rgb = IsRGB(format.pixel_type);
        // Read back from the files instead of measured again, so that the test and the filter work
        // from the same written numbers.
        const ChannelCurveSet curves = MatchChannelCurves(ReadHistogram(a, rgb), ReadHistogram(b, rgb));

        for (const FlagCase& row : cases) {
            SCOPED_TRACE(std::string(format.name) + ", " + row.name);
            const PClip matched = host.Call("Huemimic", {dark, a, b}, row.named).AsClip();
            const PVideoFrame in = dark->GetFrame(1, &host.Env());
            const PVideoFrame out = matched->GetFrame(1, &host.Env());
            const bool flags[3] = {row.expected.first, row.expected.second, row.expected.third};
            for (int p = 0; p < (rgb ? 1 : 3); ++p) {
                const std::vector<std::uint8_t> before = PlaneBytes(in, kPlanes[p]);
                std::vector<std::uint8_t> expected = before;
                for (std::size_t i = 0; i < expected.size(); ++i) {
                    // In RGB32 the channel follows from the byte's place in its four-byte pixel:
                    // byte 6 gives 6 % 4 = 2, the third channel. On planar clips the whole plane
                    // is one channel.
                    const int k = rgb ? static_cast<int>(i % 4) : p;
                    // k is 3 for the fourth byte of an RGB32 pixel, which has neither flag nor
                    // curve and must come through unchanged. Testing k first also keeps flags[k]
                    // inside its three entries.
                    if (k < 3 && flags[k]) expected[i] = curves[k][before[i]];
                }
                EXPECT_EQ(PlaneBytes(out, kPlanes[p]), expected) << "plane " << p;
            }
        }
    }
}

// With one file as both source and target, the midpoint of every occupied
// level lies inside that level's own bin, so every sample moves up by one
// (255 stays).
TEST(Huemimic, OneFileAsSourceAndTargetLiftsEverySampleByOne) {
    // Plants both ends of the range: 255 has to stay and 0 has to become 1. The returns spell out
    // std::uint8_t because a lambda without a declared return type needs the same type from each
    // of them, and a bare 255 would be an int.
    const auto with_extremes = [](int plane, int x, int y) {
        if (x == 0 && y == 0) return std::uint8_t{255};
        if (x == 1 && y == 0) return std::uint8_t{0};
        return Bright(plane, x, y);
    };
    for (const ClipFormat& format : kFormats) {
        SCOPED_TRACE(format.name);
        TestHost host;
        ScratchDirectory scratch;
        const VideoInfo vi = MakeVideoInfo(format.pixel_type, 32, 8, 1);
        const PClip clip = MakeClip(&host.Env(), vi, with_extremes);
        const std::string a = scratch.Path("a.hist");
        host.Call("WriteHistogram", {clip, a});
        const PClip matched = host.Call("Huemimic", {clip, a, a}).AsClip();
        const PVideoFrame in = clip->GetFrame(0, &host.Env());
        const PVideoFrame out = matched->GetFrame(0, &host.Env());
        const bool rgb = IsRGB(format.pixel_type);
        for (int p = 0; p < (rgb ? 1 : 3); ++p) {
            const std::vector<std::uint8_t> before = PlaneBytes(in, kPlanes[p]);
            std::vector<std::uint8_t> expected = before;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                if (rgb && i % 4 == 3) continue;
                // The test for 255 keeps the increment from wrapping to 0. So 0 becomes 1, 254
                // becomes 255, and 255 stays.
                if (expected[i] < 255) ++expected[i];
            }
            EXPECT_EQ(PlaneBytes(out, kPlanes[p]), expected) << "plane " << p;
        }
    }
}

// One line per character of labels, in the order given, each with 256 equal counts as for an 8-bit
// clip. The order of the characters is what makes a text good or bad for a reader: "YVU" differs
// from "YUV" in its labels alone.
std::string HistogramText(const std::string& labels) {
    std::string text;
    for (char label : labels) {
        text += label;
        text += '\t';
        for (int v = 0; v < 256; ++v) text += "1\t";
        text += '\n';
    }
    return text;
}

// Gets the expected wording by running the reader itself on the text, so the table need not repeat
// it. A text the reader accepts yields "no error", which is reported here, since such a row would
// not be testing a failure.
std::string ReaderDescription(const std::string& text, bool rgb) {
    std::istringstream in(text);
    ChannelHistogram histogram{};
    const std::string description = InputErrorOf([&] {
        if (rgb) {
            ReadRGBHistogram(in, histogram);
        } else {
            ReadYUVHistogram(in, histogram);
        }
    });
    EXPECT_NE(description, "no error") << "the reader accepted the text";
    return description;
}

struct ErrorCase {
    std::string name;
    int pixel_type;
    std::string source;  // contents, or "missing"
    std::string target;
    std::string failing;      // the file the message names; empty for the format error
    std::string description;  // empty: the reader's description of the failing file
};

TEST(Huemimic, ReportsBadClipsAndFilesInOrder) {
    const std::string yuv = HistogramText("YUV");
    const std::string rgb = HistogramText("RGB");
    const std::string yvu = HistogramText("YVU");
    // The rows fix the order of the checks: the clip's format comes before any file, and the
    // source file before the target. With several things wrong at once, only the first in that
    // order may be named.
    const std::vector<ErrorCase> cases = {
        {"YUY2 before missing files", VideoInfo::CS_YUY2, "missing", "missing", "", ""},
        {"RGB24 with good files", VideoInfo::CS_BGR24, rgb, rgb, "", ""},
        {"missing source", VideoInfo::CS_YV12, "missing", yuv, "a.hist", "No such file or directory"},
        {"missing target", VideoInfo::CS_BGR32, rgb, "missing", "b.hist", "No such file or directory"},
        {"both missing: the source first", VideoInfo::CS_YV12, "missing", "missing", "a.hist",
         "No such file or directory"},
        {"second label V", VideoInfo::CS_YV12, yvu, yuv, "a.hist", "line 2: expected label U, found V"},
        {"RGB file for a YV12 clip", VideoInfo::CS_I420, yuv, rgb, "b.hist", ""},
        {"YUV file for an RGB32 clip", VideoInfo::CS_BGR32, yuv, rgb, "a.hist", ""},
        {"both bad: the source first", VideoInfo::CS_YV12, rgb, yvu, "a.hist", ""},
        {"empty target", VideoInfo::CS_YV12, yuv, "", "b.hist", ""},
    };
    for (const ErrorCase& row : cases) {
        SCOPED_TRACE(row.name);
        TestHost host;
        ScratchDirectory scratch;
        WriteSourceAndTarget(scratch, row.source, row.target);
        const PClip clip = MakeClip(&host.Env(), MakeVideoInfo(row.pixel_type, 8, 4, 1), Dark);
        // Stands as the expected message only if the row names no failing file; otherwise it is
        // replaced below.
        std::string message = RefusalOf("Huemimic", kTakesYUVOrRGB, PixelTypeName(row.pixel_type));
        if (!row.failing.empty()) {
            const std::string& text = row.failing == "a.hist" ? row.source : row.target;
            // The reader follows the clip's format, not the labels in the text. A YUV text for an
            // RGB32 clip therefore goes to the RGB reader, whose complaint is the one expected.
            const std::string description =
                row.description.empty() ? ReaderDescription(text, IsRGB(row.pixel_type)) : row.description;
            message =
                "Huemimic: cannot read histogram file '" + scratch.Path(row.failing) + "': " + description;
        }
        EXPECT_HOST_ERROR(host.Call("Huemimic", {clip, scratch.Path("a.hist"), scratch.Path("b.hist")}),
                          message);
    }
}

// Deeper clips of every layout: a source of another depth is refused, naming
// the file; a target of 8 bits is taken.
TEST(Huemimic, DeepClipsTakeOnlyASourceOfTheirDepth) {
    struct Case {
        const char* function;
        int pixel_type;
        int source_pixel_type;
        int target_pixel_type;
        std::string message;  // empty: taken
    };
    // Every target here is 8-bit, so the source alone decides whether a row is refused. Layouts
    // may differ within a colour family: a 4:2:0 target serves a 4:4:4 clip, and a packed RGB32
    // target a planar RGB one.
    const Case cases[] = {
        {"Huemimic", VideoInfo::CS_YUV422P10, VideoInfo::CS_YV12, VideoInfo::CS_YV12,
         "the source histogram is 8-bit but the clip is 10-bit"},
        {"Huemimic", VideoInfo::CS_RGBP12, VideoInfo::CS_RGBP16, VideoInfo::CS_RGBP8,
         "the source histogram is 16-bit but the clip is 12-bit"},
        {"Huemimic", VideoInfo::CS_YV24, VideoInfo::CS_YUV444P10, VideoInfo::CS_YV12,
         "the source histogram is 10-bit but the clip is 8-bit"},
        {"Huemimic", VideoInfo::CS_YUV444P16, VideoInfo::CS_YUV444P16, VideoInfo::CS_YV12, ""},
        {"Huemimic", VideoInfo::CS_RGBP10, VideoInfo::CS_RGBP10, VideoInfo::CS_BGR32, ""},
        {"PolarHuemimic", VideoInfo::CS_YUV420P10, VideoInfo::CS_YUV420P12, VideoInfo::CS_YV12,
         "the source histogram is 12-bit but the clip is 10-bit"},
        {"PolarHuemimic", VideoInfo::CS_YUV422P14, VideoInfo::CS_YUV422P14, VideoInfo::CS_YV12, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " on " + PixelTypeName(c.pixel_type) + ", source " +
                     PixelTypeName(c.source_pixel_type));
        TestHost host;
        ScratchDirectory scratch;
        // Each filter needs files from its own writer. The name is turned into a string first,
        // because comparing two const char pointers would compare addresses.
        const char* const writer =
            std::string(c.function) == "PolarHuemimic" ? "WritePolarHistogram" : "WriteHistogram";
        const auto clip_of = [&](int pixel_type) {
            const VideoInfo vi = MakeVideoInfo(pixel_type, 16, 4, 1);
            const int bits = vi.BitsPerComponent();
            // The modulo keeps samples in range at 8 bits: x = 15, y = 3 gives 636 before p is
            // added, which wraps to 124. bits is captured by value so that the function stays
            // valid after clip_of has returned.
            return MakeClip(&host.Env(), vi, SamplesOf(bits, [bits](int p, int x, int y) {
                return (x * 41 + y * 7 + p) % (1 << bits);
            }));
        };
        host.Call(writer, {clip_of(c.source_pixel_type), scratch.Path("a.hist")});
        host.Call(writer, {clip_of(c.target_pixel_type), scratch.Path("b.hist")});
        const PClip clip = clip_of(c.pixel_type);
        const std::vector<AVSValue> arguments = {clip, scratch.Path("a.hist"), scratch.Path("b.hist")};
        if (c.message.empty()) {
            const PClip matched = host.Call(c.function, arguments).AsClip();
            // An accepted target must also have an effect. The deep clip's samples stay in the
            // lowest part of its range, while the 8-bit target spreads over much of its own, so
            // matching has to move them.
            EXPECT_NE(FrameSamples(matched->GetFrame(0, &host.Env())),
                      FrameSamples(clip->GetFrame(0, &host.Env())));
        } else {
            EXPECT_HOST_ERROR(host.Call(c.function, arguments),
                              std::string(c.function) + ": " + c.message + " ('" + scratch.Path("a.hist") +
                                  "'); measure the source at the clip's depth");
        }
    }
}

}  // namespace
