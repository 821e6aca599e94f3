/*
 * Checks how pairs of chroma samples are counted into a two-dimensional table, normalised and
 * merged. Frames come either from the test host's MakeFrame or from OwnedFrame, which controls
 * pitch and row gaps; the AddPlanePair helper reads two planes of a frame and hands them to the
 * accumulator. PendingCount shows the pairs not yet folded into the totals, and Result is compared
 * with ExpectedTable. ExpectedTable itself goes through NormaliseTable, so the accumulator tests
 * prove the counts, while the arithmetic of normalising is pinned down by the NormaliseTable
 * tests.
 */
#include "histogram/chroma_pair_accumulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "histogram/normalise_table.h"
#include "plugin/frameserver/frame_planes.h"
#include "tests/support/merge_orders.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

using Rows = std::vector<std::vector<std::uint8_t>>;

// Counts the pairs of two planes of a frame.
void AddPlanePair(ChromaPairAccumulator& accumulator, const PVideoFrame& frame, int first, int second) {
    // The order of the two plane arguments matters: the first plane's byte chooses the table row,
    // the second's the column.
    accumulator.AddPlanePair(ReadPlane(*frame, first), ReadPlane(*frame, second));
}

// A frame over memory the test owns: each chroma plane gets its own pitch and
// a gap after every row filled with a byte that must never be counted.
class OwnedFrame {
public:
    // The U rows lie first in memory and the V rows begin at u_size. Each pitch must be at least
    // the row width, or a row would overwrite the end of the one before it. With 2 rows and a U
    // pitch of 8, V starts at byte 16.
    OwnedFrame(const Rows& u, const Rows& v, int u_pitch, int v_pitch, std::uint8_t gap_byte) {
        const std::size_t u_size = u.size() * static_cast<std::size_t>(u_pitch);
        memory_.assign(u_size + v.size() * static_cast<std::size_t>(v_pitch), gap_byte);
        Fill(u, u_pitch, 0);
        Fill(v, v_pitch, u_size);
        // Each layout holds the plane's offset in memory_, its pitch, its row width in bytes and
        // its number of rows.
        u_layout_ = {0, u_pitch, RowSize(u), static_cast<int>(u.size())};
        v_layout_ = {u_size, v_pitch, RowSize(v), static_cast<int>(v.size())};
    }

    // One row of each plane repeated `rows` times through a pitch of 0, so
    // that billions of pairs need only a few bytes of memory.
    OwnedFrame(const std::vector<std::uint8_t>& u_row, const std::vector<std::uint8_t>& v_row, int rows) {
        memory_ = u_row;
        memory_.insert(memory_.end(), v_row.begin(), v_row.end());
        // With a pitch of 0 every row starts at the same offset, so a reader that steps by the
        // pitch sees the same bytes `rows` times.
        u_layout_ = {0, 0, static_cast<int>(u_row.size()), rows};
        v_layout_ = {u_row.size(), 0, static_cast<int>(v_row.size()), rows};
    }

    // The buffer is built on a pointer into memory_, so this object has to stay alive and
    // unchanged while the frame is in use. The luma layout is left at its default because these
    // tests pair only U and V.
    PVideoFrame Frame() {
        CountedHandle<VideoFrameBuffer> buffer(new VideoFrameBuffer(memory_.data(), memory_.size()));
        return PVideoFrame(new VideoFrame(buffer, PlaneLayout{}, u_layout_, v_layout_));
    }

private:
    // The width is taken from the first row, so all rows of a plane must have the same length. An
    // empty plane has no rows[0] to ask and gets width 0.
    static int RowSize(const Rows& rows) { return rows.empty() ? 0 : static_cast<int>(rows[0].size()); }
    // Only the row bytes are overwritten, so the bytes between the row width and the pitch keep
    // the gap byte that the constructor put there.
    void Fill(const Rows& rows, int pitch, std::size_t offset) {
        for (std::size_t y = 0; y < rows.size(); ++y) {
            std::copy(rows[y].begin(), rows[y].end(),
                      memory_.begin() + static_cast<std::ptrdiff_t>(offset + y * pitch));
        }
    }

    std::vector<std::uint8_t> memory_;
    PlaneLayout u_layout_;
    PlaneLayout v_layout_;
};

// A table with the given counts at [u][v], normalised as the accumulator's
// result must be.
ChromaTable ExpectedTable(const std::vector<std::tuple<int, int, double>>& counts) {
    ChromaTable table;
    // Adding rather than assigning lets a pair be listed more than once, which the threshold test
    // relies on when it lists its single pair after the others.
    for (const auto& [u, v, count] : counts) table[u][v] += count;
    return NormaliseTable(table);
}

// Gives each test its own host, whose environment is needed to make frames.
class ChromaPairAccumulatorTest : public ::testing::Test {
protected:
    // Width and height are those of the luma plane. YV12 halves both for chroma, so a 32 x 16
    // frame yields 16 x 8 = 128 pairs.
    PVideoFrame Frame(int width, int height, SampleFunction fill) {
        return MakeFrame(&host_.Env(), MakeVideoInfo(VideoInfo::CS_YV12, width, height, 1), fill);
    }
    // The three values are captured by copy, so the returned function stays valid after this call
    // has ended.
    static SampleFunction Flat(std::uint8_t y, std::uint8_t u, std::uint8_t v) {
        return [=](int plane, int, int) { return plane == PLANAR_U ? u : plane == PLANAR_V ? v : y; };
    }

    TestHost host_;
};

TEST_F(ChromaPairAccumulatorTest, OneColourFillsTheCellIndexedUThenV) {
    struct Case {
        std::uint8_t u;
        std::uint8_t v;
    };
    // Unequal values such as (10, 200) and (200, 10) would land in the wrong cell if the indices
    // were swapped, and 0 with 255 reaches the corners of the table.
    const Case cases[] = {{128, 128}, {90, 160}, {10, 200}, {200, 10}, {0, 255}, {255, 0}};
    for (const Case& c : cases) {
        ChromaPairAccumulator accumulator;
        AddPlanePair(accumulator, Frame(32, 16, Flat(100, c.u, c.v)), PLANAR_U, PLANAR_V);
        // A count of 1 can stand for all 128 pairs, because normalising turns a single filled cell
        // into exactly 1 either way.
        EXPECT_EQ(accumulator.Result(), ExpectedTable({{c.u, c.v, 1.0}}))
            << "U " << int(c.u) << ", V " << int(c.v);
    }
}

TEST_F(ChromaPairAccumulatorTest, CountsEachPositionOnceAndIgnoresTheLumaPlane) {
    // Chroma 4 x 2 of an 8 x 4 frame: pairs (1,5) x 6, (2,5) x 1, (2,6) x 1.
    const std::uint8_t u[2][4] = {{1, 1, 2, 2}, {1, 1, 1, 1}};
    const std::uint8_t v[2][4] = {{5, 5, 5, 6}, {5, 5, 5, 5}};
    const auto fill = [&](int plane, int x, int y) -> std::uint8_t {
        if (plane == PLANAR_U) return u[y][x];
        if (plane == PLANAR_V) return v[y][x];
        // Luma varies with position, so counting it by mistake would scatter pairs over other
        // cells.
        return static_cast<std::uint8_t>(x * 31 + y);
    };
    ChromaPairAccumulator accumulator;
    AddPlanePair(accumulator, Frame(8, 4, fill), PLANAR_U, PLANAR_V);
    // This has to be read before Result, which folds the pending pairs and leaves the number at 0.
    EXPECT_EQ(accumulator.PendingCount(), 8);
    const ChromaTable result = accumulator.Result();
    // 6 of 8 pairs give 0.75. The reciprocal 1/8 is exact in binary, so plain equality is
    // justified here.
    EXPECT_EQ(result[1][5], 0.75);
    EXPECT_EQ(result[2][5], 0.125);
    EXPECT_EQ(result[2][6], 0.125);
    EXPECT_EQ(result, ExpectedTable({{1, 5, 6}, {2, 5, 1}, {2, 6, 1}}));
}

TEST_F(ChromaPairAccumulatorTest, PlaneOrderChoosesTheRowOfTheTable) {
    ChromaPairAccumulator swapped;
    // V is passed first, so its value 200 becomes the row and U's 10 the column.
    AddPlanePair(swapped, Frame(16, 16, Flat(0, 10, 200)), PLANAR_V, PLANAR_U);
    EXPECT_EQ(swapped.Result(), ExpectedTable({{200, 10, 1.0}}));
}

TEST_F(ChromaPairAccumulatorTest, PitchGapsAndOtherPlanesPitchesNeverChangeTheCounts) {
    const Rows u = {{3, 4, 5}, {3, 3, 3}};
    const Rows v = {{9, 9, 8}, {7, 9, 9}};
    struct Case {
        int u_pitch;
        int v_pitch;
        std::uint8_t gap_byte;
    };
    // The pitches differ between the planes so that using one plane's pitch for both would read
    // wrong bytes. In the last case the gap byte 3 is also a real U value, so a counted gap would
    // not stand out as a strange level but only as a wrong count.
    const Case cases[] = {{3, 3, 0}, {8, 3, 77}, {3, 64, 200}, {16, 5, 3}};
    // Position by position the first row gives (3,9), (4,9), (5,8) and the second (3,7), (3,9),
    // (3,9), hence three of (3,9).
    const ChromaTable expected = ExpectedTable({{3, 9, 3}, {4, 9, 1}, {5, 8, 1}, {3, 7, 1}});
    for (const Case& c : cases) {
        OwnedFrame frame(u, v, c.u_pitch, c.v_pitch, c.gap_byte);
        ChromaPairAccumulator accumulator;
        AddPlanePair(accumulator, frame.Frame(), PLANAR_U, PLANAR_V);
        EXPECT_EQ(accumulator.Result(), expected)
            << "pitches " << c.u_pitch << ", " << c.v_pitch << ", gap byte " << int(c.gap_byte);
    }
}

TEST_F(ChromaPairAccumulatorTest, ReleasesTheFrameItWasGiven) {
    PVideoFrame frame = Frame(16, 8, Flat(1, 2, 3));
    ChromaPairAccumulator accumulator;
    AddPlanePair(accumulator, frame, PLANAR_U, PLANAR_V);
    // The accumulator is still alive here, so a count of 1 means that only the local handle is
    // left and that no reference was kept for later.
    EXPECT_EQ(frame->RefCount(), 1);
}

TEST_F(ChromaPairAccumulatorTest, FramesCountedApartEqualTheSamePairsInOneFrame) {
    // Two random frames against one frame twice as tall holding both, with an
    // odd chroma width.
    std::mt19937 random(7);
    // Two planes of two frames, each 7 x 10 samples, make 280 bytes.
    std::vector<std::uint8_t> bytes(2 * 2 * 7 * 10);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random() % 24 + 100);
    const auto sample = [&](int plane, int x, int y) {
        // The U samples fill the first 140 bytes, which are 20 rows of 7, and the V samples the
        // rest. Row 10 of either plane is therefore the first row of the second frame.
        return bytes[static_cast<std::size_t>((plane == PLANAR_U ? 0 : 140) + y * 7 + x)];
    };
    const auto top = [&](int plane, int x, int y) -> std::uint8_t {
        return plane == PLANAR_Y ? 0 : sample(plane, x, y);
    };
    const auto bottom = [&](int plane, int x, int y) -> std::uint8_t {
        return plane == PLANAR_Y ? 0 : sample(plane, x, y + 10);
    };

    ChromaPairAccumulator apart;
    AddPlanePair(apart, Frame(14, 20, top), PLANAR_U, PLANAR_V);
    AddPlanePair(apart, Frame(14, 20, bottom), PLANAR_U, PLANAR_V);
    ChromaPairAccumulator together;
    // The same function serves the tall frame: its chroma has 20 rows, so y runs on from the first
    // frame's rows into the second's.
    AddPlanePair(together, Frame(14, 40, top), PLANAR_U, PLANAR_V);
    EXPECT_EQ(apart.PendingCount(), 140);
    EXPECT_EQ(apart.Result(), together.Result());
}

TEST_F(ChromaPairAccumulatorTest, ResultKeepsTheCountsForLaterAdds) {
    ChromaPairAccumulator accumulator;
    AddPlanePair(accumulator, Frame(16, 16, Flat(0, 50, 60)), PLANAR_U, PLANAR_V);
    const ChromaTable first = accumulator.Result();
    EXPECT_EQ(accumulator.Result(), first);
    // Result moves the pending pairs into the totals, so nothing is pending although the counts
    // are kept.
    EXPECT_EQ(accumulator.PendingCount(), 0);

    AddPlanePair(accumulator, Frame(16, 16, Flat(0, 70, 80)), PLANAR_U, PLANAR_V);
    AddPlanePair(accumulator, Frame(16, 16, Flat(0, 70, 80)), PLANAR_U, PLANAR_V);
    // The first frame brought 64 pairs and the later two 128, a ratio of 1 to 2. Had Result
    // normalised its totals in place, the early pairs would weigh only 1 against 128.
    EXPECT_EQ(accumulator.Result(), ExpectedTable({{50, 60, 1}, {70, 80, 2}}));
}

TEST_F(ChromaPairAccumulatorTest, PlanesWithoutBytesAddNothing) {
    ChromaPairAccumulator accumulator;
    // RGB32 frames have no chroma planes; a YV12 frame of height 1 has no chroma rows.
    AddPlanePair(accumulator,
                 MakeFrame(&host_.Env(), MakeVideoInfo(VideoInfo::CS_BGR32, 8, 8, 1),
                           [](int, int, int) { return std::uint8_t{9}; }),
                 PLANAR_U, PLANAR_V);
    AddPlanePair(accumulator, Frame(8, 1, Flat(0, 1, 2)), PLANAR_U, PLANAR_V);
    EXPECT_EQ(accumulator.PendingCount(), 0);
    // With nothing counted the table stays all zero rather than not-a-number.
    EXPECT_EQ(accumulator.Result(), ChromaTable());

    // Empty adds must leave the accumulator usable, so a real frame is counted afterwards.
    AddPlanePair(accumulator, Frame(8, 8, Flat(0, 30, 40)), PLANAR_U, PLANAR_V);
    EXPECT_EQ(accumulator.Result(), ExpectedTable({{30, 40, 1}}));
}

TEST(ChromaPairAccumulatorThreshold, FoldsOnlyWhenAnAddWouldPassTheThreshold) {
    // 50,000 pairs a row, 10,000 rows: each add brings half the threshold.
    constexpr int kRowBytes = 50'000;
    constexpr int kRows = 10'000;
    std::vector<std::uint8_t> u_row(kRowBytes);
    std::vector<std::uint8_t> v_row(kRowBytes);
    std::vector<std::tuple<int, int, double>> counts;
    for (int x = 0; x < kRowBytes; ++x) {
        // 251 and 253 share no factor, so the pair of remainders repeats only after 251 x 253 =
        // 63,503 steps. All 50,000 positions of a row therefore fall in different cells.
        u_row[x] = static_cast<std::uint8_t>(x % 251);
        v_row[x] = static_cast<std::uint8_t>((x * 7) % 253);
        // Each position is counted once a row in both adds, which makes 20,000.
        counts.emplace_back(u_row[x], v_row[x], 2.0 * kRows);
    }
    OwnedFrame half(u_row, v_row, kRows);
    OwnedFrame single({17}, {33}, 1);

    ChromaPairAccumulator accumulator;
    AddPlanePair(accumulator, half.Frame(), PLANAR_U, PLANAR_V);
    AddPlanePair(accumulator, half.Frame(), PLANAR_U, PLANAR_V);
    // Two adds of 500 million pairs reach the threshold exactly, and that must not fold yet.
    EXPECT_EQ(accumulator.PendingCount(), ChromaPairAccumulator::kFlushThreshold);
    AddPlanePair(accumulator, single.Frame(), PLANAR_U, PLANAR_V);
    // One more pair would pass the threshold, so the full billion is folded first and only the new
    // pair is pending.
    EXPECT_EQ(accumulator.PendingCount(), 1);

    counts.emplace_back(17, 33, 1.0);
    EXPECT_EQ(accumulator.Result(), ExpectedTable(counts));
}

TEST(NormaliseTable, MultipliesByTheReciprocalOfTheSumInRowOrder) {
    ChromaTable counts;
    counts[4][7] = 3;
    counts[200][1] = 2;
    const ChromaTable result = NormaliseTable(counts);
    // 3 x (1/5) is 0.6000000000000001, one bit above the quotient 3/5.
    EXPECT_EQ(result[4][7], 3.0 * (1.0 / 5.0));
    EXPECT_NE(result[4][7], 3.0 / 5.0);
    EXPECT_EQ(result[200][1], 2.0 * (1.0 / 5.0));
    // The mirrored cell of [4][7] stays empty, so rows and columns were not exchanged.
    EXPECT_EQ(result[7][4], 0.0);

    // Summed row by row, 1 + 1 + 1e16 is exact; any other order loses the ones.
    ChromaTable ordered;
    // Doubles near 1e16 are 2 apart. Starting from 1e16, as a column-by-column sum would, each
    // added 1 is rounded away, whereas 2 added at once survives.
    ordered[0][1] = 1;
    ordered[0][2] = 1;
    ordered[1][0] = 1e16;
    EXPECT_EQ(NormaliseTable(ordered)[0][1], 1.0 / (1e16 + 2.0));
    EXPECT_NE(NormaliseTable(ordered)[0][1], 1.0 / 1e16);
}

TEST(NormaliseTable, GivesZerosForATableThatSumsToZero) {
    EXPECT_EQ(NormaliseTable(ChromaTable()), ChromaTable());
    ChromaTable cancelling;
    // The cells are not zero but their sum is, so the zero test has to be on the sum; dividing by
    // it would give infinities.
    cancelling[1][1] = 1;
    cancelling[2][2] = -1;
    EXPECT_EQ(NormaliseTable(cancelling), ChromaTable());
}

TEST_F(ChromaPairAccumulatorTest, MergedPartsCountWhatOneAccumulatorCounts) {
    // Frames dealt to three parts, each left with pairs not yet folded (one
    // also with folded totals), merged in two orders, against one
    // accumulator that counted every frame.
    ChromaPairAccumulator whole;
    ExpectMergedPartsCountAsOne<ChromaPairAccumulator>(
        3,
        [&](std::mt19937& random) {
            // Chroma is 7 x 3, so a frame brings 21 pairs. With only 12 possible values, 60 to 71,
            // the frames often share cells, and merging has to add to counts already there.
            PVideoFrame frame =
                Frame(14, 6, [&](int, int, int) { return static_cast<std::uint8_t>(random() % 12 + 60); });
            // Each frame is counted into the whole as it is made, before any part receives it, so
            // both sides see the same frames.
            AddPlanePair(whole, frame, PLANAR_U, PLANAR_V);
            return frame;
        },
        [](ChromaPairAccumulator& part, const PVideoFrame& frame) {
            AddPlanePair(part, frame, PLANAR_U, PLANAR_V);
        },
        [&](const ChromaTable& result, const char* label) {
            // Result can be asked for at every check because it leaves the totals of the whole
            // intact.
            const ChromaTable expected = whole.Result();
            // Guards against a comparison of two empty tables, which would pass without proving
            // anything.
            EXPECT_NE(expected, ChromaTable()) << label;
            EXPECT_EQ(result, expected) << label;
        });
}

}  // namespace
