// Counting speed of the deep-sample accumulator on 1920x1080 planes of 10
// and 16 bits, beside a plain ++count[sample] loop with 64-bit counters and
// the 8-bit accumulator on a plane of the same content brought to 8 bits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "histogram/deep_plane_accumulator.h"
#include "histogram/plane_accumulator.h"

namespace {

// Makes a synthetic plane for each run, then counts its sample values again and again, with only
// the counting inside the timed loop. The generator starts from a constant seed, so the
// accumulator and the plain loop meet identical samples at the same depth. Nothing resets the
// counts between iterations, so they grow over the whole run.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A gradient with noise: neighbouring samples close, but rarely equal.
std::vector<std::uint16_t> DeepPlaneSamples(int bits) {
    std::mt19937 random(5);
    // The spread scales with the depth, which must be at least 8 for the shift: 2 levels at 8 bits
    // become 8 at 10 bits and 512 at 16.
    std::normal_distribution<double> noise(0.0, 2.0 * (1 << (bits - 8)));
    const int top = (1 << bits) - 1;
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double level = (x + y) * static_cast<double>(top) / (kWidth + kHeight) + noise(random);
            // Noise can push the ends of the gradient below 0 or past top. Without the clamp the
            // cast would wrap negative levels, and a 10-bit sample above 1023 would index past the
            // plain loop's counters.
            samples[static_cast<std::size_t>(y) * kWidth + x] =
                static_cast<std::uint16_t>(std::clamp(static_cast<int>(level), 0, top));
        }
    }
    return samples;
}

void BM_DeepAccumulator(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    const std::vector<std::uint16_t> samples = DeepPlaneSamples(bits);
    // Rows are packed: the pitch is 3840 bytes, while the width is given as 1920 samples.
    const DeepPlaneView view{samples.data(), kWidth * 2, kWidth, kHeight};
    DeepPlaneAccumulator accumulator(bits);
    for (auto _ : state) accumulator.AddPlane(view);
    benchmark::DoNotOptimize(accumulator.Counts());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()) * 2);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
}
BENCHMARK(BM_DeepAccumulator)->Arg(10)->Arg(16);

void BM_DeepPlainLoop(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    const std::vector<std::uint16_t> samples = DeepPlaneSamples(bits);
    // One counter for each possible value: 1024 of them (8 KiB) at 10 bits, 65536 (512 KiB) at 16.
    std::vector<std::uint64_t> counts(std::size_t{1} << bits, 0);
    for (auto _ : state) {
        for (const std::uint16_t sample : samples) ++counts[sample];
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(counts.data());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()) * 2);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
}
BENCHMARK(BM_DeepPlainLoop)->Arg(10)->Arg(16);

// The same content at 8 bits, through the 8-bit accumulator.
void BM_EightBitAccumulator(benchmark::State& state) {
    const std::vector<std::uint16_t> deep = DeepPlaneSamples(10);
    std::vector<std::uint8_t> samples(deep.size());
    // Dropping the two low bits maps 0..1023 onto 0..255, so 1023 becomes 255.
    for (std::size_t i = 0; i < deep.size(); ++i) samples[i] = static_cast<std::uint8_t>(deep[i] >> 2);
    const PlaneView view{samples.data(), kWidth, kWidth, kHeight};
    PlaneAccumulator accumulator;
    for (auto _ : state) accumulator.AddPlane(view);
    benchmark::DoNotOptimize(accumulator.Result());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
    // Samples per second is the figure to compare with the deep runs, whose samples take two bytes
    // each.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
}
BENCHMARK(BM_EightBitAccumulator);

}  // namespace

BENCHMARK_MAIN();
