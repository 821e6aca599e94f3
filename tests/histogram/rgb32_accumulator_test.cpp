/*
 * Checks RGB32Accumulator's histograms of bytes 0 to 2 against fractions worked out by hand and
 * against a plain recount in 64-bit integers. MakePixels builds most frames; the accumulator reads
 * them through ReadPlane, while CountPixelBytes tallies the same frames into a ByteCounts.
 * Fractions then normalises that tally so that ExpectSameHistogram can compare the two bin by bin.
 * A comparison holds only when both sides have seen the same frames equally often, so each test
 * keeps its tally in step with its AddFrame calls.
 */
#include "histogram/rgb32_accumulator.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "frameserver/environment/frame_allocation.h"
#include "histogram/normalise.h"
#include "plugin/frameserver/frame_planes.h"
#include "tests/support/merge_orders.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

using ByteCounts = std::array<std::array<std::int64_t, 256>, 3>;

// The reference: bytes 0, 1 and 2 of every pixel counted with 64-bit counters.
void CountPixelBytes(const PVideoFrame& frame, ByteCounts& counts, std::int64_t times = 1) {
    const std::vector<std::uint8_t> bytes = PlaneBytes(frame, PLANAR_Y);
    // The bound is an addition because the size is unsigned: with no bytes, size() - 4 would wrap
    // round to a huge number.
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        for (std::size_t k = 0; k < 3; ++k) counts[k][bytes[i + k]] += times;
    }
}

ChannelHistogram Fractions(const ByteCounts& counts) {
    ChannelHistogram histogram{};
    for (std::size_t k = 0; k < 3; ++k) {
        Distribution values{};
        // The conversion is exact, since a double holds every integer up to 2^53 and the largest
        // tally here is about a thousand million.
        for (std::size_t v = 0; v < values.size(); ++v) values[v] = static_cast<double>(counts[k][v]);
        histogram[k] = Normalise(values);
    }
    return histogram;
}

void ExpectSameHistogram(const ChannelHistogram& actual, const ChannelHistogram& expected,
                         const std::string& label) {
    for (std::size_t k = 0; k < 3; ++k) {
        for (std::size_t v = 0; v < 256; ++v) {
            // Compared exactly, without a tolerance: one pixel miscounted in a thousand million
            // moves a fraction by only about 1e-9.
            EXPECT_EQ(actual[k][v], expected[k][v]) << label << ", byte " << k << ", value " << v;
        }
    }
}

// fill(x, y, k): byte k of pixel x of row y.
PVideoFrame MakePixels(IScriptEnvironment* env, int width, int height,
                       const std::function<int(int x, int y, int k)>& fill) {
    const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_BGR32, width, height, 1);
    // The sample's x is a byte column, so column 13 is byte 1 of pixel 3. The cast keeps the low
    // eight bits, which lets a fill return more than 255: 312 is stored as 56.
    return MakeFrame(env, vi,
                     [&](int, int x, int y) { return static_cast<std::uint8_t>(fill(x / 4, y, x % 4)); });
}

// A small frame and the fractions its pixels must give. In the 3 x 2 case, columns 0 and 1 hold 50
// + k and column 2 holds 200 + k, so four of six pixels give 2/3 and two give 1/3.
struct KnownPixels {
    const char* name;
    int width;
    int height;
    std::function<int(int x, int y, int k)> fill;
    std::array<std::vector<std::pair<int, double>>, 3> expected;  // per byte; every other value is 0
};

TEST(RGB32Accumulator, CountsKnownFrames) {
    const std::vector<KnownPixels> cases = {
        {"one colour",
         4,
         3,
         [](int, int, int k) {
             return std::array{10, 20, 30, 255}[k];
         },
         {{{{10, 1.0}}, {{20, 1.0}}, {{30, 1.0}}}}},
        {"one colour, the fourth byte changing",
         4,
         3,
         [](int x, int y, int k) {
             // Byte 3 has to be handled first, as the array has only three elements.
             return k == 3 ? 37 * x + 11 * y : std::array{10, 20, 30}[k];
         },
         {{{{10, 1.0}}, {{20, 1.0}}, {{30, 1.0}}}}},
        {"two colours in turn",
         4,
         2,
         [](int x, int, int k) {
             return x % 2 == 0 ? std::array{1, 2, 3, 0}[k] : std::array{4, 5, 6, 0}[k];
         },
         {{{{1, 0.5}, {4, 0.5}}, {{2, 0.5}, {5, 0.5}}, {{3, 0.5}, {6, 0.5}}}}},
        {"all three bytes equal",
         2,
         2,
         [](int, int, int k) { return k == 3 ? 9 : 128; },
         {{{{128, 1.0}}, {{128, 1.0}}, {{128, 1.0}}}}},
        {"an odd number of pixels, the last one differing",
         3,
         2,
         [](int x, int, int k) { return x == 2 ? 200 + k : 50 + k; },
         {{{{50, 2.0 / 3}, {200, 1.0 / 3}},
           {{51, 2.0 / 3}, {201, 1.0 / 3}},
           {{52, 2.0 / 3}, {202, 1.0 / 3}}}}},
        {"a single pixel",
         1,
         1,
         [](int, int, int k) { return 255 - k; },
         {{{{255, 1.0}}, {{254, 1.0}}, {{253, 1.0}}}}},
    };
    TestHost host;
    for (const KnownPixels& known : cases) {
        RGB32Accumulator accumulator;
        // The temporary frame lives until the end of this statement, so its pixels stay valid
        // while AddFrame reads them.
        accumulator.AddFrame(ReadPlane(*MakePixels(&host.Env(), known.width, known.height, known.fill)));
        const ChannelHistogram result = accumulator.Result();
        for (std::size_t k = 0; k < 3; ++k) {
            Distribution expected{};
            for (const auto& [value, fraction] : known.expected[k])
                expected[static_cast<std::size_t>(value)] = fraction;
            for (std::size_t v = 0; v < 256; ++v) {
                // Fractions such as 2.0 / 3 are computed here on their own, so a difference of a
                // few units in the last place is allowed.
                EXPECT_DOUBLE_EQ(result[k][v], expected[v])
                    << known.name << ", byte " << k << ", value " << v;
            }
        }
    }
}

TEST(RGB32Accumulator, MatchesExactCountingOnRandomPixelsOfEveryWidth) {
    TestHost host;
    std::mt19937 random(77);
    std::uniform_int_distribution<int> byte(0, 255);
    // Every short width, and widths about those where rows split into whole quarters.
    std::vector<int> widths;
    for (int width = 1; width <= 19; ++width) widths.push_back(width);
    for (const int width : {31, 32, 33, 34, 481}) widths.push_back(width);
    for (const int width : widths) {
        RGB32Accumulator accumulator;
        ByteCounts counts{};
        for (int frame_number = 0; frame_number < 3; ++frame_number) {
            // The frame is kept in a variable because a second call would draw new random bytes,
            // and the tally and the accumulator must read the same ones.
            const PVideoFrame frame =
                MakePixels(&host.Env(), width, 5, [&](int, int, int) { return byte(random); });
            CountPixelBytes(frame, counts);
            accumulator.AddFrame(ReadPlane(*frame));
        }
        ExpectSameHistogram(accumulator.Result(), Fractions(counts), "width " + std::to_string(width));
    }
}

TEST(RGB32Accumulator, TheFourthByteNeverChangesAResult) {
    TestHost host;
    const auto colour = [](int x, int y, int k) { return (x * 31 + y * 7 + k * 50) % 256; };
    const PVideoFrame opaque =
        MakePixels(&host.Env(), 9, 4, [&](int x, int y, int k) { return k == 3 ? 255 : colour(x, y, k); });
    const PVideoFrame varied = MakePixels(
        &host.Env(), 9, 4, [&](int x, int y, int k) { return k == 3 ? x * y * 13 : colour(x, y, k); });
    RGB32Accumulator first;
    first.AddFrame(ReadPlane(*opaque));
    RGB32Accumulator second;
    second.AddFrame(ReadPlane(*varied));
    ExpectSameHistogram(second.Result(), first.Result(), "alpha 255 against a changing alpha");
}

TEST(RGB32Accumulator, NeverCountsTheBytesBetweenRows) {
    TestHost host;
    const PVideoFrame frame = MakePixels(&host.Env(), 5, 4, [](int, int, int k) { return 40 + k; });
    // A row of 5 pixels takes 20 bytes. Without a gap after it the test would pass while checking
    // nothing.
    ASSERT_GT(frame->GetPitch(), frame->GetRowSize());
    // Where the gaps are poisoned, touching them stops the run; elsewhere
    // they hold a value that would show in the counts.
    if (!PitchGapsArePoisoned()) {
        std::uint8_t* row = frame->GetWritePtr();
        for (int y = 0; y < frame->GetHeight(); ++y, row += frame->GetPitch()) {
            // 0xEE is 238, far from the pixel values 40 to 42, so a gap byte that was counted
            // would take a share from the bins expected to hold 1.0.
            for (int x = frame->GetRowSize(); x < frame->GetPitch(); ++x) row[x] = 0xEE;
        }
    }
    RGB32Accumulator accumulator;
    accumulator.AddFrame(ReadPlane(*frame));
    ChannelHistogram expected{};
    for (std::size_t k = 0; k < 3; ++k) expected[k][40 + k] = 1.0;
    ExpectSameHistogram(accumulator.Result(), expected, "gaps");
}

TEST(RGB32Accumulator, KeepsItsCountsAcrossResults) {
    TestHost host;
    // This frame holds values 0 to 7 and the next one 100 to 103, so they share no bin. For byte
    // 0, bin 100 must end at 6 of 24 pixels, or 1/4; had Result dropped the first frame, it would
    // be 1/2.
    const PVideoFrame first = MakePixels(&host.Env(), 6, 2, [](int x, int, int k) { return x + k; });
    const PVideoFrame second = MakePixels(&host.Env(), 6, 2, [](int, int y, int k) { return 100 + y + k; });
    RGB32Accumulator accumulator;
    accumulator.AddFrame(ReadPlane(*first));
    const ChannelHistogram once = accumulator.Result();
    ExpectSameHistogram(accumulator.Result(), once, "taken twice");
    accumulator.AddFrame(ReadPlane(*second));
    ByteCounts counts{};
    CountPixelBytes(first, counts);
    CountPixelBytes(second, counts);
    ExpectSameHistogram(accumulator.Result(), Fractions(counts), "after a second frame");
}

// Past the flush threshold both pair tables are folded into the totals and
// cleared while counting goes on; the frames differ before and after the fold.
TEST(RGB32Accumulator, CountsMoreThanAThousandMillionPixelsExactly) {
    ScriptEnvironment env;
    const int side = 8192;
    const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_BGR32, side, side / 2, 1);
    const PVideoFrame bars = env.NewVideoFrame(vi);
    const PVideoFrame ramps = env.NewVideoFrame(vi);
    for (int y = 0; y < vi.height; ++y) {
        std::uint8_t* bar_row = bars->GetWritePtr() + static_cast<std::ptrdiff_t>(y) * bars->GetPitch();
        std::uint8_t* ramp_row = ramps->GetWritePtr() + static_cast<std::ptrdiff_t>(y) * ramps->GetPitch();
        for (int x = 0; x < side; ++x) {
            const int bar = x / 1024;
            // Eight bars of 1024 equal pixels pile the counts onto few values, while the ramps
            // below spread them over many. The ramp moduli differ so that the three bytes do not
            // repeat in step.
            const std::uint8_t bar_pixel[4] = {std::uint8_t(bar * 30), std::uint8_t(255 - bar * 20),
                                               std::uint8_t(bar % 3 * 90), 255};
            const std::uint8_t ramp_pixel[4] = {std::uint8_t(x % 251), std::uint8_t(y % 241),
                                                std::uint8_t((x + y) % 239), std::uint8_t(x)};
            std::copy(bar_pixel, bar_pixel + 4, bar_row + 4 * x);
            std::copy(ramp_pixel, ramp_pixel + 4, ramp_row + 4 * x);
        }
    }
    const std::int64_t pixels_per_frame = std::int64_t{side} * (side / 2);
    const int bar_frames = 10;
    const int ramp_frames = 20;
    // Thirty frames make 1,006,632,960 pixels and twenty-eight make 939,524,096, so the total
    // passes the threshold within the last two ramp frames. If the threshold or the frame size
    // changes, the frame counts must follow.
    ASSERT_GT((bar_frames + ramp_frames) * pixels_per_frame, RGB32Accumulator::kFlushThreshold);
    ASSERT_LT((bar_frames + ramp_frames - 2) * pixels_per_frame, RGB32Accumulator::kFlushThreshold);

    RGB32Accumulator accumulator;
    for (int i = 0; i < bar_frames; ++i) accumulator.AddFrame(ReadPlane(*bars));
    for (int i = 0; i < ramp_frames; ++i) accumulator.AddFrame(ReadPlane(*ramps));
    ByteCounts counts{};
    // Each frame is tallied once and multiplied by the number of times it was added, which spares
    // reading 128 MiB of pixels for every repeat.
    CountPixelBytes(bars, counts, bar_frames);
    CountPixelBytes(ramps, counts, ramp_frames);
    ExpectSameHistogram(accumulator.Result(), Fractions(counts), "30 frames of 8192 x 4096");
}

TEST(RGB32Accumulator, MergedPartsCountWhatOneAccumulatorCounts) {
    // Frames dealt to three parts, each left with pixels not yet folded (one
    // also with folded totals), merged in two orders: both give the counts.
    TestHost host;
    std::uniform_int_distribution<int> byte(0, 255);
    // Filled as the frames are made and read when a merged result is checked, so both lambdas must
    // capture it by reference.
    ByteCounts counts{};
    ExpectMergedPartsCountAsOne<RGB32Accumulator>(
        9,
        [&](std::mt19937& random) {
            PVideoFrame frame = MakePixels(&host.Env(), 11, 4, [&](int, int, int) { return byte(random); });
            CountPixelBytes(frame, counts);
            return frame;
        },
        [](RGB32Accumulator& part, const PVideoFrame& frame) { part.AddFrame(ReadPlane(*frame)); },
        [&](const ChannelHistogram& result, const char* label) {
            ExpectSameHistogram(result, Fractions(counts), label);
        });
}

}  // namespace
