// Every row of a channel histogram file has the first row's length: a row
// that goes on past it is refused by every reader, not cut at the length or
// taken for the next label.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "histogram/channel_histogram_file.h"
#include "histogram/deep_histogram_file.h"
#include "histogram/histogram_file_kind.h"
#include "tests/support/input_error.h"

namespace {

std::string Row(char label, std::size_t values) {
    std::string line(1, label);
    line += '\t';
    for (std::size_t i = 0; i < values; ++i) line += i % 3 == 0 ? "2\t" : "1\t";
    return line + "\n";
}

std::string File(const char* labels, std::size_t first, std::size_t second, std::size_t third) {
    return Row(labels[0], first) + Row(labels[1], second) + Row(labels[2], third);
}

struct RowLengthCase {
    const char* name;
    std::string text;
    bool rgb;
    const char* eight_bit;  // what the 8-bit reader says
    const char* any_depth;  // what the readers of every depth say
};

TEST(ChannelHistogramRowLength, EveryRowHasTheFirstRowsLength) {
    // Values that go on after the third row, on a line of their own.
    std::string continued = File("YUV", 256, 256, 256);
    for (int i = 0; i < 44; ++i) continued += "1 ";
    const std::vector<RowLengthCase> cases = {
        {"256, 256, 65536", File("YUV", 256, 256, 65536), false, "line 3: expected 256 values, found 65536",
         "line 3: expected 256 values, found 65536"},
        {"1024, 1024, 2048", File("YUV", 1024, 1024, 2048), false, "line 1: expected 256 values, found 1024",
         "line 3: expected 1024 values, found 2048"},
        {"1024, 2048, 1024", File("YUV", 1024, 2048, 1024), false, "line 1: expected 256 values, found 1024",
         "line 2: expected 1024 values, found 2048"},
        {"RGB 256, 65536, 256", File("RGB", 256, 65536, 256), true,
         "line 2: expected 256 values, found 65536", "line 2: expected 256 values, found 65536"},
        {"RGB 4096, 4096, 4097", File("RGB", 4096, 4096, 4097), true,
         "line 1: expected 256 values, found 4096", "line 3: expected 4096 values, found 4097"},
        {"values on a line after the third row", continued, false, "line 3: expected 256 values, found 300",
         "line 3: expected 256 values, found 300"},
    };
    for (const RowLengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InputErrorOf([&] {
                      std::istringstream in(c.text);
                      ChannelHistogram histogram{};
                      c.rgb ? ReadRGBHistogram(in, histogram) : ReadYUVHistogram(in, histogram);
                  }),
                  c.eight_bit);
        EXPECT_EQ(InputErrorOf([&] {
                      std::istringstream in(c.text);
                      c.rgb ? ReadDeepRGBHistogram(in) : ReadDeepYUVHistogram(in);
                  }),
                  c.any_depth);
        // As the functions read a file: its kind told by its content.
        EXPECT_EQ(InputErrorOf([&] { ReadHistogramFileAs(c.text, DetectHistogramFileKind(c.text)); }),
                  c.any_depth);
    }
}

// Rows of one length, whatever it is and however they are laid out, still read.
TEST(ChannelHistogramRowLength, RowsOfOneLengthRead) {
    for (const std::size_t length : {256u, 1024u, 65536u}) {
        SCOPED_TRACE(length);
        std::string spread = File("YUV", length, length, length);
        for (char& c : spread) {
            if (c == '\t') c = '\n';
        }
        for (const std::string& text : {File("YUV", length, length, length), spread}) {
            const HistogramFile file = ReadHistogramFileAs(text, DetectHistogramFileKind(text));
            EXPECT_EQ(LevelCount(file.Bits()), length);
        }
    }
}

}  // namespace
