// The 3-D cube kernels over the three planes of a 1920x1080 planar RGB frame
// at 8 and 16 bits, in pixels per second, per kernel level, beside the
// tetrahedral lookup written as a plain loop with a branch per tetrahedron
// (as ffmpeg's lut3d writes it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/kernel_level.h"
#include "lut/cube.h"
#include "lut/cube_kernels.h"

namespace {

constexpr std::size_t kWidth = 1920;
constexpr std::size_t kHeight = 1080;
// With 33 nodes per axis the grid has 32 cells per axis and 33 * 33 * 33 = 35937 nodes of three
// values.
constexpr int kCubeSize = 33;

// SkipWithError marks the run but does not leave the function, so callers must return on false
// before they fetch or run a kernel of that level.
bool Available(benchmark::State& state, KernelLevel level) {
    if (level == KernelLevel::kAvx2 && !CpuHasAvx2()) {
        state.SkipWithError("this processor has no AVX2");
        return false;
    }
    return true;
}

// A cube that mixes the channels, so that the lookups wander over the grid.
Cube MixingCube() {
    Cube cube = IdentityCube(CubeDimensions::kThree, kCubeSize);
    for (std::size_t i = 0; i < cube.values.size(); i += 3) {
        // All three inputs are copied before the first write, because each result mixes channels
        // that the lines below overwrite.
        const float r = cube.values[i], g = cube.values[i + 1], b = cube.values[i + 2];
        // The weights of a row sum to 1, so greys stay grey. The clamp is needed here: pure blue
        // gives -0.1 and becomes 0, yellow gives 1.1 and becomes 1.
        cube.values[i] = std::clamp(0.8f * r + 0.3f * g - 0.1f * b, 0.0f, 1.0f);
        cube.values[i + 1] = std::clamp(0.1f * r + 0.7f * g + 0.2f * b, 0.0f, 1.0f);
        cube.values[i + 2] = std::clamp(0.25f * g + 0.75f * b, 0.0f, 1.0f);
    }
    return cube;
}

// Noise from a fixed seed, so runs see the same samples. The seed runs on from plane to plane,
// which makes the three planes differ. `bits` must fit in Sample.
template <typename Sample>
struct Planes {
    explicit Planes(int bits) {
        std::uint32_t seed = 12345;
        for (auto& plane : planes) {
            plane.resize(kWidth * kHeight);
            for (Sample& s : plane) {
                seed = seed * 1664525u + 1013904223u;
                // The low 8 bits of this kind of generator repeat after short periods, so they are
                // dropped before the mask cuts the sample to 0..255 or 0..65535.
                s = static_cast<Sample>((seed >> 8) & ((1u << bits) - 1));
            }
        }
    }
    std::vector<Sample> planes[3];
};

template <typename Sample, typename Kernel>
void RunKernel(benchmark::State& state, int bits, Kernel kernel) {
    // The grid and both sets of planes are built before the timed loop, so their cost stays out of
    // the figure.
    const CubeGrid grid = MakeCubeGrid(MixingCube(), bits);
    // Into other planes: graded over and over in place, the frame would
    // narrow to a few cells of the cube.
    const Planes<Sample> frame(bits);
    Planes<Sample> result(bits);
    for (auto _ : state) {
        for (std::size_t y = 0; y < kHeight; ++y) {
            const std::size_t at = y * kWidth;
            const Sample* const in[3] = {frame.planes[0].data() + at, frame.planes[1].data() + at,
                                         frame.planes[2].data() + at};
            Sample* const out[3] = {result.planes[0].data() + at, result.planes[1].data() + at,
                                    result.planes[2].data() + at};
            kernel(in, out, kWidth, grid);
        }
        benchmark::DoNotOptimize(result.planes[0].data());
        benchmark::ClobberMemory();
    }
    // A pixel counts once although three samples are written for it: 2073600 items per pass.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kWidth * kHeight));
}

void Cube8Kernel(benchmark::State& state, CubeInterpolation interpolation, KernelLevel level) {
    if (!Available(state, level)) return;
    RunKernel<std::uint8_t>(state, 8, InitCubeKernels(level).Row8(interpolation));
}
void Cube16Kernel(benchmark::State& state, CubeInterpolation interpolation, KernelLevel level) {
    if (!Available(state, level)) return;
    RunKernel<std::uint16_t>(state, 16, InitCubeKernels(level).Row16(interpolation));
}

// The plain way: a branch per tetrahedron, the nodes as a grid of triples.
template <typename Sample>
void PlainTetrahedralLoop(const Sample* const in[3], Sample* const out[3], std::size_t width,
                          const CubeGrid& grid) {
    const int n = grid.size;
    const float* nodes = grid.nodes.data();
    // The r index runs fastest, then g, then b, with three floats per node. For n = 33, node(1, 2,
    // 3) starts at float ((3 * 33 + 2) * 33 + 1) * 3 = 10002.
    const auto node = [&](int r, int g, int b) { return nodes + ((b * n + g) * n + r) * 3; };
    for (std::size_t x = 0; x < width; ++x) {
        // The planes come in the order G, B, R, while the grid axes are r, g, b. The scaled
        // positions must lie within 0..n - 1, since p is not clamped below.
        const float s[3] = {in[2][x] * grid.input_scale[0], in[0][x] * grid.input_scale[1],
                            in[1][x] * grid.input_scale[2]};
        int p[3], q[3];
        float d[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = static_cast<int>(s[k]);
            // On the last node p is 32 and q stays 32 instead of 33, which keeps the lookup inside
            // the grid; d is 0 there.
            q[k] = std::min(p[k] + 1, n - 1);
            d[k] = s[k] - static_cast<float>(p[k]);
        }
        const float* c000 = node(p[0], p[1], p[2]);
        const float* c111 = node(q[0], q[1], q[2]);
        const float *c1, *c2;
        float w0, w1, w2, w3;
        // The order of the fractions picks the path from c000 to c111: step first along the axis
        // with the largest fraction, then the middle one, then the smallest. The weights are the
        // gaps between the sorted fractions and sum to 1. For d = (0.7, 0.2, 0.5) the path goes r,
        // b, g with weights 0.3, 0.2, 0.3, 0.2. On a tie, the node where the two possible paths
        // differ gets weight 0, so either branch gives the same result.
        if (d[0] > d[1]) {
            if (d[1] > d[2]) {
                c1 = node(q[0], p[1], p[2]), c2 = node(q[0], q[1], p[2]);
                w0 = 1 - d[0], w1 = d[0] - d[1], w2 = d[1] - d[2], w3 = d[2];
            } else if (d[0] > d[2]) {
                c1 = node(q[0], p[1], p[2]), c2 = node(q[0], p[1], q[2]);
                w0 = 1 - d[0], w1 = d[0] - d[2], w2 = d[2] - d[1], w3 = d[1];
            } else {
                c1 = node(p[0], p[1], q[2]), c2 = node(q[0], p[1], q[2]);
                w0 = 1 - d[2], w1 = d[2] - d[0], w2 = d[0] - d[1], w3 = d[1];
            }
        } else {
            if (d[2] > d[1]) {
                c1 = node(p[0], p[1], q[2]), c2 = node(p[0], q[1], q[2]);
                w0 = 1 - d[2], w1 = d[2] - d[1], w2 = d[1] - d[0], w3 = d[0];
            } else if (d[2] > d[0]) {
                c1 = node(p[0], q[1], p[2]), c2 = node(p[0], q[1], q[2]);
                w0 = 1 - d[1], w1 = d[1] - d[2], w2 = d[2] - d[0], w3 = d[0];
            } else {
                c1 = node(p[0], q[1], p[2]), c2 = node(q[0], q[1], p[2]);
                w0 = 1 - d[1], w1 = d[1] - d[0], w2 = d[0] - d[2], w3 = d[2];
            }
        }
        // The inverse of the plane order used for the inputs: r goes to plane 2, g to plane 0, b
        // to plane 1.
        constexpr int kPlane[3] = {2, 0, 1};
        for (int k = 0; k < 3; ++k) {
            const float v = w0 * c000[k] + w1 * c1[k] + w2 * c2[k] + w3 * c111[k];
            // Adding 0.5 makes the truncating cast round to nearest, as 99.6 becomes 100. The
            // clamp comes before the cast, because a float outside the range of Sample must not be
            // converted. No scaling follows, so the nodes have to hold sample levels already.
            out[kPlane[k]][x] = static_cast<Sample>(std::clamp(v + 0.5f, 0.0f, grid.max_level));
        }
    }
}

void PlainLoop8(benchmark::State& state) {
    // Going through RunKernel gives the plain loop the same noise, cube and pixel count as the
    // kernels.
    RunKernel<std::uint8_t>(state, 8, PlainTetrahedralLoop<std::uint8_t>);
}
void PlainLoop16(benchmark::State& state) {
    RunKernel<std::uint16_t>(state, 16, PlainTetrahedralLoop<std::uint16_t>);
}

constexpr CubeInterpolation kTetrahedral = CubeInterpolation::kTetrahedral;
constexpr CubeInterpolation kTrilinear = CubeInterpolation::kTrilinear;

// The second macro argument is turned into text for the benchmark's name and is not evaluated, so
// the slash is no division.
BENCHMARK_CAPTURE(Cube8Kernel, tetrahedral / plain, kTetrahedral, KernelLevel::kPlain);
BENCHMARK_CAPTURE(Cube8Kernel, tetrahedral / avx2, kTetrahedral, KernelLevel::kAvx2);
BENCHMARK_CAPTURE(Cube8Kernel, trilinear / plain, kTrilinear, KernelLevel::kPlain);
BENCHMARK_CAPTURE(Cube8Kernel, trilinear / avx2, kTrilinear, KernelLevel::kAvx2);
BENCHMARK(PlainLoop8);
BENCHMARK_CAPTURE(Cube16Kernel, tetrahedral / plain, kTetrahedral, KernelLevel::kPlain);
BENCHMARK_CAPTURE(Cube16Kernel, tetrahedral / avx2, kTetrahedral, KernelLevel::kAvx2);
BENCHMARK_CAPTURE(Cube16Kernel, trilinear / plain, kTrilinear, KernelLevel::kPlain);
BENCHMARK_CAPTURE(Cube16Kernel, trilinear / avx2, kTrilinear, KernelLevel::kAvx2);
BENCHMARK(PlainLoop16);

}  // namespace

BENCHMARK_MAIN();
