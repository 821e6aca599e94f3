/*
 * Checks the text form of a three-row histogram with 256 values a row: how it is written, how it
 * is read back with each row scaled to sum to one, and the exact message when input is refused.
 * Input text is mostly built with Repeat, With and Line, read through a string stream by
 * ReadYUVHistogram or ReadRGBHistogram, and the rows or the text from InputErrorOf are compared.
 * The row tests work one level lower, calling ReadHistogramRow on a stream or a
 * HistogramTextCursor to see where reading stops and which line is counted. The locale test
 * changes process-wide state and puts it back before its final checks.
 */
#include "histogram/channel_histogram_file.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "histogram/histogram_text_cursor.h"
#include "histogram/normalise.h"
#include "tests/support/input_error.h"
#include "tests/support/printed_values.h"

namespace {

using Values = std::vector<std::string>;

Values Repeat(int count, const std::string& value) { return Values(static_cast<std::size_t>(count), value); }

// Takes the row by value, so a shared row such as ones stays intact between cases. The index
// counts from 0 while error messages count from 1: With(ones, 16, "abc") is reported as value 17.
Values With(Values values, std::size_t index, const std::string& value) {
    values[index] = value;
    return values;
}

// A line as the writer lays it out unless told otherwise.
std::string Line(const std::string& label, const Values& values, const std::string& separator = "\t",
                 const std::string& end = "\t\n") {
    // The separator also follows an empty label, so callers that want a bare row drop that first
    // character with substr(1).
    std::string text = label + separator;
    for (std::size_t i = 0; i < values.size(); ++i)
        text += values[i] + (i + 1 < values.size() ? separator : "");
    // No separator follows the last value; the tab there comes from the default end. A caller
    // passing its own end therefore decides exactly what touches the last value.
    return text + end;
}

// Each character of labels becomes one line, and all the lines share the same values: Lines("RBG")
// gives a complete file whose second and third lines are swapped.
std::string Lines(const std::string& labels, const Values& values = Repeat(256, "1")) {
    std::string text;
    for (const char label : labels) text += Line(std::string(1, label), values);
    return text;
}

std::string FormattedRow(const Distribution& row) {
    std::ostringstream out;
    WriteHistogramRow(out, row);
    return out.str();
}

// Without a tab, find returns npos and substr then yields the whole text, so a missing terminator
// shows up as a mismatch and not as an exception.
std::string FirstField(const std::string& text) { return text.substr(0, text.find('\t')); }

TEST(ChannelHistogramFile, WritesValuesAsSixSignificantDigits) {
    for (const PrintedValue& row : kPrintedValues) {
        Distribution values{};
        values[0] = row.value;
        EXPECT_EQ(FirstField(FormattedRow(values)), row.text) << row.value;
    }
}

// Rows are written as they stand, without scaling. The same histogram goes through both writers,
// so the expected texts differ only in their labels.
TEST(ChannelHistogramFile, WritesLabelledLinesOfTabTerminatedValues) {
    ChannelHistogram histogram{};
    histogram[0][128] = 1.0;
    histogram[1][0] = 0.25;
    histogram[1][255] = 0.75;
    histogram[2][7] = 1.0;
    std::string zeros;
    for (int i = 0; i < 256; ++i) zeros += "0\t";
    const auto line = [&](const std::string& label, std::size_t index, const std::string& value) {
        std::string text = zeros;
        // Each zero takes two characters, "0" and a tab, so value i starts at offset 2 * i. This
        // holds only while every earlier value is still one character long, hence the fresh copy
        // of zeros for each line.
        text.replace(2 * index, 1, value);
        return label + "\t" + text + "\n";
    };
    std::string row_one = zeros;
    row_one.replace(0, 1, "0.25");
    // Counted from the end, because the longer "0.25" at the front has already shifted every later
    // offset. The last character is a tab, so the last digit is at size - 2.
    row_one.replace(row_one.size() - 2, 1, "0.75");

    std::ostringstream yuv;
    WriteYUVHistogram(yuv, histogram);
    EXPECT_EQ(yuv.str(), line("Y", 128, "1") + "U\t" + row_one + "\n" + line("V", 7, "1"));
    std::ostringstream rgb;
    WriteRGBHistogram(rgb, histogram);
    EXPECT_EQ(rgb.str(), line("R", 128, "1") + "G\t" + row_one + "\n" + line("B", 7, "1"));
    // Value 7 starts at offset 14. This replace changes zeros itself, so it has to stay after the
    // last use of the line lambda, which reads zeros by reference.
    EXPECT_EQ(FormattedRow(histogram[2]), zeros.replace(14, 1, "1") + "\n");
}

// A stream whose locale writes "0,5" must still get "0.5", and read it.
// Streams of a locale whose decimal point is a comma, where no such system
// locale is installed.
struct CommaDecimalPoint : std::numpunct<char> {
    // Only the decimal point is overridden; the inherited grouping is empty, so no thousands
    // separators appear.
    char do_decimal_point() const override { return ','; }
};

TEST(ChannelHistogramFile, UsesAPointWhateverTheLocale) {
    std::locale comma;
    bool system_locale = true;
    // Constructing a locale by name throws std::runtime_error when the system does not have it.
    // The fallback then puts the comma facet on the classic locale, which takes ownership of it,
    // so there is no delete here.
    try {
        comma = std::locale("de_DE.UTF-8");
    } catch (const std::runtime_error&) {
        comma = std::locale(std::locale::classic(), new CommaDecimalPoint);
        system_locale = false;
    }
    // Has to come before the streams below are constructed, since a stream takes the global locale
    // at construction and keeps it.
    const std::locale previous = std::locale::global(comma);
    const std::string previous_c = std::setlocale(LC_ALL, nullptr);
    if (system_locale) std::setlocale(LC_ALL, "de_DE.UTF-8");

    // Proves that a plain stream really writes a comma at this point; otherwise the checks on the
    // histogram text could pass without testing anything.
    std::ostringstream probe;
    probe << 0.5;
    EXPECT_EQ(probe.str(), "0,5") << "the locale is expected to use a comma";
    ChannelHistogram histogram{};
    // Every row needs values, as a row summing to zero is refused on reading. These sum to exactly
    // 1 and are exact in binary, so scaling leaves them unchanged and the result can be compared
    // with EXPECT_EQ.
    for (auto& row : histogram) {
        row[1] = 0.5;
        row[2] = 0.25;
        row[3] = 0.25;
    }
    std::ostringstream out;
    WriteYUVHistogram(out, histogram);
    const std::string text = out.str();
    ChannelHistogram read{};
    std::istringstream in(text);
    ReadYUVHistogram(in, read);

    // The C++ locale goes back last: setting a named one also sets the C locale, whereas
    // previous_c was read after the switch and may itself name the comma locale.
    std::setlocale(LC_ALL, previous_c.c_str());
    std::locale::global(previous);
    EXPECT_EQ(text.find(','), std::string::npos);
    // The 18 characters are "Y" and "0" with their tabs (2 + 2), "0.5" with its tab (4) and twice
    // "0.25" with its tab (5 + 5).
    EXPECT_EQ(text.substr(0, 18), "Y\t0\t0.5\t0.25\t0.25\t");
    EXPECT_EQ(read, histogram);
}

TEST(ChannelHistogramFile, ReadsBackWhatItWroteScaledToSumOne) {
    ChannelHistogram histogram{};
    for (std::size_t v = 0; v < 256; ++v) {
        // The remainder runs from 0 to 96, so this row holds values up to 32 and its sum is far
        // from one. The next row mixes 1/7 with values near 1e-7, and the last has a single
        // non-zero value.
        histogram[0][v] = static_cast<double>(v * v % 97) / 3.0;  // raw, uneven values
        histogram[1][v] = v % 5 == 0 ? 1.0 / 7.0 : 1e-7 * static_cast<double>(v);
        histogram[2][v] = v == 40 ? 1.0 : 0.0;
    }
    for (const bool rgb : {false, true}) {
        std::stringstream file;
        rgb ? WriteRGBHistogram(file, histogram) : WriteYUVHistogram(file, histogram);
        ChannelHistogram read{};
        rgb ? ReadRGBHistogram(file, read) : ReadYUVHistogram(file, read);
        for (std::size_t k = 0; k < 3; ++k) {
            const Distribution expected = Normalise(histogram[k]);
            double sum = 0.0;
            for (std::size_t v = 0; v < 256; ++v) {
                sum += read[k][v];
                // Six significant digits move a value by at most about 5e-6 of itself, so the
                // tolerance scales with the value. Where zero is expected the tolerance is zero
                // too, and the value read must be exactly zero.
                EXPECT_NEAR(read[k][v], expected[v], 5e-6 * expected[v])
                    << (rgb ? "RGB" : "YUV") << " row " << k << ", value " << v;
            }
            // Much tighter than the tolerance on single values, because the reader scales by the
            // sum of the rounded numbers it has read, not by the sum before writing.
            EXPECT_NEAR(sum, 1.0, 1e-12);
        }
    }
}

TEST(ChannelHistogramFile, NormalisesRawCountsWhenReading) {
    // 256 counts summing to 1000.
    Values counts = Repeat(256, "0");
    // 500 + 250 + 125 + 5 * 25 = 1000, so the count 25 at index 102 reads as 0.025.
    counts[0] = "500";
    counts[17] = "250";
    counts[255] = "125";
    for (int i = 100; i < 105; ++i) counts[static_cast<std::size_t>(i)] = "25";
    // The U row sums to 256 * 3 = 768, making each value 3 / 768 = 1/256. In the V row the lone
    // 0.001 is its own sum and must come out as exactly 1.
    std::istringstream in(Line("Y", counts) + Line("U", Repeat(256, "3")) +
                          Line("V", With(Repeat(256, "0"), 9, "0.001")));
    ChannelHistogram read{};
    ReadYUVHistogram(in, read);
    EXPECT_DOUBLE_EQ(read[0][0], 0.5);
    EXPECT_DOUBLE_EQ(read[0][17], 0.25);
    EXPECT_DOUBLE_EQ(read[0][255], 0.125);
    EXPECT_DOUBLE_EQ(read[0][102], 0.025);
    EXPECT_EQ(read[0][1], 0.0);
    EXPECT_DOUBLE_EQ(read[1][200], 1.0 / 256);
    EXPECT_EQ(read[2][9], 1.0);
    EXPECT_EQ(read[2][10], 0.0);
}

// Sums too small to take the reciprocal of (subnormal values) still read as
// the fractions they make.
TEST(ChannelHistogramFile, NormalisesTheSmallestValues) {
    // 5e-324 reads as the smallest positive double. The U row holds that value once and doubled,
    // three units in total, hence 1/3 and 2/3. In the V row each 1e-310 is subnormal although the
    // sum, about 2.56e-308, is not.
    std::istringstream in(Line("Y", With(Repeat(256, "0"), 7, "5e-324")) +
                          Line("U", With(With(Repeat(256, "0"), 0, "4.94066e-324"), 255, "9.88131e-324")) +
                          Line("V", Repeat(256, "1e-310")));
    ChannelHistogram read{};
    ReadYUVHistogram(in, read);
    EXPECT_EQ(read[0][7], 1.0);
    EXPECT_EQ(read[0][8], 0.0);
    EXPECT_DOUBLE_EQ(read[1][0], 1.0 / 3);
    EXPECT_DOUBLE_EQ(read[1][255], 2.0 / 3);
    EXPECT_EQ(read[1][1], 0.0);
    // ASSERT stops at the first wrong value, where EXPECT could report 256 failures.
    for (const double value : read[2]) ASSERT_DOUBLE_EQ(value, 1.0 / 256);
}

struct AcceptedFile {
    const char* name;
    std::string text;
};

// Every file here holds the same numbers: Y all 1, U 1 at odd indices, V 5 at index 128.
TEST(ChannelHistogramFile, ReadsAnyWhiteSpaceAndNumberSpelling) {
    // Keeps the numbers apart from their spelling: spell turns 0, 1 or 5 into text, so each case
    // changes the notation without changing the histogram.
    const auto numbers = [](const std::function<std::string(int)>& spell, int row) {
        Values values;
        for (int i = 0; i < 256; ++i)
            values.push_back(spell(row == 0 ? 1 : row == 1 ? i % 2 : (i == 128 ? 5 : 0)));
        return values;
    };
    const auto plain = [](int n) { return std::to_string(n); };
    // The third line has its own ending because reading is finished after its last value, so
    // whatever follows there, even nothing, must be accepted.
    const auto file = [&](const std::function<std::string(int)>& spell, const std::string& separator,
                          const std::string& end, const std::string& last_end) {
        return Line("Y", numbers(spell, 0), separator, end) + Line("U", numbers(spell, 1), separator, end) +
               Line("V", numbers(spell, 2), separator, last_end);
    };
    // In the case with exponents of all kinds, 50000E-004 is 5, +.1e1 is 1 and 0.e-7 is 0.
    const std::vector<AcceptedFile> cases = {
        {"as written", file(plain, "\t", "\t\n", "\t\n")},
        {"CR LF line ends", file(plain, "\t", "\t\r\n", "\t\r\n")},
        {"spaces instead of tabs", file(plain, " ", "\n", "\n")},
        {"several spaces and tabs", file(plain, " \t  ", " \n", "")},
        {"nothing after the last value", file(plain, "\t", "\t\n", "")},
        {"no tab after the last value of a line", file(plain, "\t", "\n", "\n")},
        {"blank lines and leading white space", "\n\n  " + file(plain, "\t", "\t\n\n", "\t\n\n\n")},
        {"three exponent digits",
         file([](int n) { return std::to_string(n) + "e+000"; }, "\t", "\t\n", "\t\n")},
        {"exponents of all kinds",
         file([](int n) { return n == 5   ? "50000E-004"
                                 : n == 1 ? "+.1e1"
                                          : "0.e-7"; }, "\t", "\t\n",
              "\t\n")},
        {"leading zeros",
         file([](int n) { return "000" + std::to_string(n) + ".000"; }, "\t", "\t\n", "\t\n")},
        {"content after the third line is never read",
         file(plain, "\t", "\t\n", "\t\nY\tnot a histogram line\n")},
        {"content glued to the last value", file(plain, "\t", "\t\n", "#end")},
        {"a row spread over several lines", file(plain, "\n", "\n", "\n")},
        {"a label glued to its first value",
         [&] {
             std::string text = file(plain, "\t", "\t\n", "\t\n");
             // Removes the tab after Y, so the text starts with "Y1"; the other two labels keep
             // theirs.
             text.erase(1, 1);
             return text;
         }()},
    };
    // U has 128 odd indices holding 1, which gives 1/128 each, and V is 5 / 5 = 1. All are powers
    // of two, so exact comparison works.
    ChannelHistogram expected{};
    for (std::size_t v = 0; v < 256; ++v) {
        expected[0][v] = 1.0 / 256;
        expected[1][v] = v % 2 == 1 ? 1.0 / 128 : 0.0;
    }
    expected[2][128] = 1.0;
    for (const AcceptedFile& accepted : cases) {
        std::istringstream in(accepted.text);
        ChannelHistogram read{};
        EXPECT_EQ(InputErrorOf([&] { ReadYUVHistogram(in, read); }), "no error") << accepted.name;
        EXPECT_EQ(read, expected) << accepted.name;
    }
}

struct MalformedFile {
    const char* name;
    std::string text;
    bool rgb;  // read with ReadRGBHistogram
    // Compared with the whole message, so any change to the wording, the line or the value number
    // fails the case.
    const char* description;
};

// The cases also fix which complaint wins. A row of 2.5 and -2.5 among zeros is reported as
// summing to zero and not as negative, while -1000 among ones, with a total of -745, is reported
// as negative.
TEST(ChannelHistogramFile, RefusesMalformedFilesSayingWhatAndWhere) {
    const Values ones = Repeat(256, "1");
    const std::string y = Line("Y", ones);
    const std::string u = Line("U", ones);
    const std::string v = Line("V", ones);
    const std::vector<MalformedFile> cases = {
        {"an empty file", "", false, "line 1: expected label Y, found the end of the file"},
        {"only white space", " \n\t\r\n", false, "line 3: expected label Y, found the end of the file"},
        {"a first line labelled U", u + u + v, false, "line 1: expected label Y, found U"},
        {"an RGB histogram", Lines("RGB"), false, "line 1: expected label Y, found R"},
        {"a YUV histogram read as RGB", Lines("YUV"), true, "line 1: expected label R, found Y"},
        {"an RGB histogram with its lines swapped", Lines("RBG"), true, "line 2: expected label G, found B"},
        {"U and V swapped", y + v + u, false, "line 2: expected label U, found V"},
        {"a lower-case label", y + Line("u", ones) + v, false, "line 2: expected label U, found u"},
        {"a label that is not a letter", y + u + "\x01\t" + Line("", ones), false,
         "line 3: expected label V, found the byte 0x01"},
        {"255 values on the first line", Line("Y", Repeat(255, "1")) + u + v, false,
         "line 1: expected 256 values, found 255"},
        {"257 values on the first line", Line("Y", Repeat(257, "1")) + u + v, false,
         "line 1: expected 256 values, found 257"},
        {"no values after a label", "Y\t\n" + u + v, false, "line 1: expected 256 values, found 0"},
        {"the end after the first line", y, false, "line 2: expected label U, found the end of the file"},
        {"the end after the second line, with no line break", y + Line("U", ones, "\t", ""), false,
         "line 2: expected label V, found the end of the file"},
        {"the end within the third line", y + u + Line("V", Repeat(100, "1"), "\t", ""), false,
         "line 3: expected 256 values, found 100"},
        {"a word among the values", Line("Y", With(ones, 16, "abc")) + u + v, false,
         "line 1: value 17 is not a number"},
        {"a decimal comma", y + Line("U", With(ones, 4, "0,5")) + v, false,
         "line 2: value 5 is not a number"},
        {"two numbers run together", y + u + Line("V", With(ones, 0, "1-1")), false,
         "line 3: value 1 is not a number"},
        {"an exponent without digits", y + Line("U", With(ones, 255, "1e")) + v, false,
         "line 2: value 256 is not a number"},
        {"a signed exponent without digits", Line("Y", With(ones, 3, "2E+")) + u + v, false,
         "line 1: value 4 is not a number"},
        {"a lone point", Line("Y", With(ones, 9, ".")) + u + v, false, "line 1: value 10 is not a number"},
        {"infinity", Line("Y", With(ones, 1, "inf")) + u + v, false, "line 1: value 2 is not a number"},
        {"not a number spelt out", y + u + Line("V", With(ones, 200, "nan")), false,
         "line 3: value 201 is not a number"},
        {"hexadecimal", y + u + Line("V", With(ones, 7, "0x1")), false, "line 3: value 8 is not a number"},
        {"a value too large for a double", Line("Y", With(ones, 0, "1e999")) + u + v, false,
         "line 1: value 1 is not a number"},
        {"a label followed by more letters", y + Line("UV", ones) + v, false,
         "line 2: value 1 is not a number"},
        {"a third line of zeros", y + u + Line("V", Repeat(256, "0")), false,
         "line 3: the values sum to zero"},
        {"values that cancel out", Line("Y", With(With(Repeat(256, "0"), 3, "2.5"), 99, "-2.5")) + u + v,
         false, "line 1: the values sum to zero"},
        {"CR LF line ends",
         Line("Y", ones, "\t", "\t\r\n") + Line("U", ones, "\t", "\t\r\n") + Line("V", With(ones, 1, "?")),
         false, "line 3: value 2 is not a number"},
        {"lone CR line ends",
         Line("Y", ones, "\t", "\t\r") + Line("U", ones, "\t", "\t\r") + Line("V", With(ones, 1, "?")), false,
         "line 3: value 2 is not a number"},
        {"a blank line between lines", y + "\n" + Line("U", With(ones, 0, "x")) + v, false,
         "line 3: value 1 is not a number"},
        {"a first line ended by a lone CR at the end of the file", Line("Y", ones, "\t", "\t\r"), false,
         "line 2: expected label U, found the end of the file"},
        {"a negative value", Line("Y", With(ones, 16, "-1000")) + u + v, false,
         "line 1: value 17 is negative"},
        {"every value negated", y + Line("U", Repeat(256, "-1")) + v, false, "line 2: value 1 is negative"},
        {"a negative value further down its row", Line("Y", With(ones, 200, "-0.5"), "\n", "\n") + u + v,
         false, "line 202: value 201 is negative"},
        {"values whose sum a double cannot hold", y + u + Line("V", Repeat(256, "1.7e308")), false,
         "line 3: the values sum to more than a number can hold"},
    };
    for (const MalformedFile& malformed : cases) {
        std::istringstream in(malformed.text);
        ChannelHistogram read{};
        EXPECT_EQ(
            InputErrorOf([&] { malformed.rgb ? ReadRGBHistogram(in, read) : ReadYUVHistogram(in, read); }),
            malformed.description)
            << malformed.name;
    }
}

// A file stream that fails to open has failbit set, and this one is put in the same state by hand.
// Its text starts with a valid label, so the message shows that nothing was taken from it.
TEST(ChannelHistogramFile, AStreamThatDidNotOpenReadsAsAnEmptyFile) {
    std::istringstream closed("Y\t1");
    closed.setstate(std::ios::failbit);
    ChannelHistogram read{};
    EXPECT_EQ(InputErrorOf([&] { ReadYUVHistogram(closed, read); }),
              "line 1: expected label Y, found the end of the file");
}

TEST(ChannelHistogramRow, StopsRightAfterItsLastValue) {
    // Each value is 2 / 512 = 1/256. The text after the row starts with a line break, which the
    // reader must leave unread for whoever reads the next label.
    std::istringstream in(Line("", Repeat(256, "2"), "\t", "").substr(1) + "\nUV\n");
    Distribution row{};
    ReadHistogramRow(in, row);
    Distribution even{};
    even.fill(1.0 / 256);
    EXPECT_EQ(row, even);
    // Stream buffer iterators do not skip white space, so the line break shows up in rest if it is
    // still there.
    const std::string rest(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(rest, "\nUV\n");
}

struct RowLineCase {
    const char* name;
    std::string text;
    int first_line;
    // Ignored when description is set, which is why the refused cases leave it at 0.
    int line_after;           // when the row reads
    const char* description;  // when it does not
};

TEST(ChannelHistogramRow, NumbersLinesFromWhereTheCallerStands) {
    const std::string ones = Line("", Repeat(256, "1"), "\t", "").substr(1);
    const std::vector<RowLineCase> cases = {
        {"on one line", ones, 1, 1, nullptr},
        {"from line 4", "\n" + ones, 4, 5, nullptr},
        {"spread over two lines",
         Line("", Repeat(128, "1"), "\t", "\r\n").substr(1) + Line("", Repeat(128, "1"), "\t", "").substr(1),
         2, 3, nullptr},
        {"a bad value on the caller's line", Line("", With(Repeat(256, "1"), 2, "z"), "\t", "").substr(1), 7,
         0, "line 7: value 3 is not a number"},
        {"a short row", Line("", Repeat(20, "1"), "\t", "\nUV").substr(1), 2, 0,
         "line 2: expected 256 values, found 20"},
        {"zeros", Line("", Repeat(256, "0"), "\t", "").substr(1), 9, 0, "line 9: the values sum to zero"},
    };
    for (const RowLineCase& row_case : cases) {
        HistogramTextCursor text(row_case.text, row_case.first_line);
        Distribution row{};
        const std::string said = InputErrorOf([&] { ReadHistogramRow(text, row); });
        if (row_case.description != nullptr) {
            EXPECT_EQ(said, row_case.description) << row_case.name;
            // After a refusal only the message is checked; the row and the cursor's line are not.
            continue;
        }
        EXPECT_EQ(said, "no error") << row_case.name;
        EXPECT_EQ(text.Line(), row_case.line_after) << row_case.name;
        // The last value is checked because it shows that the row was read to its end and scaled.
        EXPECT_DOUBLE_EQ(row[255], 1.0 / 256) << row_case.name;
    }
}

}  // namespace
