// Polar histograms of 8 to 16 bits: chroma pairs counted at 8 bits, the luma
// row at the clip's depth, and their files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "histogram/chroma_pair_accumulator.h"
#include "histogram/deep_polar_histogram_file.h"
#include "histogram/polar_histogram_file.h"
#include "tests/support/deep_plane.h"
#include "tests/support/input_error.h"

namespace {

// Divides by 2^(bits - 8) and rounds halves away from zero, which can pass the top: at 10 bits 2 /
// 4 = 0.5 gives 1, while 1023 / 4 = 255.75 rounds to 256 and is clipped to 255. At 8 bits the
// divisor is 1 and the sample stays as it is.
int ReferenceEightBit(int sample, int bits) {
    const long level = std::lround(sample / std::ldexp(1.0, bits - 8));
    return static_cast<int>(std::min(level, 255L));
}

TEST(DeepChromaPairAccumulator, CountsPairsRoundedToEightBits) {
    for (const int bits : {8, 10, 16}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        DeepPlane u(21, 11), v(21, 11, 5);
        u.FillRandom(bits, 1);
        v.FillRandom(bits, 2);
        // The edges of the rounding: halves, the top, the neutral point.
        const int top = (1 << bits) - 1, half = bits > 8 ? 1 << (bits - 9) : 0;
        // At 10 bits these are 0, 1023, 2, 1, 512 and 1021: 2 is the first sample to round up to
        // 1, and 1 the last to stay at 0. At 8 bits half - 1 would be -1, so 0 stands in.
        const std::vector<int> edges = {0,         top, half, half - 1 < 0 ? 0 : half - 1, 1 << (bits - 1),
                                        top - half};
        for (std::size_t i = 0; i < edges.size(); ++i) {
            u.At(static_cast<int>(i), 0) = static_cast<std::uint16_t>(edges[i]);
            // The second plane takes the same list backwards, so low values meet high ones: at 10
            // bits pixel (0, 0) holds 0 in u and 1021 in v. A table with u and v exchanged would
            // then not match.
            v.At(static_cast<int>(i), 0) = static_cast<std::uint16_t>(edges[edges.size() - 1 - i]);
        }
        DeepChromaPairAccumulator accumulator(bits);
        accumulator.AddPlanePair(u.View(), v.View());
        // One flat table of 256 x 256 pairs, the u level choosing the row and the v level the
        // column, as in Count(a, b).
        std::vector<std::uint64_t> expected(65536, 0);
        for (int y = 0; y < u.Height(); ++y) {
            for (int x = 0; x < u.Width(); ++x) {
                ++expected[static_cast<std::size_t>(ReferenceEightBit(u.At(x, y), bits) * 256 +
                                                    ReferenceEightBit(v.At(x, y), bits))];
            }
        }
        for (int a = 0; a < 256; ++a) {
            for (int b = 0; b < 256; ++b)
                ASSERT_EQ(accumulator.Count(a, b), expected[static_cast<std::size_t>(a * 256 + b)])
                    << a << ", " << b;
        }
        // The table holds shares of all 231 pixels, not counts. The cell checked is the pair
        // written at pixel (0, 0), so its count is at least 1 and the comparison is never 0
        // against 0.
        const ChromaTable table = accumulator.Result();
        EXPECT_DOUBLE_EQ(
            table[ReferenceEightBit(edges[0], bits)][ReferenceEightBit(edges.back(), bits)],
            static_cast<double>(expected[static_cast<std::size_t>(ReferenceEightBit(edges[0], bits) * 256 +
                                                                  ReferenceEightBit(edges.back(), bits))]) /
                (21.0 * 11.0));
    }
}

// At 8 bits, the table of the 8-bit accumulator.
TEST(DeepChromaPairAccumulator, IsTheEightBitAccumulatorAtEightBits) {
    // The deep planes are copied to bytes without gaps, so the 8-bit views below use a stride of
    // 30, equal to the width.
    DeepPlane u(30, 7), v(30, 7);
    u.FillRandom(8, 3);
    v.FillRandom(8, 4);
    std::vector<std::uint8_t> u8, v8;
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 30; ++x) {
            u8.push_back(static_cast<std::uint8_t>(u.At(x, y)));
            v8.push_back(static_cast<std::uint8_t>(v.At(x, y)));
        }
    }
    ChromaPairAccumulator eight;
    eight.AddPlanePair(PlaneView{u8.data(), 30, 30, 7}, PlaneView{v8.data(), 30, 30, 7});
    DeepChromaPairAccumulator deep(8);
    deep.AddPlanePair(u.View(), v.View());
    // Exact equality, so both accumulators have to arrive at the same doubles, not just close
    // ones.
    EXPECT_EQ(deep.Result(), eight.Result());
}

// A histogram with 2^bits luma levels and a sparse chroma table that sums to 1. The same seed
// gives the same histogram on every run, so a failure can be repeated.
DeepPolarHistogram RandomPolar(int bits, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> mass(0.0, 1.0);
    DeepPolarHistogram histogram;
    histogram.bits = bits;
    histogram.luma.resize(std::size_t{1} << bits);
    for (double& value : histogram.luma) value = mass(random);
    histogram.luma = NormaliseLevels(histogram.luma);
    // About nine cells in ten are zero. The second draw is made only when the first is 0.9 or
    // more, and it supplies the mass.
    for (double& cell : histogram.chroma.Cells()) cell = mass(random) < 0.9 ? 0.0 : mass(random);
    // The sum has to be complete before the first cell is divided, hence two loops.
    double sum = 0.0;
    for (const double cell : histogram.chroma.Cells()) sum += cell;
    for (double& cell : histogram.chroma.Cells()) cell /= sum;
    return histogram;
}

TEST(DeepPolarHistogramFile, ReadsBackEveryDepth) {
    for (const int bits : {8, 10, 16}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        const DeepPolarHistogram written = RandomPolar(bits, static_cast<unsigned>(bits));
        std::ostringstream out;
        WriteDeepPolarHistogramFile(out, written);
        const std::string text = out.str();
        // One luma row, one line of labels and 256 chroma rows make 258 lines at any of these
        // depths; a deeper clip makes the first line longer and adds no lines.
        ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 258);
        std::istringstream in(text);
        const DeepPolarHistogram read = ReadDeepPolarHistogramFile(in);
        ASSERT_EQ(read.bits, bits);
        // The sizes must agree before the loop below indexes both rows.
        ASSERT_EQ(read.luma.size(), written.luma.size());
        // The tolerance is relative because the text holds rounded decimals. For a zero it is
        // zero, so empty levels and cells must read back exactly.
        for (std::size_t v = 0; v < read.luma.size(); ++v)
            ASSERT_NEAR(read.luma[v], written.luma[v], 1e-5 * written.luma[v]);
        for (std::size_t i = 0; i < read.chroma.Cells().size(); ++i) {
            ASSERT_NEAR(read.chroma.Cells()[i], written.chroma.Cells()[i], 1e-5 * written.chroma.Cells()[i]);
        }
        // The chroma part is the 8-bit file's, line for line.
        PolarHistogram eight;
        eight.chroma = written.chroma;
        // The luma row of this histogram is not filled yet, so the two texts are compared only
        // from the UV line on.
        std::ostringstream eight_out;
        WritePolarHistogramFile(eight_out, eight);
        const std::string eight_text = eight_out.str();
        EXPECT_EQ(text.substr(text.find("UV\n")), eight_text.substr(eight_text.find("UV\n")));
        // At 8 bits the deep writer must produce the very bytes of the 8-bit writer, and both
        // readers must take the same numbers from them.
        if (bits == 8) {
            std::copy(written.luma.begin(), written.luma.end(), eight.luma.begin());
            std::ostringstream same;
            WritePolarHistogramFile(same, eight);
            EXPECT_EQ(text, same.str());
            std::istringstream eight_in(text);
            PolarHistogram eight_read;
            ReadPolarHistogramFile(eight_in, eight_read);
            EXPECT_TRUE(std::equal(read.luma.begin(), read.luma.end(), eight_read.luma.begin()));
            EXPECT_EQ(read.chroma, eight_read.chroma);
        }
    }
}

// Each case damages a good 10-bit file in one place and expects an error that names the line and
// what was found there.
TEST(DeepPolarHistogramFile, DescribesWhatIsWrong) {
    std::ostringstream out;
    WriteDeepPolarHistogramFile(out, RandomPolar(10, 1));
    const std::string good = out.str();
    struct Case {
        std::string name, text, description;
    };
    const std::string luma_of_1000 = [] {
        // 1000 is not a power of two. The tab left before the line's end must not count as another
        // value: the message says 1000, not 1001.
        std::string s = "Y\t";
        for (int i = 0; i < 1000; ++i) s += "1\t";
        return s + "\n";
    }();
    const std::vector<Case> cases = {
        {"a luma row of 1000 values", luma_of_1000 + good.substr(good.find("UV")),
         "line 1: expected a power of two from 256 to 65536 values, found 1000"},
        {"the labels V U", good.substr(0, good.find("UV")) + "VU" + good.substr(good.find("UV") + 2),
         "line 2: expected labels U V, found V U"},
        {"a cut table", good.substr(0, good.size() / 2), ""},
        {"no chroma part", good.substr(0, good.find("UV")),
         "line 2: expected labels U V, found the end of the file"},
    };
    for (const Case& c : cases) {
        // Holds the message of the input error, or "no error" when the text was accepted.
        const std::string said = InputErrorOf([&] {
            std::istringstream in(c.text);
            ReadDeepPolarHistogramFile(in);
        });
        EXPECT_NE(said, "no error") << c.name;
        // The cut table falls wherever half the text ends, so that case asks for an error without
        // fixing its wording.
        if (!c.description.empty()) {
            EXPECT_EQ(said, c.description) << c.name;
        }
    }
}

}  // namespace
