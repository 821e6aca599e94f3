/*
 * Checks the text form of a polar histogram in both directions: the layout and digits that are
 * written, and what the reader accepts, normalises or refuses. Texts come from WrittenPolarText or
 * are built by hand, then go through ReadPolarText, or through PolarReadError where the message
 * matters. The small text helpers cut a good file into lines and values, so that one piece can be
 * replaced and the rest joined again. Two rules run through the tests: the reader takes values in
 * sequence without regard to line breaks, and its messages count lines and values from 1.
 */
#include "histogram/polar_histogram_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "histogram/channel_histogram_file.h"
#include "histogram/normalise.h"
#include "histogram/normalise_table.h"
#include "tests/support/error_message.h"
#include "tests/support/input_error.h"
#include "tests/support/polar_file_text.h"
#include "tests/support/printed_values.h"

namespace {

std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// A separator at the very end adds no empty piece: "a\tb\t" gives a and b. Two separators in a row
// do give an empty one, and an empty text gives none.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::string piece;
    std::istringstream in(text);
    while (std::getline(in, piece, separator)) pieces.push_back(piece);
    return pieces;
}

// The separator also follows the last piece, so joining what Split cut restores a text whose
// pieces all end in the separator, as lines and values do here.
std::string Join(const std::vector<std::string>& pieces, const std::string& separator) {
    std::string text;
    for (const std::string& piece : pieces) text += piece + separator;
    return text;
}

// Every luma value 1/256 and every chroma value 1/65536.
PolarHistogram Uniform() {
    // 1/256 and 1/65536 are powers of two, so they and their sums are exact and both parts add up
    // to exactly 1.
    Distribution luma;
    luma.fill(1.0 / 256);
    ChromaTable chroma;
    for (double& cell : chroma.Cells()) cell = 1.0 / 65536;
    return PolarHistogram(luma, chroma);
}

// Lines of the uniform file (without line ends), for cutting and spoiling.
std::vector<std::string> UniformLines() { return Split(WrittenPolarText(Uniform()), '\n'); }

// Replaces value `k` (1-based) of a line of tab-terminated values.
std::string WithValue(const std::string& line, int k, const std::string& value) {
    // On a table row, which has no label, the same index reaches one value further: 2 replaces the
    // third value and 255 the last. The messages expected below count on this.
    std::vector<std::string> values = Split(line, '\t');
    values[static_cast<std::size_t>(k)] = value;  // values[0] is the label on line 1
    return Join(values, "\t");
}

TEST(PolarHistogramFile, WritesLabelsRowsAndTabTerminatedValues) {
    // Values carry six significant digits: 1/256 fits them exactly, while 1/65536 =
    // 1.52587890625e-05 is rounded to 1.52588e-05. Each value, the last of a row included, is
    // followed by a tab.
    const std::string expected = "Y\t" + Repeat("0.00390625\t", 256) + "\n" + "UV\n" +
                                 Repeat(Repeat("1.52588e-05\t", 256) + "\n", 256);
    EXPECT_EQ(WrittenPolarText(Uniform()), expected);
}

TEST(PolarHistogramFile, RowIsTheUValueAndColumnTheVValue) {
    PolarHistogram histogram;
    histogram.luma[100] = 1;
    // The two indices differ, so a table written with rows and columns swapped would put the 1 in
    // row 200.
    histogram.chroma[10][200] = 1;
    const std::vector<std::string> lines = Split(WrittenPolarText(histogram), '\n');
    // One luma line, one line of labels and 256 table rows. Asserted because the lines are indexed
    // below.
    ASSERT_EQ(lines.size(), 258u);
    EXPECT_EQ(lines[0], "Y\t" + Repeat("0\t", 100) + "1\t" + Repeat("0\t", 155));
    EXPECT_EQ(lines[1], "UV");
    for (std::size_t u = 0; u < 256; ++u) {
        const std::string expected =
            u == 10 ? Repeat("0\t", 200) + "1\t" + Repeat("0\t", 55) : Repeat("0\t", 256);
        EXPECT_EQ(lines[2 + u], expected) << "row " << u;
    }
}

TEST(PolarHistogramFile, PrintsValuesAsADefaultStreamDoes) {
    for (const PrintedValue& c : kPrintedValues) {
        PolarHistogram histogram;
        histogram.chroma[0][0] = c.value;
        histogram.luma[0] = c.value;
        const std::vector<std::string> lines = Split(WrittenPolarText(histogram), '\n');
        // A table row starts with its first value, while the luma line starts with its label,
        // hence piece 0 here and piece 1 below.
        EXPECT_EQ(Split(lines[2], '\t')[0], c.text) << "chroma " << c.value;
        EXPECT_EQ(Split(lines[0], '\t')[1], c.text) << "luma " << c.value;
    }
}

TEST(PolarHistogramFile, ReadsBackWhatWasWrittenNormalisedAgain) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> weight(0.0, 1.0);
    Distribution luma{};
    ChromaTable chroma;
    // About a quarter of the values are zeros, which must come back as exactly zero.
    for (double& value : luma) value = random() % 4 == 0 ? 0.0 : weight(random);
    for (double& cell : chroma.Cells()) cell = random() % 4 == 0 ? 0.0 : weight(random);
    // Normalised before writing, so normalising again on reading only makes up for the rounding of
    // the printed digits.
    const PolarHistogram written(Normalise(luma), NormaliseTable(chroma));

    const PolarHistogram read = ReadPolarText(WrittenPolarText(written));
    double luma_sum = 0.0;
    for (std::size_t i = 0; i < 256; ++i) {
        // Six significant digits are off by at most 5e-6 of the value; the rest of the tolerance
        // covers the changed sum. It is relative, so for a zero it is zero too.
        EXPECT_NEAR(read.luma[i], written.luma[i], 1e-5 * written.luma[i]) << "luma " << i;
        luma_sum += read.luma[i];
    }
    double chroma_sum = 0.0;
    for (std::size_t i = 0; i < ChromaTable::kCells; ++i) {
        const double expected = written.chroma.Cells()[i];
        // Stops at the first bad cell, where a fault in the reader could otherwise report 65536 of
        // them.
        ASSERT_NEAR(read.chroma.Cells()[i], expected, 1e-5 * expected) << "cell " << i;
        chroma_sum += read.chroma.Cells()[i];
    }
    EXPECT_NEAR(luma_sum, 1.0, 1e-12);
    EXPECT_NEAR(chroma_sum, 1.0, 1e-12);
}

TEST(PolarHistogramFile, ReadsRawCountsInAnyWhiteSpaceAsTheirNormalisedForm) {
    Distribution luma_counts{};
    ChromaTable chroma_counts;
    for (int i = 0; i < 256; ++i) luma_counts[i] = i % 5 == 0 ? 0 : i + 1;
    for (std::size_t u = 0; u < 256; ++u) {
        // The factors differ so that a swap shows: u = 1, v = 0 gives 7, but u = 0, v = 1 gives 3.
        for (std::size_t v = 0; v < 256; ++v) chroma_counts[u][v] = static_cast<double>((u * 7 + v * 3) % 11);
    }
    // No blank between "Y" and its first value, labels on lines of their own,
    // CR LF, runs of blanks, values wrapped anywhere, and no final line end.
    const char* separators[] = {" ", "\t", "\r\n", "  \t ", "\n\n", "\t"};
    // White space comes even before the label, and the first value follows it directly: the text
    // goes on as "Y0 2", a tab, "3", and so on.
    std::string text = " \r\n Y";
    for (int i = 0; i < 256; ++i)
        text += std::to_string(static_cast<int>(luma_counts[i])) + separators[i % 6];
    text += "\n U \n\n V";
    // Here the separator goes before the value, so the text ends in a digit. A step of 5 through
    // six separators meets each of them, in the order 0, 5, 4, 3, 2, 1.
    for (std::size_t i = 0; i < ChromaTable::kCells; ++i) {
        text +=
            std::string(separators[(i * 5) % 6]) + std::to_string(static_cast<int>(chroma_counts.Cells()[i]));
    }

    const PolarHistogram read = ReadPolarText(text);
    // Small whole numbers are read exactly, so the result must equal the normalised counts to the
    // last bit.
    EXPECT_EQ(read.luma, Normalise(luma_counts));
    EXPECT_EQ(read.chroma, NormaliseTable(chroma_counts));
}

// Sums too small to take the reciprocal of (subnormal values) still read as
// the fractions they make.
TEST(PolarHistogramFile, NormalisesTheSmallestValues) {
    // 5e-324 reads as the smallest positive double. It is the only luma value that is not zero, so
    // the sum is as small, and its reciprocal would be infinite.
    std::string text = "Y\t" + Repeat("0\t", 9) + "5e-324\t" + Repeat("0\t", 246) + "\nUV\n";
    for (std::size_t u = 0; u < 256; ++u) {
        text +=
            u == 40 ? Repeat("0\t", 30) + "5e-324\t9.88131e-324\t" + Repeat("0\t", 224) : Repeat("0\t", 256);
        text += "\n";
    }
    const PolarHistogram read = ReadPolarText(text);
    EXPECT_EQ(read.luma[9], 1.0);
    // 9.88131e-324 is twice the smallest double, so the sum is three of them and the two cells
    // hold one third and two thirds.
    EXPECT_DOUBLE_EQ(read.chroma[40][30], 1.0 / 3);
    EXPECT_DOUBLE_EQ(read.chroma[40][31], 2.0 / 3);
    double sum = 0.0;
    for (const double cell : read.chroma.Cells()) sum += cell;
    EXPECT_DOUBLE_EQ(sum, 1.0);
}

TEST(PolarHistogramFile, StopsAfterTheLastValueWhateverFollows) {
    const std::string standard = WrittenPolarText(Uniform());
    // The file ends in a tab and a line end. Cutting one character removes the line end, cutting
    // two also the tab, leaving the last digit as the end of the file.
    const std::string without_line_end = standard.substr(0, standard.size() - 1);
    const std::string without_tab = standard.substr(0, standard.size() - 2);
    const PolarHistogram expected = ReadPolarText(standard);
    for (const std::string& text :
         {without_line_end, without_tab, standard + "more text", standard + "\r\n\r\n"}) {
        // Asserted before the values are compared, so a refused text is reported with its message
        // and its last 12 characters, which tell the variants apart.
        ASSERT_EQ(PolarReadError(text), "no error") << text.substr(text.size() - 12);
        EXPECT_EQ(ReadPolarText(text).chroma, expected.chroma);
        EXPECT_EQ(ReadPolarText(text).luma, expected.luma);
    }

    // The reader also takes the white space after the last value, here the line end and two
    // blanks, and leaves the stream at the next word for whoever reads on.
    std::istringstream in(standard + "  next part\n");
    PolarHistogram histogram;
    ReadPolarHistogramFile(in, histogram);
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "next part");
}

TEST(PolarHistogramFile, RefusesMalformedFilesSayingWhatAndWhere) {
    std::vector<std::string> lines = UniformLines();
    const auto file = [](std::vector<std::string> pieces) { return Join(pieces, "\n"); };
    const auto changed = [&](std::size_t index, const std::string& line) {
        std::vector<std::string> copy = lines;
        copy[index] = line;
        return file(copy);
    };
    const auto first = [&](std::size_t count) {
        return file(
            std::vector<std::string>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count)));
    };

    ChannelHistogram flat{};
    for (Distribution& row : flat) row.fill(1.0 / 256);
    std::ostringstream yuv;
    WriteYUVHistogram(yuv, flat);
    std::ostringstream rgb;
    WriteRGBHistogram(rgb, flat);

    const std::string luma_row = lines[0].substr(0, lines[0].size() - 1);  // without its last tab
    std::string cut_row = Repeat("1.52588e-05\t", 16);
    std::string short_last_row = Repeat("1.52588e-05\t", 255);
    std::string short_luma_row = "Y\t" + Repeat("0.00390625\t", 255);
    PolarHistogram zero_chroma;
    // Only one part of each of these is zero, so the message has to name the right one.
    zero_chroma.luma[3] = 1;
    PolarHistogram zero_luma;
    zero_luma.chroma[3][4] = 1;

    const std::vector<RefusedText> cases = {
        {"empty file", "", "line 1: expected 256 values, found 0"},
        {"channel histogram of YV12", yuv.str(), "line 3: value 1 is not a number"},
        {"channel histogram of RGB32", rgb.str(), "line 1: expected label Y, found R"},
        {"first label U", changed(0, "U" + lines[0].substr(1)), "line 1: expected label Y, found U"},
        {"ends right after the luma values", luma_row,
         "line 1: expected labels U V, found the end of the file"},
        {"ends after the luma row", first(1), "line 2: expected labels U V, found the end of the file"},
        {"ends after the labels", first(2), "line 3: expected 256 values, found the end of the file"},
        {"cut in row 127", file({lines.begin(), lines.begin() + 129}) + cut_row,
         "line 130: expected 256 values, found 16"},
        {"last value missing", changed(257, short_last_row), "line 258: expected 256 values, found 255"},
        {"a chroma row one short", changed(2, short_last_row), "line 258: expected 256 values, found 255"},
        {"last row short, then a word", changed(257, short_last_row) + "end\n",
         "line 258: expected 256 values, found 255"},
        {"a luma row one short", changed(0, short_luma_row), "line 1: expected 256 values, found 255"},
        {"labels V U", changed(1, "VU"), "line 2: expected labels U V, found V U"},
        {"labels U U", changed(1, "U U"), "line 2: expected labels U V, found U U"},
        {"a word in the table", changed(4, WithValue(lines[4], 2, "abc")), "line 5: value 3 is not a number"},
        {"nan in the table", changed(200, WithValue(lines[200], 0, "nan")),
         "line 201: value 1 is not a number"},
        {"a word in the luma row", changed(0, WithValue(lines[0], 3, "x")),
         "line 1: value 3 is not a number"},
        {"a decimal comma in the luma row", changed(0, WithValue(lines[0], 10, "0,5")),
         "line 1: value 10 is not a number"},
        {"a decimal comma in the table", changed(9, WithValue(lines[9], 255, "0,5")),
         "line 10: value 256 is not a number"},
        {"two values run together", changed(3, WithValue(lines[3], 0, "1-1")),
         "line 4: value 1 is not a number"},
        {"a chroma table of zeros", WrittenPolarText(zero_chroma), "line 3: the chroma table sums to zero"},
        {"a luma row of zeros", WrittenPolarText(zero_luma), "line 1: the values sum to zero"},
        {"the last value of a table row run into text", changed(256, WithValue(lines[256], 255, "1-1")),
         "line 257: value 256 is not a number"},
        {"a luma row ended by a lone CR at the end of the file", lines[0] + "\r",
         "line 2: expected labels U V, found the end of the file"},
        {"a negative luma value", changed(0, WithValue(lines[0], 17, "-1000")),
         "line 1: value 17 is negative"},
        {"a negative value in the table", changed(6, WithValue(lines[6], 2, "-1")),
         "line 7: value 3 is negative"},
        {"a table of negated values", file({lines[0], lines[1], Repeat(Repeat("-1 ", 256) + "\n", 256)}),
         "line 3: value 1 is negative"},
        {"luma values whose sum a double cannot hold", changed(0, "Y\t" + Repeat("1.7e308\t", 256)),
         "line 1: the values sum to more than a number can hold"},
        {"a table whose sum a double cannot hold",
         file({lines[0], lines[1], Repeat(Repeat("1.7e308\t", 256) + "\n", 256)}),
         "line 3: the chroma table sums to more than a number can hold"},
    };
    for (const RefusedText& c : cases) EXPECT_EQ(PolarReadError(c.text), c.message) << c.name;
}

TEST(PolarHistogramFile, AStreamThatNeverOpenedReadsAsAnEmptyFile) {
    // The path is meant not to exist, so the stream is in a failed state before the first read.
    // The message must be the one for an empty file.
    std::ifstream missing("/nonexistent/polar.hist");
    PolarHistogram histogram;
    EXPECT_EQ(InputErrorOf([&] { ReadPolarHistogramFile(missing, histogram); }),
              "line 1: expected 256 values, found 0");
}

}  // namespace
