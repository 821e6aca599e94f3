// The cut detector on made clips with known cuts: photographs shot with a
// moving camera and sensor noise, counted frame by frame as a measuring pass
// counts them.
#include "scenes/scene_cut_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "tests/scenes/print_scene.h"

namespace {

constexpr int kPhotoSide = 256;
constexpr int kFrameSide = 96;

// Three planes of smooth random content (a few waves across the picture)
// around a mean, with a contrast, per plane.
struct Photo {
    std::array<std::vector<double>, 3> planes;
};

Photo MakePhoto(unsigned seed, std::array<double, 3> mean, std::array<double, 3> contrast) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> frequency(0.005, 0.05), phase(0.0, 6.3);
    Photo photo;
    for (int p = 0; p < 3; ++p) {
        std::array<std::array<double, 3>, 6> waves;
        for (auto& wave : waves) wave = {frequency(rng), frequency(rng), phase(rng)};
        auto& plane = photo.planes[static_cast<std::size_t>(p)];
        plane.resize(kPhotoSide * kPhotoSide);
        for (int y = 0; y < kPhotoSide; ++y) {
            for (int x = 0; x < kPhotoSide; ++x) {
                double s = 0;
                for (const auto& wave : waves) s += std::sin(wave[0] * 6.3 * x + wave[1] * 6.3 * y + wave[2]);
                plane[static_cast<std::size_t>(y * kPhotoSide + x)] = mean[p] + contrast[p] * s / 3;
            }
        }
    }
    return photo;
}

// Each sample of a shot, before it is rounded and counted.
struct Shot {
    const Photo* photo;
    int x = 0, y = 0;             // the camera's corner on the photograph
    double light = 0;             // added to luma
    double noise = 2.0;           // standard deviation, in levels
    const Photo* into = nullptr;  // a dissolve toward this photograph
    double mix = 0;               // its weight
};

SceneFrameCounts Count(const Shot& shot, std::mt19937& rng) {
    std::normal_distribution<double> noise(0.0, shot.noise);
    SceneFrameCounts counts;
    for (int p = 0; p < 3; ++p) {
        const int step = p == 0 ? 1 : 2;  // 4:2:0 chroma
        for (int y = 0; y < kFrameSide; y += step) {
            for (int x = 0; x < kFrameSide; x += step) {
                const auto at = static_cast<std::size_t>((shot.y + y) * kPhotoSide + shot.x + x);
                double value = shot.photo->planes[static_cast<std::size_t>(p)][at];
                if (shot.into != nullptr) {
                    value = (1 - shot.mix) * value +
                            shot.mix * shot.into->planes[static_cast<std::size_t>(p)][at];
                }
                if (p == 0) value += shot.light;
                value = std::clamp(std::round(value + noise(rng)), 0.0, 255.0);
                ++counts.planes[static_cast<std::size_t>(p)][static_cast<std::size_t>(value)];
            }
        }
    }
    return counts;
}

// A camera panning slowly (diagonally, back and forth) across a photograph.
Shot Panning(const Photo& photo, int frame) {
    const int travel = kPhotoSide - kFrameSide;
    const int x = (frame * 2) % (2 * travel), y = (frame * 3) % (2 * travel);
    return {&photo, x < travel ? x : 2 * travel - x, y < travel ? y : 2 * travel - y};
}

std::vector<SceneFrameCounts> CountAll(const std::vector<Shot>& shots, unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::vector<SceneFrameCounts> frames;
    for (const Shot& shot : shots) frames.push_back(Count(shot, rng));
    return frames;
}

SceneList Detect(const std::vector<SceneFrameCounts>& frames, SceneCutSettings settings = {}) {
    SceneCutDetector detector(static_cast<int>(frames.size()), settings);
    for (std::size_t n = 0; n < frames.size(); ++n) detector.AddFrame(static_cast<int>(n), frames[n]);
    return detector.Scenes();
}

// Shots of the photographs given, `length` frames each, panning with noise.
std::vector<Shot> Scenes(const std::vector<const Photo*>& photos, int length) {
    std::vector<Shot> shots;
    for (const Photo* photo : photos) {
        for (int n = 0; n < length; ++n) shots.push_back(Panning(*photo, static_cast<int>(shots.size())));
    }
    return shots;
}

// The photographs the shots show, made once for the whole program.
struct TestPhotos {
    Photo warm = MakePhoto(1, {120, 110, 150}, {60, 15, 20});
    Photo cool = MakePhoto(2, {100, 150, 112}, {50, 20, 10});
    Photo dark = MakePhoto(3, {50, 128, 128}, {30, 5, 5});
    // The warm photograph's palette (the same means and contrasts) over
    // other content: the same set from another camera.
    Photo warm_elsewhere = MakePhoto(4, {120, 110, 150}, {60, 15, 20});
};

const TestPhotos& Photos() {
    static const TestPhotos photos;
    return photos;
}

TEST(SceneCutDetectorTest, FindsHardCutsBetweenDifferentContent) {
    const auto frames =
        CountAll(Scenes({&Photos().warm, &Photos().cool, &Photos().dark, &Photos().warm}, 30));
    const SceneList expected = {{0, 29}, {30, 59}, {60, 89}, {90, 119}};
    EXPECT_EQ(Detect(frames), expected);
    // The same cuts with a fixed threshold well under a cut's distance.
    EXPECT_EQ(Detect(frames, {.threshold = 20.0}), expected);
}

TEST(SceneCutDetectorTest, APanWithNoiseAndASlowChangeOfLightIsOneScene) {
    std::vector<Shot> shots;
    for (int n = 0; n < 200; ++n) {
        Shot shot = Panning(Photos().warm, n * 2);  // twice as fast as the others
        shot.light = -30.0 + 60.0 * n / 199;        // 0.3 levels a frame
        shot.noise = 4.0;
        shots.push_back(shot);
    }
    const auto frames = CountAll(shots);
    EXPECT_EQ(Detect(frames), (SceneList{{0, 199}}));
    EXPECT_EQ(Detect(frames, {.min_scene = 1}), (SceneList{{0, 199}}));
}

TEST(SceneCutDetectorTest, FindsACutIntoASceneOfTheSameColours) {
    const auto frames = CountAll(Scenes({&Photos().warm, &Photos().warm_elsewhere}, 40));
    EXPECT_EQ(Detect(frames), (SceneList{{0, 39}, {40, 79}}));
}

TEST(SceneCutDetectorTest, ALongDissolveIsOneSceneAShortOneACut) {
    for (const int length : {24, 48, 4}) {
        SCOPED_TRACE(length);
        std::vector<Shot> shots = Scenes({&Photos().warm}, 30);
        for (int n = 0; n < length; ++n) {
            Shot shot = Panning(Photos().warm, static_cast<int>(shots.size()));
            shot.into = &Photos().cool;
            shot.mix = (n + 1.0) / (length + 1.0);
            shots.push_back(shot);
        }
        for (int n = 0; n < 30; ++n) shots.push_back(Panning(Photos().cool, static_cast<int>(shots.size())));
        const SceneList scenes = Detect(CountAll(shots));
        if (length > SceneCutDetector::kWindow) {
            EXPECT_EQ(scenes, (SceneList{{0, 59 + length}}));
        } else {
            // A few frames of dissolve are one cut, at its first frame.
            EXPECT_EQ(scenes, (SceneList{{0, 29}, {30, 59 + length}}));
        }
    }
}

TEST(SceneCutDetectorTest, AFlashIsACut) {
    std::vector<Shot> shots = Scenes({&Photos().warm}, 61);
    shots[30].light = 80;
    const auto frames = CountAll(shots);
    EXPECT_EQ(Detect(frames), (SceneList{{0, 29}, {30, 60}}));
    EXPECT_EQ(Detect(frames, {.min_scene = 1}), (SceneList{{0, 29}, {30, 30}, {31, 60}}));
}

TEST(SceneCutDetectorTest, KeepsScenesOfAtLeastMinSceneFrames) {
    // Shots of 8 frames: Warm, Cool, Dark, Warm, Cool, Dark.
    const auto frames = CountAll(Scenes(
        {&Photos().warm, &Photos().cool, &Photos().dark, &Photos().warm, &Photos().cool, &Photos().dark}, 8));
    struct Case {
        int min_scene;
        SceneList expected;
    };
    const std::vector<Case> cases = {
        {8, {{0, 7}, {8, 15}, {16, 23}, {24, 31}, {32, 39}, {40, 47}}},
        {1, {{0, 7}, {8, 15}, {16, 23}, {24, 31}, {32, 39}, {40, 47}}},
        {12, {{0, 15}, {16, 31}, {32, 47}}},
        {9, {{0, 15}, {16, 31}, {32, 47}}},
        {17, {{0, 23}, {24, 47}}},
        // The last scene keeps min_scene frames too.
        {20, {{0, 23}, {24, 47}}},
        {25, {{0, 47}}},
        {48, {{0, 47}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.min_scene);
        EXPECT_EQ(Detect(frames, {.threshold = 0, .min_scene = c.min_scene}), c.expected);
        EXPECT_EQ(Detect(frames, {.threshold = 20.0, .min_scene = c.min_scene}), c.expected);
    }
    // A clip shorter than min_scene is one scene.
    EXPECT_EQ(Detect({frames.begin(), frames.begin() + 10}), (SceneList{{0, 9}}));
    EXPECT_EQ(Detect({frames.begin(), frames.begin() + 1}), (SceneList{{0, 0}}));
}

TEST(SceneCutDetectorTest, AFixedThresholdIsInLevelsOfDistance) {
    // Frames of one level each: a jump of luma by 10 levels is a distance of 10.
    const auto flat = [](int luma) {
        SceneFrameCounts counts;
        counts.planes[0][static_cast<std::size_t>(luma)] = 100;
        counts.planes[1][128] = 25;
        counts.planes[2][128] = 25;
        return counts;
    };
    EXPECT_DOUBLE_EQ(SceneFrameDistance(flat(40), flat(50)), 10.0);
    std::vector<SceneFrameCounts> frames;
    for (int n = 0; n < 60; ++n) frames.push_back(flat(n < 20 ? 40 : n < 40 ? 50 : 56));
    EXPECT_EQ(Detect(frames, {.threshold = 9.5}), (SceneList{{0, 19}, {20, 59}}));
    EXPECT_EQ(Detect(frames, {.threshold = 5.5}), (SceneList{{0, 19}, {20, 39}, {40, 59}}));
    EXPECT_EQ(Detect(frames, {.threshold = 10.0}), (SceneList{{0, 59}}));
    // On the pan, the fixed threshold cuts wherever the motion passes it, as
    // the adaptive one does not.
    const auto pan = CountAll(Scenes({&Photos().warm}, 120));
    double largest = 0;
    for (std::size_t n = 1; n < pan.size(); ++n)
        largest = std::max(largest, SceneFrameDistance(pan[n - 1], pan[n]));
    EXPECT_EQ(Detect(pan, {.threshold = largest * 1.01}), (SceneList{{0, 119}}));
    EXPECT_GT(Detect(pan, {.threshold = largest * 0.5, .min_scene = 1}).size(), 1u);
}

TEST(SceneCutDetectorTest, AnyArrivalOrderGivesTheSameScenes) {
    const auto frames =
        CountAll(Scenes({&Photos().warm, &Photos().cool, &Photos().warm_elsewhere, &Photos().dark}, 20));
    const SceneList in_order = Detect(frames);
    ASSERT_EQ(in_order.size(), 4u);
    const int count = static_cast<int>(frames.size());
    std::vector<int> order(frames.size());
    std::iota(order.begin(), order.end(), 0);
    std::mt19937 rng(11);
    for (int trial = 0; trial < 5; ++trial) {
        std::shuffle(order.begin(), order.end(), rng);
        SceneCutDetector detector(count);
        for (const int n : order) {
            EXPECT_FALSE(detector.Complete());
            detector.AddFrame(n, frames[static_cast<std::size_t>(n)]);
        }
        EXPECT_EQ(detector.Scenes(), in_order);
        EXPECT_EQ(detector.FramesWaiting(), 0u);
    }
    // Four workers taking frames in turn, each running up to three frames
    // ahead of the others: only the frames next to a gap are kept.
    SceneCutDetector detector(count);
    std::size_t most = 0;
    for (int block = 0; block < count; block += 12) {
        for (int offset = 0; offset < 3; ++offset) {
            for (int worker = 3; worker >= 0; --worker) {
                const int n = block + worker * 3 + offset;
                if (n < count) detector.AddFrame(n, frames[static_cast<std::size_t>(n)]);
                most = std::max(most, detector.FramesWaiting());
            }
        }
    }
    EXPECT_EQ(detector.Scenes(), in_order);
    EXPECT_LE(most, 8u);
}

// A measuring pass counts each frame into its scene while frames still
// arrive: the scenes decided so far are always the first of the final ones,
// and in frame order a frame is decided kWindow frames after it arrives (at
// once with a fixed threshold).
TEST(SceneCutDetectorTest, DecidesScenesWhileFramesArrive) {
    const auto frames = CountAll(Scenes({&Photos().warm, &Photos().cool, &Photos().dark}, 20));
    const int count = static_cast<int>(frames.size());
    for (const SceneCutSettings settings : {SceneCutSettings{}, SceneCutSettings{20.0, 5}}) {
        SCOPED_TRACE(settings.threshold);
        const SceneList final_scenes = Detect(frames, settings);
        ASSERT_EQ(final_scenes.size(), 3u);
        const int lag = settings.threshold > 0 ? 0 : SceneCutDetector::kWindow;
        std::vector<int> order(frames.size());
        std::iota(order.begin(), order.end(), 0);
        std::mt19937 rng(5);
        for (int trial = 0; trial < 3; ++trial) {
            SceneCutDetector detector(count, settings);
            int decided = 0;
            for (std::size_t k = 0; k < order.size(); ++k) {
                const int n = order[k];
                detector.AddFrame(n, frames[static_cast<std::size_t>(n)]);
                EXPECT_GE(detector.DecidedFrames(), decided);
                decided = detector.DecidedFrames();
                if (trial == 0) {
                    EXPECT_GE(decided, std::min(count, n + 1 - lag)) << "frame " << n;
                }
                const SceneList so_far = detector.DecidedScenes();
                ASSERT_LE(so_far.size(), final_scenes.size());
                EXPECT_TRUE(std::equal(so_far.begin(), so_far.end(), final_scenes.begin()));
                for (int f = 0; f < decided; f += 7) {
                    const Scene& scene = *std::find_if(final_scenes.begin(), final_scenes.end(),
                                                       [&](const Scene& s) { return s.last >= f; });
                    EXPECT_EQ(detector.SceneStart(f), scene.first);
                }
            }
            EXPECT_EQ(decided, count);
            EXPECT_EQ(detector.DecidedScenes(), final_scenes);
            std::shuffle(order.begin(), order.end(), rng);
        }
    }
}

TEST(SceneCutDetectorTest, RefusesBadFramesAndSettings) {
    const auto frames = CountAll(Scenes({&Photos().warm}, 3));
    SceneCutDetector detector(3);
    detector.AddFrame(1, frames[1]);
    EXPECT_THROW(detector.AddFrame(1, frames[1]), std::invalid_argument);
    EXPECT_THROW(detector.AddFrame(3, frames[0]), std::invalid_argument);
    EXPECT_THROW(detector.AddFrame(-1, frames[0]), std::invalid_argument);
    SceneFrameCounts no_chroma = frames[0];
    no_chroma.planes[2] = {};
    EXPECT_THROW(detector.AddFrame(0, no_chroma), std::invalid_argument);
    EXPECT_THROW(detector.Scenes(), std::logic_error);
    detector.AddFrame(0, frames[0]);
    detector.AddFrame(2, frames[2]);
    EXPECT_EQ(detector.Scenes(), (SceneList{{0, 2}}));

    EXPECT_THROW(SceneCutDetector(0), std::invalid_argument);
    EXPECT_THROW(SceneCutDetector(5, {.threshold = -1}), std::invalid_argument);
    EXPECT_THROW(SceneCutDetector(5, {.threshold = NAN}), std::invalid_argument);
    EXPECT_THROW(SceneCutDetector(5, {.min_scene = 0}), std::invalid_argument);
}

TEST(SceneCutDetectorTest, DeepCountsReduceToTheirTopEightBits) {
    for (const int bits : {8, 10, 16}) {
        SCOPED_TRACE(bits);
        std::vector<std::uint64_t> deep(std::size_t{1} << bits);
        std::array<std::uint64_t, 256> expected{};
        std::mt19937 rng(static_cast<unsigned>(bits));
        for (int k = 0; k < 1000; ++k) {
            const std::size_t level = rng() % deep.size();
            const std::uint64_t count = rng() % 50;
            deep[level] += count;
            expected[level >> (bits - 8)] += count;
        }
        EXPECT_EQ(ReduceLevels(deep, bits), expected);
    }
    EXPECT_THROW(ReduceLevels(std::vector<std::uint64_t>(1024), 9), std::invalid_argument);
    EXPECT_THROW(ReduceLevels(std::vector<std::uint64_t>(128), 7), std::invalid_argument);
}

}  // namespace
