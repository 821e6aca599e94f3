/*
 * Checks that the kind of a histogram file can be told from its text, and that text read as a
 * given kind gives what the stream readers give. Two fixtures fill histograms and keep the text
 * the writers make of them, one at 8 bits and one at a chosen depth. The first test passes these
 * texts, whole, altered or cut, to the detector. The second reads them by kind, compares the
 * results after conversion to 8 bits, and checks the errors raised when the kind does not fit the
 * text.
 */
#include "histogram/histogram_file_kind.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "histogram/channel_histogram_file.h"
#include "histogram/deep_histogram_file.h"
#include "histogram/deep_polar_histogram_file.h"
#include "histogram/polar_histogram_file.h"
#include "tests/support/input_error.h"

namespace {

// Every level occupied, unevenly; raw counts, as a reader takes them too.
Distribution Uneven(int seed) {
    Distribution distribution{};
    // Values run from 1 to 17, so no level is empty. The seed shifts the pattern, which keeps
    // channels distinguishable: level 0 gets 12 for seed 1 (11 % 17 + 1) and 6 for seed 2 (22 % 17
    // + 1).
    for (int level = 0; level < 256; ++level) distribution[level] = 1.0 + ((level * 37 + seed * 11) % 17);
    return distribution;
}

// The same channels are written once with YUV labels and once with RGB labels, so one expected
// histogram serves for both texts.
struct Files {
    ChannelHistogram channels{Uneven(1), Uneven(2), Uneven(3)};
    PolarHistogram polar;
    std::string yuv, rgb, polar_text;

    Files() {
        polar.luma = Uneven(4);
        polar.chroma[100][150] = 1;
        std::ostringstream yuv_out, rgb_out, polar_out;
        WriteYUVHistogram(yuv_out, channels);
        WriteRGBHistogram(rgb_out, channels);
        WritePolarHistogramFile(polar_out, polar);
        yuv = yuv_out.str();
        rgb = rgb_out.str();
        polar_text = polar_out.str();
    }
};

// Files of `bits`, every level occupied.
struct DeepFiles {
    std::string yuv, polar;
    explicit DeepFiles(int bits) {
        DeepChannelHistogram channels;
        channels.bits = bits;
        // Raw counts of 1 rather than shares. The rows must be filled before the next statement,
        // which copies the first of them as the polar luma row.
        for (LevelDistribution& row : channels.channels) row.assign(LevelCount(bits), 1.0);
        DeepPolarHistogram polar_histogram{bits, channels.channels[0], {}};
        polar_histogram.chroma[128][128] = 1.0;
        std::ostringstream yuv_out, polar_out;
        WriteDeepYUVHistogram(yuv_out, channels);
        WriteDeepPolarHistogramFile(polar_out, polar_histogram);
        yuv = yuv_out.str();
        polar = polar_out.str();
    }
};

TEST(HistogramFileKind, TellsFilesApartByTheirContent) {
    const Files files;
    std::string polar_labels_apart = files.polar_text;
    // Replaces the two letters with U and V on different lines, with spaces, a CR LF and a blank
    // line between them.
    polar_labels_apart.replace(polar_labels_apart.find("UV"), 2, "U \r\n\n  V");
    std::string polar_label_touching = files.polar_text;
    polar_label_touching.erase(1, 1);  // "Y0.00..." with no tab
    struct Row {
        const char* name;
        std::string text;
        HistogramFileKind kind;
    };
    // The YUV kind is also the answer for text that shows neither other kind, such as empty or
    // foreign text. A polar file cut before its UV labels falls there too, since a leading Y row
    // alone does not make a file polar.
    const std::vector<Row> rows = {
        {"YUV channel file", files.yuv, HistogramFileKind::kYUVChannel},
        {"RGB channel file", files.rgb, HistogramFileKind::kRGBChannel},
        {"RGB after blank lines", "\n\n  " + files.rgb, HistogramFileKind::kRGBChannel},
        {"polar file", files.polar_text, HistogramFileKind::kPolar},
        {"polar, U and V apart", polar_labels_apart, HistogramFileKind::kPolar},
        {"polar, value right after Y", polar_label_touching, HistogramFileKind::kPolar},
        {"polar cut after its luma row", files.polar_text.substr(0, files.polar_text.find("UV")),
         HistogramFileKind::kYUVChannel},
        {"10-bit YUV channel file", DeepFiles(10).yuv, HistogramFileKind::kYUVChannel},
        {"16-bit polar file", DeepFiles(16).polar, HistogramFileKind::kPolar},
        {"10-bit polar file", DeepFiles(10).polar, HistogramFileKind::kPolar},
        {"empty", "", HistogramFileKind::kYUVChannel},
        {"something else", "hello\n", HistogramFileKind::kYUVChannel},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DetectHistogramFileKind(row.text), row.kind);
    }
}

// Reading from text gives what the stream readers give, for every kind.
TEST(HistogramFileKind, ReadsTextAsTheKindAsked) {
    const Files files;
    const HistogramFile yuv = ReadHistogramFileAs(files.yuv, HistogramFileKind::kYUVChannel);
    const HistogramFile rgb = ReadHistogramFileAs(files.rgb, HistogramFileKind::kRGBChannel);
    const HistogramFile polar = ReadHistogramFileAs(files.polar_text, HistogramFileKind::kPolar);
    ChannelHistogram expected{};
    std::istringstream yuv_in(files.yuv);
    ReadYUVHistogram(yuv_in, expected);
    EXPECT_EQ(yuv.kind, HistogramFileKind::kYUVChannel);
    EXPECT_EQ(yuv.Bits(), 8);
    // Channels() holds the deep form even for an 8-bit file, so it is converted before the
    // comparison.
    EXPECT_EQ(EightBitFromDeep(yuv.Channels()), expected);
    EXPECT_EQ(rgb.kind, HistogramFileKind::kRGBChannel);
    EXPECT_EQ(EightBitFromDeep(rgb.Channels()), expected);
    PolarHistogram expected_polar;
    std::istringstream polar_in(files.polar_text);
    ReadPolarHistogramFile(polar_in, expected_polar);
    EXPECT_EQ(polar.kind, HistogramFileKind::kPolar);
    EXPECT_EQ(EightBitFromDeep(polar.Polar()).luma, expected_polar.luma);
    EXPECT_EQ(polar.Polar().chroma, expected_polar.chroma);
    // The only occupied chroma cell holds the whole mass.
    EXPECT_DOUBLE_EQ(polar.Polar().chroma[100][150], 1.0);

    const auto description = [](const std::string& text, HistogramFileKind kind) {
        return InputErrorOf([&] { ReadHistogramFileAs(text, kind); });
    };
    // Reading does not fall back to the detected kind: asked for RGB, it stops at the first label.
    EXPECT_EQ(description(files.yuv, HistogramFileKind::kRGBChannel), "line 1: expected label R, found Y");
    EXPECT_EQ(ReadHistogramFileAs(DeepFiles(12).polar, HistogramFileKind::kPolar).Bits(), 12);
    EXPECT_EQ(ReadHistogramFileAs(DeepFiles(16).yuv, HistogramFileKind::kYUVChannel).Bits(), 16);
    // The channel reader takes the U of the polar file's "UV" line as its label and then meets V
    // where the first value should be.
    EXPECT_EQ(description(files.polar_text, HistogramFileKind::kYUVChannel),
              "line 2: value 1 is not a number");
}

}  // namespace
