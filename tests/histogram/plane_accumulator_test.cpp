/*
 * Checks that PlaneAccumulator turns the visible bytes of frame planes into the exact fraction of
 * each byte value, and that Normalise scales as those fractions require. Most tests build a frame,
 * pass a plane through ReadPlane into AddPlane and compare Result with a reference that counts
 * single bytes in 64-bit integers and normalises them with the same Normalise. Because both sides
 * end in the same arithmetic, they are compared for exact equality. The cases aim at where
 * counting in pairs can go wrong: odd rows, gaps between rows, repeated results, the folding of
 * pair counters and the merging of parts.
 */
#include "histogram/plane_accumulator.h"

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

using Counts = std::array<std::int64_t, 256>;

// The reference: every visible byte of the plane counted with 64-bit counters.
void CountBytes(const PVideoFrame& frame, int plane, Counts& counts, std::int64_t times = 1) {
    // The weight lets a frame that was added many times be read once: 12 equal planes are counted
    // with times = 12.
    for (const std::uint8_t byte : PlaneBytes(frame, plane)) counts[byte] += times;
}

// The conversion to double is exact up to 2^53, far above the roughly 2.1 thousand million bytes
// of the largest test, so rounding enters only in Normalise.
Distribution Fractions(const Counts& counts) {
    Distribution values{};
    for (std::size_t v = 0; v < values.size(); ++v) values[v] = static_cast<double>(counts[v]);
    return Normalise(values);
}

// Exact equality, with no tolerance, shows a single miscounted byte even among thousands of
// millions. It holds only if both sides also round alike.
void ExpectSameDistribution(const Distribution& actual, const Distribution& expected,
                            const std::string& label) {
    for (std::size_t v = 0; v < actual.size(); ++v) {
        EXPECT_EQ(actual[v], expected[v]) << label << ", value " << v;
    }
}

// Fills the visible bytes of one plane row by row, without a call per byte,
// for frames too large for MakeFrame.
template <typename Fill>
void FillPlane(const PVideoFrame& frame, int plane, Fill fill) {
    // Rows start a pitch apart, which may be more than the visible width, so the pointer advances
    // by the pitch while only GetRowSize bytes are written.
    std::uint8_t* row = frame->GetWritePtr(plane);
    for (int y = 0; y < frame->GetHeight(plane); ++y, row += frame->GetPitch(plane)) {
        for (int x = 0; x < frame->GetRowSize(plane); ++x) row[x] = fill(x, y);
    }
}

struct KnownPlane {
    const char* name;
    // Width and height are those of the luma plane. YV12 halves both for U and V, so a frame 6
    // wide and 4 high has chroma rows of 3 bytes and 2 of them.
    int width;
    int height;
    int plane;
    SampleFunction fill;
    std::vector<std::pair<int, double>> expected;  // every other value is 0
};

TEST(PlaneAccumulator, CountsKnownPlanes) {
    // The other planes hold 77 so that reading the wrong plane shows.
    const auto only = [](int wanted, auto value) {
        // Captured by value because the returned function is stored in the table and outlives the
        // call that made it.
        return [wanted, value](int plane, int x, int y) -> std::uint8_t {
            return plane == wanted ? static_cast<std::uint8_t>(value(x, y)) : 77;
        };
    };
    // Expected fractions come from the size of the plane under test. With x == 7 alone differing
    // in rows of 8, one byte in eight is 1, hence 0.125. A V plane of a frame 10 wide has rows of
    // 5, so its last byte makes up 0.2. A frame 2 wide and 4 high leaves two U rows of one byte, 5
    // and 55, each half. The mirrored cases of 1 and 2 give different pair codes that must yield
    // the same byte counts.
    const std::vector<KnownPlane> cases = {
        {"flat 16", 8, 4, PLANAR_Y, only(PLANAR_Y, [](int, int) { return 16; }), {{16, 1.0}}},
        {"pairs of 1 and 2",
         8,
         4,
         PLANAR_Y,
         only(PLANAR_Y, [](int x, int) { return x % 2 == 0 ? 1 : 2; }),
         {{1, 0.5}, {2, 0.5}}},
        {"pairs of 2 and 1",
         8,
         4,
         PLANAR_Y,
         only(PLANAR_Y, [](int x, int) { return x % 2 == 0 ? 2 : 1; }),
         {{1, 0.5}, {2, 0.5}}},
        {"one byte differs in the high half of a pair",
         8,
         2,
         PLANAR_Y,
         only(PLANAR_Y, [](int x, int) { return x == 7 ? 1 : 0; }),
         {{0, 0.875}, {1, 0.125}}},
        {"rows differ",
         4,
         4,
         PLANAR_Y,
         only(PLANAR_Y, [](int, int y) { return y < 3 ? 30 : 40; }),
         {{30, 0.75}, {40, 0.25}}},
        {"U plane of even width",
         8,
         4,
         PLANAR_U,
         only(PLANAR_U, [](int x, int) { return 100 + x; }),
         {{100, 0.25}, {101, 0.25}, {102, 0.25}, {103, 0.25}}},
        {"V plane", 8, 4, PLANAR_V, only(PLANAR_V, [](int, int) { return 240; }), {{240, 1.0}}},
        {"odd chroma row of three",
         6,
         4,
         PLANAR_U,
         only(PLANAR_U, [](int x, int) { return x; }),
         {{0, 1.0 / 3}, {1, 1.0 / 3}, {2, 1.0 / 3}}},
        {"odd chroma row whose last byte alone differs",
         10,
         2,
         PLANAR_V,
         only(PLANAR_V, [](int x, int) { return x == 4 ? 200 : 9; }),
         {{9, 0.8}, {200, 0.2}}},
        {"chroma row of a single byte",
         2,
         4,
         PLANAR_U,
         only(PLANAR_U, [](int, int y) { return 5 + 50 * y; }),
         {{5, 0.5}, {55, 0.5}}},
        {"odd luma row",
         7,
         2,
         PLANAR_Y,
         only(PLANAR_Y, [](int x, int) { return x < 6 ? 3 : 250; }),
         {{3, 6.0 / 7}, {250, 1.0 / 7}}},
    };
    TestHost host;
    for (const KnownPlane& known : cases) {
        const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_YV12, known.width, known.height, 1);
        PlaneAccumulator accumulator;
        // The frame is a temporary that lives to the end of this statement, long enough for
        // AddPlane to read it.
        accumulator.AddPlane(ReadPlane(*MakeFrame(&host.Env(), vi, known.fill), known.plane));
        Distribution expected{};
        for (const auto& [value, fraction] : known.expected)
            expected[static_cast<std::size_t>(value)] = fraction;
        const Distribution result = accumulator.Result();
        for (std::size_t v = 0; v < result.size(); ++v) {
            // The table writes fractions as quotients such as 6.0 / 7, while Normalise multiplies
            // by a reciprocal, so the last bits may differ. This comparison allows 4 units in the
            // last place.
            EXPECT_DOUBLE_EQ(result[v], expected[v]) << known.name << ", value " << v;
        }
    }
}

TEST(PlaneAccumulator, MatchesExactCountingOnRandomRowsOfEveryWidth) {
    TestHost host;
    std::mt19937 random(20240601);
    // Random bytes, and bytes from a small set so that codes repeat often.
    const std::vector<std::pair<const char*, int>> contents = {{"random", 256}, {"few values", 3}};
    // Every short width, and widths about those where rows split into whole quarters.
    std::vector<int> widths;
    for (int width = 1; width <= 40; ++width) widths.push_back(width);
    // The widths straddle 64 and 128, and halved for chroma they straddle 32 and 64. 1922 gives a
    // long odd chroma row of 961 bytes.
    for (const int width : {62, 63, 64, 65, 66, 127, 128, 129, 130, 1922}) widths.push_back(width);
    for (const auto& content_and_spread : contents) {
        const char* content = content_and_spread.first;
        const int spread = content_and_spread.second;
        for (const int width : widths) {
            const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_I420, width, 6, 3);
            // Made once for each width and fed three frames, so leftovers of odd rows must add up
            // across rows and frames alike.
            PlaneAccumulator y_counter;
            PlaneAccumulator u_counter;
            Counts y_counts{};
            Counts u_counts{};
            for (int frame_number = 0; frame_number < 3; ++frame_number) {
                std::uniform_int_distribution<int> byte(0, spread - 1);
                const PVideoFrame frame = MakeFrame(&host.Env(), vi, [&](int, int, int) {
                    // The small set is 120, 127 and 134, which can form only nine different pairs,
                    // so the same counters are hit again and again.
                    return static_cast<std::uint8_t>(spread == 256 ? byte(random) : 120 + 7 * byte(random));
                });
                CountBytes(frame, PLANAR_Y, y_counts);
                CountBytes(frame, PLANAR_U, u_counts);
                y_counter.AddPlane(ReadPlane(*frame, PLANAR_Y));
                u_counter.AddPlane(ReadPlane(*frame, PLANAR_U));
            }
            const std::string label = std::string(content) + ", width " + std::to_string(width);
            ExpectSameDistribution(y_counter.Result(), Fractions(y_counts), label + ", Y");
            // Two is the narrowest width that halves to a whole chroma byte; below it there is no
            // U row worth comparing.
            if (width >= 2) ExpectSameDistribution(u_counter.Result(), Fractions(u_counts), label + ", U");
        }
    }
}

TEST(PlaneAccumulator, NeverCountsTheBytesBetweenRows) {
    TestHost host;
    // A width of 70 gives U rows of 35 bytes. The last byte has no partner in its row, so a pair
    // taken there would reach into the gap.
    const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_YV12, 70, 6, 1);
    const PVideoFrame frame = MakeFrame(&host.Env(), vi, [](int, int, int) { return std::uint8_t{7}; });
    for (const int plane : {PLANAR_Y, PLANAR_U}) {
        // Without a gap after the row the test could not fail, so this is asserted before anything
        // is counted.
        ASSERT_GT(frame->GetPitch(plane), frame->GetRowSize(plane));
        // Where the gaps are poisoned, touching them stops the run; elsewhere
        // they hold a value that would show in the counts.
        if (!PitchGapsArePoisoned()) {
            std::uint8_t* row = frame->GetWritePtr(plane);
            for (int y = 0; y < frame->GetHeight(plane); ++y, row += frame->GetPitch(plane)) {
                // Fills from the end of the visible row up to the next one. A single gap byte
                // counted would give value 238 a share and lower that of 7 below 1.
                for (int x = frame->GetRowSize(plane); x < frame->GetPitch(plane); ++x) row[x] = 0xEE;
            }
        }
        PlaneAccumulator accumulator;
        accumulator.AddPlane(ReadPlane(*frame, plane));
        Distribution expected{};
        expected[7] = 1.0;
        ExpectSameDistribution(accumulator.Result(), expected, plane == PLANAR_Y ? "Y" : "U");
    }
}

TEST(PlaneAccumulator, KeepsItsCountsAcrossResults) {
    TestHost host;
    const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_YV12, 16, 4, 1);
    const PVideoFrame first =
        MakeFrame(&host.Env(), vi, [](int, int x, int) { return std::uint8_t(x < 12 ? 10 : 20); });
    const PVideoFrame second =
        MakeFrame(&host.Env(), vi, [](int, int x, int y) { return std::uint8_t(x + y); });
    PlaneAccumulator accumulator;
    accumulator.AddPlane(ReadPlane(*first, PLANAR_Y));
    const Distribution once = accumulator.Result();
    // Taking a result must neither clear the counts nor fold the same pairs in twice, so a second
    // call with nothing added gives the same values.
    ExpectSameDistribution(accumulator.Result(), once, "taken twice");
    accumulator.AddPlane(ReadPlane(*second, PLANAR_Y));
    Counts counts{};
    CountBytes(first, PLANAR_Y, counts);
    CountBytes(second, PLANAR_Y, counts);
    // The reference covers both frames. Had the earlier results dropped the first frame, only the
    // values of the second would remain.
    ExpectSameDistribution(accumulator.Result(), Fractions(counts), "after a second frame");
}

TEST(PlaneAccumulator, ReleasesTheFrameItIsGiven) {
    TestHost host;
    const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_YV12, 8, 2, 1);
    PVideoFrame frame = MakeFrame(&host.Env(), vi, [](int, int, int) { return std::uint8_t{1}; });
    PlaneAccumulator accumulator;
    accumulator.AddPlane(ReadPlane(*frame, PLANAR_Y));
    // The accumulator is still alive here, so a count of 1 means that only this test's own handle
    // holds the frame.
    EXPECT_EQ(frame->RefCount(), 1);
}

// Past the flush threshold the pair counters are folded into the totals and
// cleared while counting goes on. The frames differ before and after the
// fold, so counts that were lost or folded twice change the fractions.
TEST(PlaneAccumulator, CountsMoreThanAThousandMillionPairsExactly) {
    ScriptEnvironment env;
    const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_YV12, 8192, 8192, 1);
    const PVideoFrame skewed = env.NewVideoFrame(vi);
    const PVideoFrame even = env.NewVideoFrame(vi);
    // The product is 0 along the whole first block row and column, so value 0 is far more common
    // than the rest, and 64 x 64 blocks of one value give long runs. The other frame changes at
    // each byte and spreads almost evenly over 0 to 250.
    FillPlane(skewed, PLANAR_Y,
              [](int x, int y) { return static_cast<std::uint8_t>((x / 64) * (y / 64) % 97); });
    FillPlane(even, PLANAR_Y, [](int x, int y) { return static_cast<std::uint8_t>((3 * x + y) % 251); });

    const std::int64_t pairs_per_plane = std::int64_t{8192} * 8192 / 2;
    const int skewed_planes = 12;
    const int even_planes = 19;
    // A plane holds 33,554,432 pairs, so 31 planes give 1,040,187,392 and 29 give 973,078,528. The
    // two assertions place the threshold between these, so it is crossed within the last two
    // planes. If the constant changes, the plane counts must follow.
    ASSERT_GT((skewed_planes + even_planes) * pairs_per_plane, PlaneAccumulator::kFlushThreshold);
    ASSERT_LT((skewed_planes + even_planes - 2) * pairs_per_plane, PlaneAccumulator::kFlushThreshold);

    PlaneAccumulator accumulator;
    // All skewed planes go in before the even ones, so the two halves of the count have different
    // shapes.
    for (int i = 0; i < skewed_planes; ++i) accumulator.AddPlane(ReadPlane(*skewed, PLANAR_Y));
    for (int i = 0; i < even_planes; ++i) accumulator.AddPlane(ReadPlane(*even, PLANAR_Y));
    Counts counts{};
    CountBytes(skewed, PLANAR_Y, counts, skewed_planes);
    CountBytes(even, PLANAR_Y, counts, even_planes);
    ExpectSameDistribution(accumulator.Result(), Fractions(counts), "31 planes of 8192 x 8192");
}

struct NormaliseCase {
    const char* name;
    std::vector<std::pair<int, double>> values;    // every other value is 0
    std::vector<std::pair<int, double>> expected;  // every other value is 0
};

// Normalise is held to one order of work: sum from index 0 upwards, take the reciprocal once,
// multiply each value by it. Any other order can change last bits, and the exact comparisons
// elsewhere would then depend on it.
TEST(Normalise, ScalesByTheReciprocalOfTheSumInIndexOrder) {
    const std::vector<NormaliseCase> cases = {
        {"raw counts", {{0, 250.0}, {10, 500.0}, {255, 250.0}}, {{0, 0.25}, {10, 0.5}, {255, 0.25}}},
        {"already fractions", {{3, 0.5}, {4, 0.5}}, {{3, 0.5}, {4, 0.5}}},
        // 266 times the reciprocal of 831 differs in the last bit from 266 / 831.
        {"a product, not a quotient",
         {{0, 266.0}, {1, 565.0}},
         {{0, 266.0 * (1.0 / 831.0)}, {1, 565.0 * (1.0 / 831.0)}}},
        // Summed in index order 1 + 1e16 + 1 is 1e16; in another order it is 1e16 + 2.
        {"index order",
         {{0, 1.0}, {1, 1e16}, {2, 1.0}},
         {{0, 1.0 * (1.0 / 1e16)}, {1, 1e16 * (1.0 / 1e16)}, {2, 1.0 * (1.0 / 1e16)}}},
        {"nothing counted gives zeros, not values that are not numbers", {}, {}},
    };
    // Proves that the two special cases can tell the methods apart. Near 1e16 doubles are 2 apart,
    // so adding 1 to 1e16 rounds back to it, while 1 + 1 first gives 2, which is kept. If either
    // pair were equal, its case would pass for a wrong method too.
    ASSERT_NE(266.0 * (1.0 / 831.0), 266.0 / 831.0);
    ASSERT_NE(1.0 / ((1.0 + 1e16) + 1.0), 1.0 / ((1.0 + 1.0) + 1e16));
    for (const NormaliseCase& row : cases) {
        Distribution values{};
        // The lists name only the entries that are not zero; the arrays start zeroed, so an empty
        // list is a distribution without counts.
        for (const auto& [index, value] : row.values) values[static_cast<std::size_t>(index)] = value;
        Distribution expected{};
        for (const auto& [index, value] : row.expected) expected[static_cast<std::size_t>(index)] = value;
        ExpectSameDistribution(Normalise(values), expected, row.name);
    }
}

TEST(PlaneAccumulator, MergedPartsCountWhatOneAccumulatorCounts) {
    // Frames dealt to three parts, each left with pairs not yet folded (one
    // also with folded totals), merged in two orders: both give the counts.
    TestHost host;
    std::uniform_int_distribution<int> byte(0, 255);
    // Shared by the two functions below: making a frame adds it to the reference, and each check
    // reads the reference as it stands then. The frames must therefore all be made, each once,
    // before a result is checked.
    Counts counts{};
    ExpectMergedPartsCountAsOne<PlaneAccumulator>(
        5,
        [&](std::mt19937& random) {
            // A width of 26 gives U rows of 13 bytes, so each part also has unpaired last bytes to
            // carry through the merge.
            PVideoFrame frame =
                MakeFrame(&host.Env(), MakeVideoInfo(VideoInfo::CS_YV12, 13 * 2, 6, 1),
                          [&](int, int, int) { return static_cast<std::uint8_t>(byte(random) % 40); });
            CountBytes(frame, PLANAR_U, counts);
            return frame;
        },
        [](PlaneAccumulator& part, const PVideoFrame& frame) { part.AddPlane(ReadPlane(*frame, PLANAR_U)); },
        [&](const Distribution& result, const char* label) {
            ExpectSameDistribution(result, Fractions(counts), label);
        });
}

}  // namespace
