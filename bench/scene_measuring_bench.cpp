// The measuring pass of the scene histogram files against the ordinary one,
// on 1920x1080 and 1280x720 4:2:0 frames of two shots (a pan over a noisy texture): the
// ordinary pass counts every frame into one set of accumulators and writes
// the file; the scene pass counts each frame into its own counts, feeds them
// to the scene measuring (cut detection included: one pass) and writes a
// block per scene. Run with --benchmark_enable_random_interleaving=true
// --benchmark_repetitions=N and compare the medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <vector>

#include "histogram/channel_histogram_file.h"
#include "histogram/polar_histogram_file.h"
#include "scenes/scene_measuring.h"

namespace {

// Frame sizes by the benchmark's argument: its height (1080 or 720), 16:9.
struct Size {
    int width, height;
};
Size SizeOf(const benchmark::State& state) {
    const int height = static_cast<int>(state.range(0));
    return {height * 16 / 9, height};
}
// Four shots of two seconds: real scenes last seconds, so a clip has one
// block for every few dozen frames.
constexpr int kShots = 4;
constexpr int kShotFrames = 48;
constexpr int kFrames = kShots * kShotFrames;
constexpr int kPan = 2;  // pixels per frame

// A noisy texture per shot and plane, wider than the frame by the pan; frame
// n of a shot is a view into it.
struct Shot {
    std::array<std::vector<std::uint8_t>, 3> planes;
    std::array<int, 3> pitch{};
};

std::vector<Shot> MakeShots(Size size) {
    const int width = size.width, height = size.height;
    std::vector<Shot> shots(kShots);
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> noise(-3, 3);
    for (int s = 0; s < kShots; ++s) {
        Shot& shot = shots[static_cast<std::size_t>(s)];
        for (std::size_t k = 0; k < 3; ++k) {
            const int w = (k == 0 ? width : width / 2) + kPan * kShotFrames, h = k == 0 ? height : height / 2;
            shot.pitch[k] = w;
            auto& plane = shot.planes[k];
            plane.resize(static_cast<std::size_t>(w * h));
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const double texture = 50 * std::sin(x * 0.01 * (s + 1)) * std::cos(y * 0.013);
                    // Each shot's own levels: the even ones dark and warm,
                    // the odd ones bright and cool.
                    const double kk = static_cast<double>(k);
                    const double mean = s % 2 == 0 ? 80 + 10 * s + 20 * kk : 170 - 10 * s - 15 * kk;
                    plane[static_cast<std::size_t>(y * w + x)] =
                        static_cast<std::uint8_t>(std::clamp(mean + texture + noise(rng), 0.0, 255.0));
                }
            }
        }
    }
    return shots;
}

struct Frame {
    std::array<PlaneView, 3> views;
};

Frame FrameAt(int n, Size size) {
    static std::map<int, std::vector<Shot>> made;
    if (!made.count(size.height)) made[size.height] = MakeShots(size);
    const std::vector<Shot>& shots = made[size.height];
    const int width = size.width, height = size.height;
    const Shot& shot = shots[static_cast<std::size_t>(n / kShotFrames)];
    const int offset = kPan * (n % kShotFrames);
    Frame frame;
    for (std::size_t k = 0; k < 3; ++k) {
        const int w = k == 0 ? width : width / 2, h = k == 0 ? height : height / 2;
        frame.views[k] = {shot.planes[k].data() + (k == 0 ? offset : offset / 2), shot.pitch[k], w, h};
    }
    return frame;
}

void BM_WriteHistogram(benchmark::State& state) {
    const Size size = SizeOf(state);
    for (auto _ : state) {
        std::array<PlaneAccumulator, 3> planes;
        for (int n = 0; n < kFrames; ++n) {
            for (std::size_t k = 0; k < 3; ++k) planes[k].AddPlane(FrameAt(n, size).views[k]);
        }
        std::ostringstream out;
        WriteYUVHistogram(out, ChannelHistogram{planes[0].Result(), planes[1].Result(), planes[2].Result()});
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_WritePolarHistogram(benchmark::State& state) {
    const Size size = SizeOf(state);
    for (auto _ : state) {
        PlaneAccumulator luma;
        ChromaPairAccumulator chroma;
        for (int n = 0; n < kFrames; ++n) {
            luma.AddPlane(FrameAt(n, size).views[0]);
            chroma.AddPlanePair(FrameAt(n, size).views[1], FrameAt(n, size).views[2]);
        }
        std::ostringstream out;
        WritePolarHistogramFile(out, PolarHistogram(luma.Result(), chroma.Result()));
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void SceneHistograms(benchmark::State& state, HistogramFileKind kind) {
    const SceneCountsLayout layout{kind, 8};
    const Size size = SizeOf(state);
    std::size_t scenes = 0;
    double pairs = 0;  // chroma pairs a frame holds
    for (auto _ : state) {
        SceneFrameCounter counter(layout);
        SceneMeasuring measuring(layout, kFrames, 1, SceneCutSettings{});
        std::ostringstream out;
        SceneHistogramWriter writer(out);
        for (int n = 0; n < kFrames; ++n) {
            SceneCells cells = measuring.SpareCells();
            counter.Count(FrameAt(n, size).views, cells);
            pairs += cells.chroma.size();
            measuring.AddFrame(n, std::move(cells));
            for (const SceneHistogram& block : measuring.TakeFinishedScenes()) writer.Write(block);
        }
        scenes = writer.ScenesWritten().size();
        benchmark::DoNotOptimize(out.str().size());
    }
    state.counters["scenes"] = static_cast<double>(scenes);
    state.counters["pairs_per_frame"] = pairs / static_cast<double>(state.iterations() * kFrames);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_WriteSceneHistograms(benchmark::State& state) {
    SceneHistograms(state, HistogramFileKind::kYUVChannel);
}
void BM_WritePolarSceneHistograms(benchmark::State& state) {
    SceneHistograms(state, HistogramFileKind::kPolar);
}

}  // namespace

BENCHMARK(BM_WriteHistogram)->Arg(1080)->Arg(720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSceneHistograms)->Arg(1080)->Arg(720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePolarHistogram)->Arg(1080)->Arg(720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePolarSceneHistograms)->Arg(1080)->Arg(720)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
