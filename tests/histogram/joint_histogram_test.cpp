/*
 * Checks the joint counting of red, green and blue and the text file that stores the counts. For
 * planar input, random planes are counted twice, by plain loops into a map and by the accumulator,
 * and the two must agree for whole planes at several depths. Packed rows are checked against
 * counts worked out by hand, and bands merged from several workers against a single pass. The file
 * tests write histograms and read them back, read loosely formatted text, and compare the messages
 * for malformed text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "histogram/joint_histogram_accumulator.h"
#include "histogram/joint_histogram_file.h"
#include "tests/support/input_error.h"

namespace {

using PlainCounts = std::map<std::tuple<int, int, int>, std::uint64_t>;  // blue, green, red: red fastest

// Planes of random samples with a gap after each row that holds samples of
// its own: a loop that strays into it counts them and shows.
struct Planes {
    int width;
    int height;
    int bits;
    // Counted in samples, not bytes: each row has five more than the width.
    int stride;
    std::vector<std::uint16_t> red, green, blue;  // samples, 8-bit ones too
    std::vector<std::uint8_t> red8, green8, blue8;

    Planes(int w, int h, int depth, unsigned seed) : width(w), height(h), bits(depth), stride(w + 5) {
        std::mt19937 random(seed);
        // Full-range noise, and above the depth's bits garbage that must be ignored.
        std::uniform_int_distribution<int> level(0, 65535);
        for (auto* plane : {&red, &green, &blue}) {
            // The size covers the gaps as well, so they are filled with noise like the rest.
            plane->resize(static_cast<std::size_t>(stride * height));
            for (std::uint16_t& v : *plane) v = static_cast<std::uint16_t>(level(random));
        }
        for (int p = 0; p < 3; ++p) {
            std::vector<std::uint16_t>& from = p == 0 ? red : p == 1 ? green : blue;
            std::vector<std::uint8_t>& to = p == 0 ? red8 : p == 1 ? green8 : blue8;
            // The 8-bit planes keep the low byte of the same samples, so 0x1234 becomes 0x34.
            for (std::uint16_t v : from) to.push_back(static_cast<std::uint8_t>(v));
        }
    }

    // Keeps the top seven of the depth's bits; the mask drops the garbage above them. At 10 bits
    // the sample 0xF3FF shifts to 7807, and 7807 & 127 is 127, the same bin as for a clean 1023.
    int Bin(std::uint16_t v) const { return (v >> (bits - 7)) & 127; }

    // Rows of -1 means the full height, which fits only a first row of 0; a band that starts lower
    // must give its own number of rows.
    PlainCounts Count(int first_row = 0, int rows = -1) const {
        PlainCounts counts;
        if (rows < 0) rows = height;
        for (int y = first_row; y < first_row + rows; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * stride + x);
                if (bits == 8) {
                    // Dropping the lowest bit leaves 128 bins: 254 and 255 both fall in bin 127.
                    ++counts[{blue8[i] >> 1, green8[i] >> 1, red8[i] >> 1}];
                } else {
                    ++counts[{Bin(blue[i]), Bin(green[i]), Bin(red[i])}];
                }
            }
        }
        return counts;
    }

    // Takes the same range of rows as Count, so any band can be compared with its plain count. The
    // views only point into this object's vectors, and the planes are passed as green, blue, red.
    void Add(JointHistogramAccumulator& accumulator, int first_row = 0, int rows = -1) const {
        if (rows < 0) rows = height;
        const std::size_t start = static_cast<std::size_t>(first_row * stride);
        if (bits == 8) {
            auto view = [&](const std::vector<std::uint8_t>& p) {
                return PlaneView{p.data() + start, stride, width, rows};
            };
            accumulator.AddPlanarRows(view(green8), view(blue8), view(red8));
        } else {
            auto view = [&](const std::vector<std::uint16_t>& p) {
                // The deep view's stride is in bytes, two per sample: a width of 37 gives 42
                // samples and so 84 bytes.
                return DeepPlaneView{p.data() + start, static_cast<std::ptrdiff_t>(stride * 2), width, rows};
            };
            accumulator.AddPlanarRows(view(green), view(blue), view(red));
        }
    }
};

PlainCounts CountsOf(const JointHistogram& histogram) {
    PlainCounts counts;
    // Assigns instead of adding, so a bin listed twice keeps only its last count and is not
    // quietly summed.
    for (const JointBin& bin : histogram.occupied) counts[{bin.blue, bin.green, bin.red}] = bin.count;
    return counts;
}

TEST(JointHistogramAccumulatorTest, PlanarRowsMatchAPlainCountAtEveryDepth) {
    // 8 bits goes through the byte planes, the other depths through the 16-bit ones.
    for (const int bits : {8, 9, 10, 12, 14, 16}) {
        SCOPED_TRACE("bits " + std::to_string(bits));
        const Planes planes(37, 9, bits, static_cast<unsigned>(bits));
        JointHistogramAccumulator accumulator(bits);
        planes.Add(accumulator);
        const JointHistogram histogram = accumulator.Result();
        EXPECT_EQ(histogram.bins, 128);
        EXPECT_EQ(histogram.bits, bits);
        EXPECT_EQ(CountsOf(histogram), planes.Count());
        EXPECT_EQ(histogram.Total(), 37u * 9u);
        // The map above loses the order of the list, so it is checked here. Strictly rising codes
        // also mean that no bin is listed twice.
        for (std::size_t i = 1; i < histogram.occupied.size(); ++i) {
            ASSERT_LT(JointBinCode(histogram.occupied[i - 1], 128), JointBinCode(histogram.occupied[i], 128));
        }
    }
}

TEST(JointHistogramAccumulatorTest, RGB32RowsCountBlueGreenRedBytesAndSkipAlpha) {
    // Two pixels then a partial one, which is not counted; a padding byte
    // after each row.
    const std::vector<std::uint8_t> rows = {
        10, 20, 200, 255, 11,  21,  201, 0, 9, 9, 9, 77,  // B G R A: both land in bins (5, 10, 100)
        0,  0,  254, 1,   255, 128, 2,   3, 1, 1, 1, 77,
    };
    JointHistogramAccumulator accumulator(8);
    // The width is in bytes here: 11 bytes are two pixels of four bytes and three left over. The
    // stride of 12 steps over the 77.
    accumulator.AddRGB32Rows(PlaneView{rows.data(), 12, 11, 2});
    // Keys are blue, green, red. In the second row, 0 0 254 halves to (0, 0, 127) and 255 128 2 to
    // (127, 64, 1).
    const PlainCounts expected = {{{5, 10, 100}, 2}, {{0, 0, 127}, 1}, {{127, 64, 1}, 1}};
    EXPECT_EQ(CountsOf(accumulator.Result()), expected);
}

TEST(JointHistogramAccumulatorTest, MergedWorkersCountAsOne) {
    const Planes planes(23, 12, 10, 7);
    JointHistogramAccumulator one(10);
    planes.Add(one);
    // Three workers over bands of rows, merged in two orders.
    std::vector<JointHistogramAccumulator> workers(3, JointHistogramAccumulator(10));
    // The bands are rows 0 to 4, row 5 alone and rows 6 to 11: all 12 rows, none twice.
    planes.Add(workers[0], 0, 5);
    planes.Add(workers[1], 5, 1);
    planes.Add(workers[2], 6, 6);
    JointHistogramAccumulator forward(10);
    for (const auto& worker : workers) forward.Merge(worker);
    JointHistogramAccumulator backward(10);
    backward.Merge(JointHistogramAccumulator(10));  // an empty worker adds nothing
    for (auto it = workers.rbegin(); it != workers.rend(); ++it) backward.Merge(*it);
    EXPECT_EQ(forward.Result(), one.Result());
    EXPECT_EQ(backward.Result(), one.Result());

    // A worker of another depth cannot be merged, and depths just outside 8 to 16 cannot be
    // constructed.
    EXPECT_THROW(forward.Merge(JointHistogramAccumulator(8)), std::invalid_argument);
    EXPECT_THROW(JointHistogramAccumulator(7), std::invalid_argument);
    EXPECT_THROW(JointHistogramAccumulator(17), std::invalid_argument);
}

std::string Written(const JointHistogram& histogram) {
    std::ostringstream out;
    WriteJointHistogramFile(out, histogram);
    return out.str();
}

TEST(JointHistogramFileTest, WrittenFilesReadBackAsTheyWere) {
    const Planes planes(31, 7, 12, 3);
    JointHistogramAccumulator accumulator(12);
    planes.Add(accumulator);
    const JointHistogram measured = accumulator.Result();
    EXPECT_EQ(ReadJointHistogramText(Written(measured)), measured);

    // Counts beyond a double's integers and the corners of the cube.
    JointHistogram big;
    big.bits = 16;
    // The braces hold red, green, blue and count. 2^62 + 1 needs more than a double's 53 bits, so
    // a detour through a double would lose the final 1 and print ...904. The number of bins is
    // left at its default, which the header shows as 128.
    big.occupied = {{0, 0, 0, 1}, {127, 0, 0, (std::uint64_t{1} << 62) + 1}, {127, 127, 127, 3}};
    const std::string text = Written(big);
    EXPECT_EQ(text, "JOINT bins 128 depth 16\n0 0 0 1\n127 0 0 4611686018427387905\n127 127 127 3\n");
    EXPECT_EQ(ReadJointHistogramText(text), big);
}

TEST(JointHistogramFileTest, ReadsWhatOtherToolsMayWrite) {
    // CR LF, tabs, blank lines, any order of bins: the result is ordered.
    const JointHistogram read =
        ReadJointHistogramText("JOINT\tbins 64 depth 10\r\n\r\n3 2 1 5\r\n0  0 0 7\r\n\r\n");
    JointHistogram expected;
    expected.bins = 64;
    expected.bits = 10;
    // The bin 0 0 0 comes first although the text lists it second.
    expected.occupied = {{0, 0, 0, 7}, {3, 2, 1, 5}};
    EXPECT_EQ(read, expected);
}

TEST(JointHistogramFileTest, RefusesMalformedFilesWithTheLineAtFault) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "line 1: the file is empty"},
        {"R\t1 2 3\n", "line 1: expected the header \"JOINT bins <bins> depth <bits>\""},
        {"JOINT bins 128\n0 0 0 1\n", "line 1: expected the header"},
        {"JOINT bins 100 depth 8\n0 0 0 1\n", "line 1: the number of bins 100 is not a power of two"},
        {"JOINT bins 512 depth 8\n0 0 0 1\n", "line 1: the number of bins 512 is not 2 to 256"},
        {"JOINT bins 128 depth 17\n0 0 0 1\n", "line 1: the depth 17 is not 8 to 16"},
        {"JOINT bins 128 depth 8\n", "line 1: the file holds no occupied bin"},
        {"JOINT bins 128 depth 8\n0 0 0 1\n1 2 3\n",
         "line 3: expected red, green, blue and a count, found 3 values"},
        {"JOINT bins 128 depth 8\n0 0 128 1\n", "line 2: the blue bin 128 is not 0 to 127"},
        {"JOINT bins 128 depth 8\n-1 0 0 1\n",
         "line 2: expected the red bin as a whole number, found \"-1\""},
        {"JOINT bins 128 depth 8\n0 0 0 0.5\n",
         "line 2: expected the count as a whole number, found \"0.5\""},
        {"JOINT bins 128 depth 8\n0 0 0 0\n", "line 2: the count 0 is not 1 to"},
        {"JOINT bins 128 depth 8\n0 0 0 99999999999999999999\n",
         "line 2: the count 99999999999999999999 is out of range"},
        {"JOINT bins 128 depth 8\n0 0 0 18446744073709551615\n1 0 0 1\n",
         "line 3: the counts sum beyond 2^64"},
        {"JOINT bins 128 depth 8\n5 6 7 1\n0 0 0 1\n5 6 7 2\n", "line 4: the bin 5 6 7 is also on line 2"},
        {"JOINT bins 2 depth 8\n0 0 0 1\n1 0 0 1\n0 1 0 1\n1 1 0 1\n0 0 1 1\n1 0 1 1\n0 1 1 1\n1 1 1 1\n0 0 "
         "0 1\n",
         "line 10: more bin lines than the 8 bins of the file"},
    };
    for (const auto& c : cases) {
        const std::string said = InputErrorOf([&] { ReadJointHistogramText(c.text); });
        // Only the start of the message is compared, so the table may give a shortened text such
        // as "the count 0 is not 1 to".
        EXPECT_EQ(said.rfind(c.message, 0), 0u) << said << "\nexpected " << c.message << "\nof " << c.text;
    }
}

TEST(JointHistogramFileTest, AnEndlessLineIsRefusedUnread) {
    // Over a million digits with no line end: the error must be about the length of the line, not
    // about its values.
    const std::string endless = "JOINT bins 128 depth 8\n0 0 0 1\n" + std::string(1 << 20, '1');
    EXPECT_EQ(InputErrorOf([&] { ReadJointHistogramText(endless); }),
              "line 3: the line is longer than 96 bytes");
}

TEST(JointHistogramFileTest, HistogramsOfDifferentBinsAreNotMatched) {
    JointHistogram a;
    JointHistogram b;
    b.bins = 64;
    EXPECT_NO_THROW(CheckSameJointBins(a, a));
    // The first argument is reported as the source and the second as the target; a keeps the
    // default of 128 bins.
    EXPECT_EQ(InputErrorOf([&] { CheckSameJointBins(a, b); }),
              "the source has 128 bins per axis and the target 64; a match needs the same bins");
}

}  // namespace
