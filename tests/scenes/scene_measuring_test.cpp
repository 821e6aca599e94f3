// The scene measuring core on a made clip of three shots: the blocks hold the
// detected (or given) scenes with the histograms the ordinary measuring makes
// of each scene's sampled frames, whatever order the frames come in.
#include "scenes/scene_measuring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "histogram/deep_plane_accumulator.h"
#include "histogram/deep_polar_histogram.h"
#include "tests/scenes/print_scene.h"

namespace {

constexpr int kWidth = 64, kHeight = 48;
// Three shots, 20, 15 and 25 frames: a pan over textures of different
// levels with noise.
const SceneList kShots = {{0, 19}, {20, 34}, {35, 59}};

// One 4:2:0 frame at `bits`: Y, U, V.
struct Frame {
    int bits = 8;
    std::array<std::vector<std::uint16_t>, 3> planes;
    int Width(std::size_t k) const { return k == 0 ? kWidth : kWidth / 2; }
    int Height(std::size_t k) const { return k == 0 ? kHeight : kHeight / 2; }
};

// The frame depends on `n` and `bits` alone, as the generator is seeded from `n`. A frame made
// again is therefore the same, sample for sample, and results can be compared exactly.
Frame MakeFrame(int n, int bits) {
    // These bounds must agree with kShots, since the detected cuts are checked against that list.
    const int shot = n < 20 ? 0 : n < 35 ? 1 : 2;
    // One row for each shot, holding the means of Y, U and V. Mean luma jumps by 110 at frame 20
    // and by 60 at frame 35, far more than the noise with its deviation of 2, which gives the
    // detector clear cuts to find.
    const double means[3][3] = {{60, 110, 150}, {170, 150, 100}, {110, 90, 120}};
    std::mt19937 rng(static_cast<unsigned>(n * 7 + 1));
    std::normal_distribution<double> noise(0.0, 2.0);
    Frame frame;
    frame.bits = bits;
    const double scale = static_cast<double>(1 << (bits - 8));
    for (std::size_t k = 0; k < 3; ++k) {
        const int w = frame.Width(k), h = frame.Height(k);
        frame.planes[k].resize(static_cast<std::size_t>(w * h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Using x + n slides the texture by one sample a frame, so frames within a shot
                // differ without a cut. The shot number changes the phase and the vertical
                // frequency.
                const double texture = 30 * std::sin((x + n) * 0.2 + shot) * std::cos(y * 0.15 * (shot + 1));
                // The value is made on the 8-bit scale and then multiplied: at 10 bits `scale` is
                // 4, so 60 becomes 240 and the samples lie from 0 to 1020.
                const double value = std::clamp(means[shot][k] + texture + noise(rng), 0.0, 255.0) * scale;
                frame.planes[k][static_cast<std::size_t>(y * w + x)] =
                    static_cast<std::uint16_t>(std::min(std::round(value), scale * 256 - 1));
            }
        }
    }
    return frame;
}

// `views` points into the buffers of `bytes`. Moving the struct keeps the views valid, as a moved
// vector hands its buffer on, but the views of a copy would still point into the struct it was
// copied from.
struct EightBitPlanes {
    std::array<std::vector<std::uint8_t>, 3> bytes;
    std::array<PlaneView, 3> views;
};

EightBitPlanes Bytes(const Frame& frame) {
    EightBitPlanes planes;
    for (std::size_t k = 0; k < 3; ++k) {
        // Each sample is narrowed to a byte, which keeps its value only for a frame made at 8
        // bits.
        planes.bytes[k].assign(frame.planes[k].begin(), frame.planes[k].end());
        planes.views[k] = {planes.bytes[k].data(), frame.Width(k), frame.Width(k), frame.Height(k)};
    }
    return planes;
}

std::array<DeepPlaneView, 3> DeepViews(const Frame& frame) {
    std::array<DeepPlaneView, 3> views;
    for (std::size_t k = 0; k < 3; ++k) {
        // The stride is in bytes, two for each sample, while the width is in samples. The views
        // point into `frame`, which must outlive them.
        views[k] = {frame.planes[k].data(), static_cast<std::ptrdiff_t>(frame.Width(k) * 2), frame.Width(k),
                    frame.Height(k)};
    }
    return views;
}

SceneCells CountFrame(SceneFrameCounter& counter, const SceneCountsLayout& layout, const Frame& frame) {
    // The temporary from Bytes() lives until the end of the full expression, so the views stay
    // valid for the whole of Count().
    if (layout.bits == 8) return counter.Count(Bytes(frame).views);
    return counter.Count(DeepViews(frame));
}

// What WriteHistogram (WritePolarHistogram) measures of these frames, with
// the ordinary accumulators.
HistogramFile Ordinary(const SceneCountsLayout& layout, const std::vector<Frame>& frames) {
    HistogramFile file;
    file.kind = layout.kind;
    if (layout.bits == 8) {
        std::array<PlaneAccumulator, 3> planes;
        ChromaPairAccumulator chroma;
        for (const Frame& frame : frames) {
            const EightBitPlanes bytes = Bytes(frame);
            planes[0].AddPlane(bytes.views[0]);
            // A polar histogram needs U and V as pairs from the same position, so both planes go
            // together into the pair accumulator, while the channel kind counts each plane alone.
            // The accumulators that the kind does not use stay empty and are not read.
            if (layout.kind == HistogramFileKind::kPolar) {
                chroma.AddPlanePair(bytes.views[1], bytes.views[2]);
            } else {
                planes[1].AddPlane(bytes.views[1]);
                planes[2].AddPlane(bytes.views[2]);
            }
        }
        if (layout.kind == HistogramFileKind::kPolar) {
            file.histogram = DeepFromEightBit(PolarHistogram(planes[0].Result(), chroma.Result()));
        } else {
            file.histogram = DeepFromEightBit(
                ChannelHistogram{planes[0].Result(), planes[1].Result(), planes[2].Result()});
        }
        return file;
    }
    std::array<DeepPlaneAccumulator, 3> planes{DeepPlaneAccumulator(layout.bits),
                                               DeepPlaneAccumulator(layout.bits),
                                               DeepPlaneAccumulator(layout.bits)};
    DeepChromaPairAccumulator chroma(layout.bits);
    for (const Frame& frame : frames) {
        const auto views = DeepViews(frame);
        planes[0].AddPlane(views[0]);
        if (layout.kind == HistogramFileKind::kPolar) {
            chroma.AddPlanePair(views[1], views[2]);
        } else {
            planes[1].AddPlane(views[1]);
            planes[2].AddPlane(views[2]);
        }
    }
    if (layout.kind == HistogramFileKind::kPolar) {
        file.histogram = DeepPolarHistogram{layout.bits, planes[0].Result(), chroma.Result()};
    } else {
        file.histogram =
            DeepChannelHistogram{layout.bits, {planes[0].Result(), planes[1].Result(), planes[2].Result()}};
    }
    return file;
}

// The kind is compared first because it decides which accessor is called. Values are compared with
// no tolerance, as both sides are made from whole counts of the same samples.
bool Same(const HistogramFile& a, const HistogramFile& b) {
    if (a.kind != b.kind || a.Bits() != b.Bits()) return false;
    if (a.kind != HistogramFileKind::kPolar) return a.Channels() == b.Channels();
    return a.Polar().luma == b.Polar().luma && a.Polar().chroma == b.Polar().chroma;
}

std::string Written(const std::vector<SceneHistogram>& blocks) {
    std::ostringstream out;
    SceneHistogramWriter writer(out);
    for (const SceneHistogram& block : blocks) writer.Write(block);
    return out.str();
}

// Feeds the frames to read in `order` (indices into FramesToRead), taking
// the finished blocks as they come.
std::vector<SceneHistogram> Measure(SceneMeasuring& measuring, const std::vector<SceneCells>& cells,
                                    const std::vector<std::size_t>& order, std::size_t* most_kept = nullptr) {
    // `order` holds positions in this list, not frame numbers. With cuts given and every second
    // frame sampled the list begins 0, 2, 4, so position 9 is frame 18, and `cells`, which is
    // indexed by frame number, is read at 18.
    const std::vector<int> frames = measuring.FramesToRead();
    std::vector<SceneHistogram> blocks;
    for (const std::size_t k : order) {
        measuring.AddFrame(frames[k], cells[static_cast<std::size_t>(frames[k])]);
        if (most_kept) *most_kept = std::max(*most_kept, measuring.FramesKept());
        for (SceneHistogram& block : measuring.TakeFinishedScenes()) blocks.push_back(std::move(block));
    }
    EXPECT_TRUE(measuring.Complete());
    return blocks;
}

std::vector<std::size_t> InOrder(std::size_t count) {
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    return order;
}

const std::vector<SceneCountsLayout> kLayouts = {
    {HistogramFileKind::kYUVChannel, 8},
    {HistogramFileKind::kPolar, 8},
    {HistogramFileKind::kYUVChannel, 10},
    {HistogramFileKind::kPolar, 12},
};

TEST(SceneMeasuringTest, BlocksHoldTheOrdinaryHistogramOfEachScenesSampledFrames) {
    for (const SceneCountsLayout& layout : kLayouts) {
        std::vector<Frame> frames;
        for (int n = 0; n < 60; ++n) frames.push_back(MakeFrame(n, layout.bits));
        // One counter serves all the frames of a layout, so the comparison below also fails if
        // Count() carries anything over from one frame to the next.
        SceneFrameCounter counter(layout);
        std::vector<SceneCells> cells;
        for (const Frame& frame : frames) cells.push_back(CountFrame(counter, layout, frame));
        for (const int every : {1, 3, 7}) {
            for (const bool given : {false, true}) {
                SCOPED_TRACE(std::string(HistogramFileKindName(layout.kind)) + " " + DepthName(layout.bits) +
                             " every=" + std::to_string(every) + (given ? " cuts given" : " cuts detected"));
                SceneMeasuring measuring = given ? SceneMeasuring(layout, 60, every, kShots)
                                                 : SceneMeasuring(layout, 60, every, SceneCutSettings{});
                const std::vector<int> to_read = measuring.FramesToRead();
                // With cuts given only the sampled frames are read: each scene adds its length
                // divided by `every`, rounded up, so every = 7 gives 3 + 3 + 4 = 10. With cuts
                // detected all 60 are read, since the frames to sample depend on where each scene
                // starts, which is not known beforehand.
                EXPECT_EQ(to_read.size(), given ? static_cast<std::size_t>((20 + every - 1) / every +
                                                                           (15 + every - 1) / every +
                                                                           (25 + every - 1) / every)
                                                : 60u);
                std::size_t most_kept = 0;
                const std::vector<SceneHistogram> blocks =
                    Measure(measuring, cells, InOrder(to_read.size()), &most_kept);
                // In frame order, a frame waits only for the detector's window.
                EXPECT_LE(most_kept, static_cast<std::size_t>(SceneCutDetector::kWindow + 1));
                ASSERT_EQ(blocks.size(), kShots.size());
                for (std::size_t s = 0; s < kShots.size(); ++s) {
                    EXPECT_EQ(blocks[s].scene, kShots[s]);
                    std::vector<Frame> sampled;
                    // Sampling starts again at each scene's first frame and does not run on
                    // through the clip: with every = 7 the second scene samples 20, 27 and 34, not
                    // 21 and 28.
                    for (int n = kShots[s].first; n <= kShots[s].last; n += every) {
                        sampled.push_back(frames[static_cast<std::size_t>(n)]);
                    }
                    EXPECT_TRUE(Same(blocks[s].histogram, Ordinary(layout, sampled))) << "scene " << s;
                }
            }
        }
    }
}

TEST(SceneMeasuringTest, AnyArrivalOrderGivesTheBlocksOfOneWorker) {
    const SceneCountsLayout layout{HistogramFileKind::kYUVChannel, 8};
    SceneFrameCounter counter(layout);
    std::vector<SceneCells> cells;
    for (int n = 0; n < 60; ++n) cells.push_back(CountFrame(counter, layout, MakeFrame(n, 8)));
    for (const bool given : {false, true}) {
        SCOPED_TRACE(given ? "cuts given" : "cuts detected");
        // Each run needs a SceneMeasuring of its own, as a frame can be added only once.
        const auto make = [&] {
            return given ? SceneMeasuring(layout, 60, 2, kShots)
                         : SceneMeasuring(layout, 60, 2, SceneCutSettings{});
        };
        SceneMeasuring one = make();
        const std::size_t count = one.FramesToRead().size();
        const std::string expected = Written(Measure(one, cells, InOrder(count)));
        std::mt19937 rng(3);
        for (int trial = 0; trial < 4; ++trial) {
            std::vector<std::size_t> order = InOrder(count);
            std::shuffle(order.begin(), order.end(), rng);
            SceneMeasuring shuffled = make();
            EXPECT_EQ(Written(Measure(shuffled, cells, order)), expected);
        }
        // Four workers taking runs of frames in turn, each a little ahead.
        std::vector<std::size_t> workers;
        // Each block of 8 positions is split into runs of 2 for the four workers, and the last
        // worker reports first: the first block arrives as 6, 4, 2, 0, 7, 5, 3, 1. The bounds
        // check drops positions past the end when `count` is not a multiple of 8, as with the 31
        // frames sampled when cuts are given.
        for (std::size_t block = 0; block < count; block += 8) {
            for (std::size_t offset = 0; offset < 2; ++offset) {
                for (std::size_t worker = 4; worker-- > 0;) {
                    if (block + worker * 2 + offset < count) workers.push_back(block + worker * 2 + offset);
                }
            }
        }
        SceneMeasuring parallel = make();
        EXPECT_EQ(Written(Measure(parallel, cells, workers)), expected);
    }
}

// The accumulators' hooks that take a frame's counts: exact, whether or not
// the counts were folded into the totals before, and nothing is left after.
TEST(SceneMeasuringTest, TakenCountsAreExactAndStartAgainFromNone) {
    const Frame frame = MakeFrame(3, 8);
    const EightBitPlanes planes = Bytes(frame);
    // Counted straight from the samples, without the accumulators, so the expected numbers do not
    // depend on the code under test.
    std::array<std::uint64_t, 256> luma{};
    for (const std::uint16_t sample : frame.planes[0]) ++luma[sample];
    // One cell for each pair of 8-bit values, at index V * 256 + U: U = 110 with V = 150 goes to
    // 150 * 256 + 110 = 38510.
    std::vector<std::uint32_t> pairs(65536, 0);
    for (std::size_t i = 0; i < frame.planes[1].size(); ++i)
        ++pairs[frame.planes[2][i] * 256u + frame.planes[1][i]];

    for (const bool folded : {false, true}) {
        SCOPED_TRACE(folded ? "after a fold" : "pending");
        PlaneAccumulator plane;
        ChromaPairAccumulator chroma;
        plane.AddPlane(planes.views[0]);
        chroma.AddPlanePair(planes.views[1], planes.views[2]);
        if (folded) {
            plane.Result();  // folds the pairs into the totals
            chroma.Result();
            chroma.AddPlanePair(planes.views[1], planes.views[2]);  // pending on top of the totals
        }
        EXPECT_EQ(plane.TakeCounts(), luma);
        std::vector<ChromaPairCount> counts = {{1, 1}};  // replaced
        chroma.TakeCounts(counts);
        std::vector<ChromaPairCount> expected;
        // Only pairs that occur are listed, in rising order of index. In the folded case the same
        // chroma planes were added twice, so a pair found 5 times in the frame is expected as 10.
        for (std::uint32_t index = 0; index < pairs.size(); ++index) {
            if (pairs[index] > 0) expected.push_back({index, pairs[index] * (folded ? 2 : 1)});
        }
        EXPECT_EQ(counts, expected);
        // Nothing is left.
        EXPECT_EQ(plane.TakeCounts(), (std::array<std::uint64_t, 256>{}));
        chroma.TakeCounts(counts);
        EXPECT_TRUE(counts.empty());
    }
}

TEST(SceneMeasuringTest, RefusesFramesAndScenesThatDoNotFit) {
    const SceneCountsLayout layout{HistogramFileKind::kYUVChannel, 8};
    SceneFrameCounter counter(layout);
    const SceneCells cells = CountFrame(counter, layout, MakeFrame(0, 8));
    SceneMeasuring detected(layout, 60, 1, SceneCutSettings{});
    EXPECT_THROW(detected.AddFrame(60, cells), std::invalid_argument);
    EXPECT_THROW(detected.AddFrame(-1, cells), std::invalid_argument);
    // A channel frame at 8 bits needs 3 * 256 = 768 levels. Five are refused for their number,
    // while the next call has the right number but counts no sample.
    EXPECT_THROW(detected.AddFrame(0, SceneCells{std::vector<std::uint32_t>(5, 1), {}}),
                 std::invalid_argument);
    EXPECT_THROW(detected.AddFrame(0, SceneCells{std::vector<std::uint32_t>(768, 0), {}}),
                 std::invalid_argument);  // no sample
    EXPECT_THROW(detected.AddFrame(0, SceneCells{cells.levels, {{5, 1}}}), std::invalid_argument);  // chroma
    // The polar layout takes 256 luma levels and pair indices up to 65535, so 65536 is the first
    // index outside the range.
    SceneMeasuring polar({HistogramFileKind::kPolar, 8}, 60, 1, SceneCutSettings{});
    EXPECT_THROW(polar.AddFrame(0, SceneCells{std::vector<std::uint32_t>(256, 1), {{65536, 1}}}),
                 std::invalid_argument);
    // The refused calls did not use up frame 0, so it is accepted here and refused only when it
    // comes again. With 1 of 60 frames in, the measuring is not complete.
    detected.AddFrame(0, cells);
    EXPECT_THROW(detected.AddFrame(0, cells), std::invalid_argument);
    EXPECT_FALSE(detected.Complete());

    SceneMeasuring given(layout, 60, 4, kShots);
    EXPECT_THROW(given.AddFrame(21, cells), std::invalid_argument);  // scene 2 samples 20, 24, ...
    given.AddFrame(24, cells);

    // kShots covers exactly 60 frames: at 61 the last frame has no scene, and at 59 the last scene
    // runs past the end. A scene list that does not fit raises SceneListInputError, and the
    // message below counts scenes from 1.
    EXPECT_THROW(SceneMeasuring(layout, 61, 1, kShots), SceneListInputError);
    EXPECT_THROW(SceneMeasuring(layout, 59, 1, kShots), SceneListInputError);
    try {
        SceneMeasuring(layout, 60, 1, SceneList{{0, 19}, {21, 59}});
        ADD_FAILURE() << "a gap was taken";
    } catch (const SceneListInputError& error) {
        EXPECT_EQ(std::string(error.what()), "scene 2 (21 59) does not start at frame 20");
    }
    EXPECT_THROW(SceneMeasuring(layout, 60, 0, kShots), std::invalid_argument);
    EXPECT_THROW(SceneMeasuring(SceneCountsLayout{HistogramFileKind::kPolar, 17}, 60, 1, kShots),
                 std::invalid_argument);
}

}  // namespace
