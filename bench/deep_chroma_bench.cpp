// Applying changes to deep planes, in samples (or pairs) per second, beside
// the 8-bit kernels. Chroma: on the 960x540 chroma planes of a 1080p 4:2:0
// frame, at 10 and 16 bits the interpolated scale of the polar matching and
// the tabulated saturation gamma (each by the chosen kernel and by the plain
// loop; the matched scale also on pale chroma); at 8 bits the map lookup the filters use (the chosen kernel
// and the plain pair loop). Each run restores the planes first, a copy measured on its own as a baseline.
// Curves: ApplyDeepCurve on a 1920x1080 plane at 10 and 16 bits (the chosen kernel and the plain one; and
// into another frame, by a copy and the plain lookup in place or by one pass of the chosen kernel), and
// the chosen 8-bit curve kernel on the same plane in bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/kernel_level.h"
#include "kernels/curve_kernels.h"
#include "kernels/deep_planes.h"
#include "kernels/kernel_table.h"
#include "kernels/polar_kernels.h"
#include "matching/polar_matching.h"
#include "matching/saturation_map.h"

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 540;

// Smooth chroma with a little noise, radii up to about 60 8-bit levels
// (times `strength`).
std::vector<std::uint16_t> Chroma(int plane, int bits, double strength = 1.0) {
    std::uint32_t state = 12345u + static_cast<std::uint32_t>(plane);
    const double step = std::ldexp(1.0, bits - 8);
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            state = state * 1664525u + 1013904223u;
            const double noise = static_cast<double>(state >> 29) - 4.0;
            const double wave = strength * (plane == 0 ? 45 * std::sin(x / 18.0 + y / 26.0)
                                                       : 40 * std::cos(x / 30.0 - y / 14.0));
            const double level = (128 + wave + noise) * step;
            samples[static_cast<std::size_t>(y) * kWidth + x] =
                static_cast<std::uint16_t>(std::clamp(level, 0.0, std::ldexp(1.0, bits) - 1));
        }
    }
    return samples;
}

ChromaTable Spread(double width) {
    ChromaTable table;
    for (int u = 0; u < 256; ++u) {
        for (int v = 0; v < 256; ++v) {
            const double r2 = (u - 128.0) * (u - 128.0) + (v - 128.0) * (v - 128.0);
            table[static_cast<std::size_t>(u)][v] = std::exp(-r2 / (2 * width * width));
        }
    }
    double sum = 0.0;
    for (const double cell : table.Cells()) sum += cell;
    for (double& cell : table.Cells()) cell /= sum;
    return table;
}

template <typename Scale>
void RunDeep(benchmark::State& state, const Scale& scale, double strength = 1.0) {
    const int bits = static_cast<int>(state.range(0));
    const std::vector<std::uint16_t> u0 = Chroma(0, bits, strength), v0 = Chroma(1, bits, strength);
    std::vector<std::uint16_t> u = u0, v = v0;
    const WritableDeepPlaneView uv{u.data(), kWidth * 2, kWidth, kHeight},
        vv{v.data(), kWidth * 2, kWidth, kHeight};
    const KernelTable kernels = InitKernels(scale.Level());
    for (auto _ : state) {
        std::memcpy(u.data(), u0.data(), u.size() * 2);
        std::memcpy(v.data(), v0.data(), v.size() * 2);
        ApplyChromaScale(uv, vv, bits, scale, kernels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_DeepMatchedChroma(benchmark::State& state) {
    RunDeep(state, MatchedRadiusScale(MatchRadiusScales(Spread(25), Spread(40))));
}
BENCHMARK(BM_DeepMatchedChroma)->Arg(10)->Arg(16);
void BM_DeepMatchedChromaPlain(benchmark::State& state) {
    RunDeep(state, MatchedRadiusScale(MatchRadiusScales(Spread(25), Spread(40)), KernelLevel::kPlain));
}
BENCHMARK(BM_DeepMatchedChromaPlain)->Arg(10)->Arg(16);
// Pale chroma, radii within about 10 levels: where the scale's single
// precision form is least accurate and more pairs take the plain loop.
void BM_DeepMatchedChromaPale(benchmark::State& state) {
    RunDeep(state, MatchedRadiusScale(MatchRadiusScales(Spread(25), Spread(40))), 0.1);
}
BENCHMARK(BM_DeepMatchedChromaPale)->Arg(10)->Arg(16);

void BM_DeepSaturationGamma(benchmark::State& state) { RunDeep(state, SaturationRadiusScale(0.5, 127)); }
BENCHMARK(BM_DeepSaturationGamma)->Arg(10)->Arg(16);
void BM_DeepSaturationGammaPlain(benchmark::State& state) {
    RunDeep(state, SaturationRadiusScale(0.5, 127, KernelLevel::kPlain));
}
BENCHMARK(BM_DeepSaturationGammaPlain)->Arg(10)->Arg(16);

// The restoring copies alone, at 16 bits.
void BM_DeepRestoreOnly(benchmark::State& state) {
    const std::vector<std::uint16_t> u0 = Chroma(0, 16), v0 = Chroma(1, 16);
    std::vector<std::uint16_t> u = u0, v = v0;
    for (auto _ : state) {
        std::memcpy(u.data(), u0.data(), u.size() * 2);
        std::memcpy(v.data(), v0.data(), v.size() * 2);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_DeepRestoreOnly);

void RunEightBit(benchmark::State& state, bool chosen_kernel) {
    const std::vector<std::uint16_t> u16 = Chroma(0, 8), v16 = Chroma(1, 8);
    const std::vector<std::uint8_t> u0(u16.begin(), u16.end()), v0(v16.begin(), v16.end());
    std::vector<std::uint8_t> u = u0, v = v0;
    const ChromaMap map = SaturationChromaMap(0.5, 127);
    const ChromaLookupTable table(map);
    const ChromaRowKernel kernel = InitKernels(ChooseKernelLevel()).chroma_row;
    for (auto _ : state) {
        std::memcpy(u.data(), u0.data(), u.size());
        std::memcpy(v.data(), v0.data(), v.size());
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* ur = u.data() + static_cast<std::size_t>(y) * kWidth;
            std::uint8_t* vr = v.data() + static_cast<std::size_t>(y) * kWidth;
            if (chosen_kernel) {
                kernel(ur, vr, ur, vr, kWidth, table);
            } else {
                ApplyChromaMapToRowsReference(ur, vr, kWidth, map);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_EightBitChromaKernel(benchmark::State& state) { RunEightBit(state, true); }
BENCHMARK(BM_EightBitChromaKernel);
void BM_EightBitChromaPlainLoop(benchmark::State& state) { RunEightBit(state, false); }
BENCHMARK(BM_EightBitChromaPlainLoop);

constexpr int kLumaWidth = 1920;
constexpr int kLumaHeight = 1080;

// A gradient with a little noise.
std::vector<std::uint16_t> Luma(int bits) {
    std::uint32_t state = 777u;
    const int top = (1 << bits) - 1;
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(kLumaWidth) * kLumaHeight);
    for (int y = 0; y < kLumaHeight; ++y) {
        for (int x = 0; x < kLumaWidth; ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>(state >> 29) - 4;
            const int level = (x + y) * top / (kLumaWidth + kLumaHeight) + noise * (1 << (bits - 8));
            samples[static_cast<std::size_t>(y) * kLumaWidth + x] =
                static_cast<std::uint16_t>(std::clamp(level, 0, top));
        }
    }
    return samples;
}

// The curve reverses the levels, so that applying it again and again in
// place keeps the content.
void RunDeepCurve(benchmark::State& state, KernelLevel level) {
    const int bits = static_cast<int>(state.range(0));
    std::vector<std::uint16_t> samples = Luma(bits);
    DeepCurve curve(std::size_t{1} << bits);
    for (std::size_t s = 0; s < curve.size(); ++s)
        curve[s] = static_cast<std::uint16_t>(curve.size() - 1 - s);
    const WritableDeepPlaneView plane{samples.data(), kLumaWidth * 2, kLumaWidth, kLumaHeight};
    const DeepCurveTable table(curve);
    const KernelTable kernels = InitKernels(level);
    for (auto _ : state) {
        ApplyDeepCurve(plane, table, kernels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLumaWidth * kLumaHeight);
}

void BM_DeepCurve(benchmark::State& state) { RunDeepCurve(state, ChooseKernelLevel()); }
BENCHMARK(BM_DeepCurve)->Arg(10)->Arg(16);
void BM_DeepCurvePlain(benchmark::State& state) { RunDeepCurve(state, KernelLevel::kPlain); }
BENCHMARK(BM_DeepCurvePlain)->Arg(10)->Arg(16);

// A host that gives separate frames: today's copy of the plane, then the plain
// lookup in place; against one pass of the chosen kernel from the source
// plane to the destination plane.
void RunDeepCurveIntoFrame(benchmark::State& state, bool one_pass) {
    const int bits = static_cast<int>(state.range(0));
    const std::vector<std::uint16_t> source = Luma(bits);
    std::vector<std::uint16_t> destination(source.size());
    DeepCurve curve(std::size_t{1} << bits);
    for (std::size_t s = 0; s < curve.size(); ++s)
        curve[s] = static_cast<std::uint16_t>(curve.size() - 1 - s);
    const DeepPlaneView from{source.data(), kLumaWidth * 2, kLumaWidth, kLumaHeight};
    const WritableDeepPlaneView to{destination.data(), kLumaWidth * 2, kLumaWidth, kLumaHeight};
    const DeepCurveTable table(curve);
    const KernelTable kernels = InitKernels(one_pass ? ChooseKernelLevel() : KernelLevel::kPlain);
    for (auto _ : state) {
        if (one_pass) {
            ApplyDeepCurve(from, to, table, kernels);
        } else {
            std::memcpy(destination.data(), source.data(), source.size() * 2);
            ApplyDeepCurve(to, table, kernels);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLumaWidth * kLumaHeight);
}

void BM_DeepCurveCopyThenMap(benchmark::State& state) { RunDeepCurveIntoFrame(state, false); }
BENCHMARK(BM_DeepCurveCopyThenMap)->Arg(10)->Arg(16);
void BM_DeepCurveOnePass(benchmark::State& state) { RunDeepCurveIntoFrame(state, true); }
BENCHMARK(BM_DeepCurveOnePass)->Arg(10)->Arg(16);

void BM_EightBitCurveKernel(benchmark::State& state) {
    const std::vector<std::uint16_t> deep = Luma(8);
    std::vector<std::uint8_t> samples(deep.begin(), deep.end());
    Curve curve{};
    for (std::size_t s = 0; s < curve.size(); ++s) curve[s] = static_cast<std::uint8_t>(255 - s);
    const CurveRowKernel kernel = InitKernels(ChooseKernelLevel()).curve_row;
    for (auto _ : state) {
        for (int y = 0; y < kLumaHeight; ++y)
            kernel(samples.data() + static_cast<std::size_t>(y) * kLumaWidth,
                   samples.data() + static_cast<std::size_t>(y) * kLumaWidth, kLumaWidth, curve);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLumaWidth * kLumaHeight);
}
BENCHMARK(BM_EightBitCurveKernel);

}  // namespace

BENCHMARK_MAIN();
