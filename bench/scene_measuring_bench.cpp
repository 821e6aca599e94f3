// The measuring pass of the scene histogram files against the ordinary one,
// on 1920x1080 4:2:0 frames of two shots (a pan over a noisy texture): the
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
#include <random>
#include <sstream>
#include <vector>

#include "histogram/channel_histogram_file.h"
#include "histogram/polar_histogram_file.h"
#include "scenes/scene_measuring.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
// Two shots of two seconds: real scenes last seconds, so a clip has one
// block for every few dozen frames.
constexpr int kShotFrames = 48;
constexpr int kFrames = 2 * kShotFrames;
constexpr int kPan = 2;  // pixels per frame

// A noisy texture per shot and plane, wider than the frame by the pan; frame
// n of a shot is a view into it.
struct Shot {
    std::array<std::vector<std::uint8_t>, 3> planes;
    std::array<int, 3> pitch{};
};

std::vector<Shot> MakeShots() {
    std::vector<Shot> shots(2);
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> noise(-3, 3);
    for (int s = 0; s < 2; ++s) {
        Shot& shot = shots[static_cast<std::size_t>(s)];
        for (std::size_t k = 0; k < 3; ++k) {
            const int w = (k == 0 ? kWidth : kWidth / 2) + kPan * kShotFrames,
                      h = k == 0 ? kHeight : kHeight / 2;
            shot.pitch[k] = w;
            auto& plane = shot.planes[k];
            plane.resize(static_cast<std::size_t>(w * h));
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const double texture = 50 * std::sin(x * 0.01 * (s + 1)) * std::cos(y * 0.013);
                    const double mean =
                        s == 0 ? 90 + 20 * static_cast<double>(k) : 160 - 15 * static_cast<double>(k);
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

Frame FrameAt(int n) {
    static const std::vector<Shot> shots = MakeShots();
    const Shot& shot = shots[static_cast<std::size_t>(n / kShotFrames)];
    const int offset = kPan * (n % kShotFrames);
    Frame frame;
    for (std::size_t k = 0; k < 3; ++k) {
        const int w = k == 0 ? kWidth : kWidth / 2, h = k == 0 ? kHeight : kHeight / 2;
        frame.views[k] = {shot.planes[k].data() + (k == 0 ? offset : offset / 2), shot.pitch[k], w, h};
    }
    return frame;
}

void BM_WriteHistogram(benchmark::State& state) {
    for (auto _ : state) {
        std::array<PlaneAccumulator, 3> planes;
        for (int n = 0; n < kFrames; ++n) {
            for (std::size_t k = 0; k < 3; ++k) planes[k].AddPlane(FrameAt(n).views[k]);
        }
        std::ostringstream out;
        WriteYUVHistogram(out, ChannelHistogram{planes[0].Result(), planes[1].Result(), planes[2].Result()});
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_WritePolarHistogram(benchmark::State& state) {
    for (auto _ : state) {
        PlaneAccumulator luma;
        ChromaPairAccumulator chroma;
        for (int n = 0; n < kFrames; ++n) {
            luma.AddPlane(FrameAt(n).views[0]);
            chroma.AddPlanePair(FrameAt(n).views[1], FrameAt(n).views[2]);
        }
        std::ostringstream out;
        WritePolarHistogramFile(out, PolarHistogram(luma.Result(), chroma.Result()));
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void SceneHistograms(benchmark::State& state, HistogramFileKind kind) {
    const SceneCountsLayout layout{kind, 8};
    std::size_t scenes = 0;
    for (auto _ : state) {
        SceneFrameCounter counter(layout);
        SceneMeasuring measuring(layout, kFrames, 1, SceneCutSettings{});
        std::ostringstream out;
        SceneHistogramWriter writer(out);
        for (int n = 0; n < kFrames; ++n) {
            SceneCells cells = measuring.SpareCells();
            counter.Count(FrameAt(n).views, cells);
            measuring.AddFrame(n, std::move(cells));
            for (const SceneHistogram& block : measuring.TakeFinishedScenes()) writer.Write(block);
        }
        scenes = writer.ScenesWritten().size();
        benchmark::DoNotOptimize(out.str().size());
    }
    state.counters["scenes"] = static_cast<double>(scenes);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_WriteSceneHistograms(benchmark::State& state) {
    SceneHistograms(state, HistogramFileKind::kYUVChannel);
}
void BM_WritePolarSceneHistograms(benchmark::State& state) {
    SceneHistograms(state, HistogramFileKind::kPolar);
}

}  // namespace

BENCHMARK(BM_WriteHistogram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSceneHistograms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePolarHistogram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePolarSceneHistograms)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
