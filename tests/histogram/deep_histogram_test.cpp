// Counting, writing and reading channel histograms of 8 to 16 bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "histogram/channel_histogram_file.h"
#include "histogram/deep_histogram_file.h"
#include "histogram/deep_plane_accumulator.h"
#include "tests/support/deep_plane.h"
#include "tests/support/input_error.h"

namespace {

// Plain counting, sample by sample, for comparison.
std::map<int, std::uint64_t> CountByHand(const DeepPlane& plane, int top) {
    std::map<int, std::uint64_t> counts;
    for (int y = 0; y < plane.Height(); ++y) {
        // Samples above the top level are counted at the top level, the same rule the accumulator
        // has to follow.
        for (int x = 0; x < plane.Width(); ++x) ++counts[std::min<int>(plane.At(x, y), top)];
    }
    // Levels that never occur have no entry, so callers must look them up with find and take a
    // missing one as 0.
    return counts;
}

TEST(DeepPlaneAccumulator, CountsEverySampleOnceAtItsLevel) {
    struct Case {
        int bits, width, height;
    };
    // Odd sizes are the chroma planes of odd-sized subsampled clips; widths
    // that are no multiple of four end in a tail.
    for (const Case c : {Case{10, 64, 9}, Case{10, 1, 1}, Case{12, 33, 7}, Case{16, 37, 5}, Case{9, 2, 3},
                         Case{16, 3, 2}, Case{16, 64, 3}, Case{10, 7, 4}, Case{15, 250, 3}}) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        DeepPlane plane(c.width, c.height);
        // The seed is built from depth and width, for example 1064 for 10 bits and width 64, so
        // each case has its own samples and repeats them on every run.
        plane.FillRandom(c.bits, static_cast<unsigned>(c.bits * 100 + c.width));
        // Below 16 bits, samples with stray high bits among the others.
        const int top = (1 << c.bits) - 1;
        // At 16 bits there are no stray values, and the test on top also keeps the remainder below
        // from dividing by zero. At 10 bits the values written run from 1024 up to at most 65535,
        // so the cast never wraps.
        for (int y = 0; y < c.height && top < 0xFFFF; ++y) {
            // The starting column shifts with the row, so stray samples fall at different
            // positions in the rows, tails included.
            for (int x = y % 3; x < c.width; x += 3)
                plane.At(x, y) = static_cast<std::uint16_t>(top + 1 + (x * 7919 + y) % (0xFFFF - top));
        }
        DeepPlaneAccumulator accumulator(c.bits);
        accumulator.AddPlane(plane.View());
        // Adding the plane a second time shows that counts build up across calls, which is why
        // twice the hand count is expected below.
        accumulator.AddPlane(plane.View());
        const std::vector<std::uint64_t> counts = accumulator.Counts();
        // There is one counter for each level, 1024 at 10 bits, with no extra one for stray
        // values.
        ASSERT_EQ(counts.size(), std::size_t{1} << c.bits);
        std::map<int, std::uint64_t> expected = CountByHand(plane, (1 << c.bits) - 1);
        for (std::size_t v = 0; v < counts.size(); ++v) {
            const auto found = expected.find(static_cast<int>(v));
            ASSERT_EQ(counts[v], found == expected.end() ? 0 : 2 * found->second) << "level " << v;
        }
        const LevelDistribution result = accumulator.Result();
        // Both adds count towards the divisor, and clamped samples belong to it as well since none
        // are dropped.
        const double samples = 2.0 * c.width * c.height;
        for (std::size_t v = 0; v < result.size(); ++v) {
            ASSERT_DOUBLE_EQ(result[v], static_cast<double>(counts[v]) / samples);
        }
    }
}

TEST(DeepPlaneAccumulator, CountsStrayHighBitsAtTheTopLevel) {
    DeepPlane plane(4, 1);
    plane.Fill([](int x, int) { return static_cast<std::uint16_t>(std::array{0, 1023, 1024, 65535}[x]); });
    DeepPlaneAccumulator accumulator(10);
    accumulator.AddPlane(plane.View());
    const std::vector<std::uint64_t> counts = accumulator.Counts();
    EXPECT_EQ(counts[0], 1u);
    // 1023 itself, 1024 and 65535 all end at the top level. Masking off the high bits instead
    // would have sent 1024 to level 0.
    EXPECT_EQ(counts[1023], 3u);
}

// Merging adds the other's counts, pending and folded alike, and leaves the
// other as it was.
TEST(DeepPlaneAccumulator, MergesAsIfOneHadCountedEverything) {
    for (const int bits : {10, 16}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        DeepPlane first(37, 5), second(20, 3);
        first.FillRandom(bits, 1);
        second.FillRandom(bits, 2);
        // The third accumulator sees first, second and first again, which is what the other two
        // hold together.
        DeepPlaneAccumulator mine(bits), other(bits), all(bits);
        mine.AddPlane(first.View());
        other.AddPlane(second.View());
        other.AddPlane(first.View());
        for (const DeepPlane* plane : {&first, &second, &first}) all.AddPlane(plane->View());
        // Taken before the merge, so that a merge which emptied or changed its source would be
        // noticed.
        const std::vector<std::uint64_t> other_before = other.Counts();
        mine.Merge(other);
        EXPECT_EQ(mine.Counts(), all.Counts());
        EXPECT_EQ(other.Counts(), other_before);
        // Counting goes on after the merge to show that the merged accumulator is still in a
        // usable state.
        mine.AddPlane(second.View());
        all.AddPlane(second.View());
        EXPECT_EQ(mine.Counts(), all.Counts());
    }
    DeepPlaneAccumulator ten(10);
    // The two depths have 1024 and 4096 levels, so their counters do not correspond and the merge
    // must throw.
    EXPECT_THROW(ten.Merge(DeepPlaneAccumulator(12)), std::invalid_argument);
}

TEST(DeepPlaneAccumulator, RefusesDepthsOutsideEightToSixteen) {
    // 7 and 17 lie just outside the range, while 8 and 16 below are its accepted ends.
    EXPECT_THROW(DeepPlaneAccumulator(7), std::invalid_argument);
    EXPECT_THROW(DeepPlaneAccumulator(17), std::invalid_argument);
    EXPECT_NO_THROW(DeepPlaneAccumulator(8));
    EXPECT_NO_THROW(DeepPlaneAccumulator(16));
}

// More samples than a 32-bit counter holds, on one level: a row of 65,536
// samples seen 65,540 times (a pitch of 0 repeats it without the memory),
// 65,535 of them on one level, 2^32 + 262,140 in all.
TEST(DeepPlaneAccumulator, CountsMoreThanFourThousandMillionSamplesExactly) {
    std::vector<std::uint16_t> row(65536, 40000);
    // One sample in the row differs, so a second, small count shows whether the large one spills
    // into other levels.
    row[7] = 3;
    DeepPlaneAccumulator accumulator(16);
    accumulator.AddPlane(DeepPlaneView{row.data(), 0, 65536, 65540});
    const std::vector<std::uint64_t> counts = accumulator.Counts();
    // The product is 4,295,163,900, which a 32-bit counter would show as 196,604. The braces make
    // the multiplication 64-bit, since it would overflow an int.
    EXPECT_EQ(counts[40000], std::uint64_t{65535} * 65540);
    EXPECT_EQ(counts[3], 65540u);
}

// Builds a normalised histogram with 2^bits levels in each channel; the same seed gives the same
// values.
DeepChannelHistogram RandomHistogram(int bits, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> mass(0.0, 1.0);
    DeepChannelHistogram histogram;
    histogram.bits = bits;
    for (LevelDistribution& channel : histogram.channels) {
        channel.resize(std::size_t{1} << bits);
        // The first draw decides whether the level is empty, about three times in ten, and a
        // second draw supplies the value otherwise. Empty levels matter because they have to
        // survive writing and reading too.
        for (double& value : channel) value = mass(random) < 0.3 ? 0.0 : mass(random);
        channel = NormaliseLevels(channel);
    }
    return histogram;
}

TEST(DeepHistogramFile, ReadsBackEveryDepth) {
    for (const int bits : {8, 9, 10, 12, 16}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        const DeepChannelHistogram written = RandomHistogram(bits, static_cast<unsigned>(bits));
        for (const bool rgb : {false, true}) {
            std::ostringstream out;
            // The same numbers are written under either set of labels, so the two formats differ
            // only in their labels.
            rgb ? WriteDeepRGBHistogram(out, written) : WriteDeepYUVHistogram(out, written);
            const std::string text = out.str();
            // Three lines, each of 2^bits tab-terminated values after its label.
            ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
            // Each label is followed by a tab as well, hence the extra one per row: 3 x 257 = 771
            // at 8 bits.
            ASSERT_EQ(std::count(text.begin(), text.end(), '\t'), 3 * ((1 << bits) + 1));
            ASSERT_EQ(text.substr(0, 2), rgb ? "R\t" : "Y\t");
            std::istringstream in(text);
            const DeepChannelHistogram read = rgb ? ReadDeepRGBHistogram(in) : ReadDeepYUVHistogram(in);
            // No depth is passed to the reader, so it has to come from the row length: 1024 values
            // mean 10 bits.
            ASSERT_EQ(read.bits, bits);
            for (std::size_t k = 0; k < 3; ++k) {
                ASSERT_EQ(read.channels[k].size(), written.channels[k].size());
                for (std::size_t v = 0; v < read.channels[k].size(); ++v) {
                    // The allowed error is relative, with a tiny absolute part so that the bound
                    // is not zero for empty levels.
                    ASSERT_NEAR(read.channels[k][v], written.channels[k][v],
                                1e-5 * written.channels[k][v] + 1e-12);
                }
            }
        }
    }
}

// At 8 bits the file, and what is read from it, are those of the 8-bit code.
TEST(DeepHistogramFile, EightBitFilesAreTheEightBitOnes) {
    const DeepChannelHistogram deep = RandomHistogram(8, 99);
    const ChannelHistogram eight = EightBitFromDeep(deep);
    std::ostringstream deep_out, eight_out;
    WriteDeepYUVHistogram(deep_out, deep);
    WriteYUVHistogram(eight_out, eight);
    // The two texts are compared character for character, so number formatting and separators must
    // agree as well as the values.
    ASSERT_EQ(deep_out.str(), eight_out.str());

    // Raw counts, so that normalising on reading matters.
    std::string counts = "Y\t";
    for (int v = 0; v < 256; ++v) counts += std::to_string(v * 7 % 13) + "\t";
    counts += "\nU\t";
    for (int v = 0; v < 256; ++v) counts += std::to_string(v % 5 + 1) + "\t";
    // This row ends in a carriage return and line feed, and the next one uses spaces instead of
    // tabs. Both readers have to take these as plain separators.
    counts += "\r\nV ";
    // Appending the index gives values from 0.30 to 0.3255, which do not sum to 1 either.
    for (int v = 0; v < 256; ++v) counts += "0.3" + std::to_string(v) + " ";
    // Reading uses up a stream, so each reader gets its own over the same text.
    std::istringstream deep_in(counts), eight_in(counts);
    ChannelHistogram expected{};
    ReadYUVHistogram(eight_in, expected);
    // The comparison is exact, so both readers have to parse and normalise with the same rounding.
    EXPECT_EQ(EightBitFromDeep(ReadDeepYUVHistogram(deep_in)), expected);
}

// Every value is 1 because these cases depend on how many values a row has, not on what they are.
std::string Row(char label, std::size_t values) {
    std::string line(1, label);
    line += '\t';
    for (std::size_t i = 0; i < values; ++i) line += "1\t";
    return line + "\n";
}

// A 1024-value line whose value 600 is "x".
std::string NotANumberAt600() {
    std::string line = "Y\t";
    // Counting starts at 1 so that the index matches the position named in the error message.
    for (int i = 1; i <= 1024; ++i) line += i == 600 ? "x\t" : "1\t";
    return line + "\n";
}

TEST(DeepHistogramFile, DescribesWhatIsWrong) {
    struct Case {
        std::string name, text, description;
    };
    // The first row sets the length the later rows are held to, so a first row of 300 is refused
    // for its own length, whereas a second row of 1000 is refused against the 1024 before it. For
    // 65537 values the message says only that there are more than the limit.
    const std::vector<Case> cases = {
        {"a short first line", Row('Y', 255) + Row('U', 255) + Row('V', 255),
         "line 1: expected 256 values, found 255"},
        {"a length that is no power of two", Row('Y', 300) + Row('U', 300) + Row('V', 300),
         "line 1: expected a power of two from 256 to 65536 values, found 300"},
        {"too long a line", Row('Y', 65537) + Row('U', 65537) + Row('V', 65537),
         "line 1: expected at most 65536 values, found more"},
        {"a shorter second line", Row('Y', 1024) + Row('U', 1000) + Row('V', 1024),
         "line 2: expected 1024 values, found 1000"},
        {"a longer second line", Row('Y', 512) + Row('U', 1024) + Row('V', 512),
         "line 2: expected 512 values, found 1024"},
        {"a value that is not a number", NotANumberAt600() + Row('U', 1024) + Row('V', 1024),
         "line 1: value 600 is not a number"},
        {"the wrong labels", Row('R', 1024) + Row('G', 1024) + Row('B', 1024),
         "line 1: expected label Y, found R"},
        {"an empty file", "", "line 1: expected label Y, found the end of the file"},
        {"a missing third line", Row('Y', 2048) + Row('U', 2048),
         "line 3: expected label V, found the end of the file"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InputErrorOf([&] {
                      std::istringstream in(c.text);
                      // The returned histogram is ignored, since each of these texts must fail
                      // before there is one.
                      ReadDeepYUVHistogram(in);
                  }),
                  c.description)
            << c.name;
    }
}

TEST(DeepHistogramFile, ReadsAFileOnOneLine) {
    std::string text;
    // There is no line break at all, so a row can end only where the next label begins, or at the
    // end of the text for V.
    for (const char label : {'Y', 'U', 'V'}) {
        text += label;
        text += ' ';
        for (int i = 0; i < 1024; ++i) text += "2 ";
    }
    std::istringstream in(text);
    const DeepChannelHistogram read = ReadDeepYUVHistogram(in);
    EXPECT_EQ(read.bits, 10);
    // Each value is 2 out of a sum of 2048, which is 1/1024. Checking the last level of the last
    // channel shows that the text was read to its end.
    EXPECT_DOUBLE_EQ(read.channels[2][1023], 1.0 / 1024);
}

}  // namespace
