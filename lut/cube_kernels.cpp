#include "lut/cube_kernels.h"

#include <algorithm>
#include <cmath>

#include "core/avx2.h"

namespace {

// ffmpeg's reading of the domain: only its width counts, and no narrower
// than 1.
std::array<float, 3> DomainScale(const Cube& cube) {
    std::array<float, 3> scale{};
    for (std::size_t k = 0; k < 3; ++k) {
        scale[k] = std::clamp(1.0f / (cube.domain_max[k] - cube.domain_min[k]), 0.0f, 1.0f);
    }
    return scale;
}

// A cube may hold any finite float; held within this bound once scaled, no
// sum or difference of the interpolation overflows to infinity (whose product
// with a zero weight would be NaN), and every result a cube of sense gives is
// unchanged.
constexpr float kBoundedValue = 1e30f;

float Bounded(float value) { return std::clamp(value, -kBoundedValue, kBoundedValue); }

float RoundedLevel(float value, float max_level) {
    return std::min(std::max(std::floor(value + 0.5f), 0.0f), max_level);
}

// One pixel, as the AVX2 kernels compute each of their lanes.
template <CubeInterpolation Interpolation>
void CubePixel(const float sample[3], const CubeGrid& grid, float result[3]) {
    const float last = static_cast<float>(grid.size - 1);
    const int stride[3] = {3, 3 * grid.size, 3 * grid.size * grid.size};
    float d[3];
    int base = 0;
    int step[3];
    for (int k = 0; k < 3; ++k) {
        const float s = std::min(std::max(sample[k] * grid.input_scale[k], 0.0f), last);
        const int p = static_cast<int>(s);
        d[k] = s - static_cast<float>(p);
        base += p * stride[k];
        step[k] = p < grid.size - 1 ? stride[k] : 0;
    }
    const float* nodes = grid.nodes.data();
    if constexpr (Interpolation == CubeInterpolation::kTetrahedral) {
        // The tetrahedron of the cell that holds the point: from the lower
        // corner along the axis of the largest fraction, then the next.
        // Where fractions tie, the vertex that could go either way has weight
        // zero, so any order of ties gives the same sum.
        const float high = std::max(d[0], std::max(d[1], d[2]));
        const float low = std::min(d[0], std::min(d[1], d[2]));
        const float middle = std::max(std::min(d[0], d[1]), std::min(std::max(d[0], d[1]), d[2]));
        const int first = d[0] >= d[1] && d[0] >= d[2] ? step[0] : d[1] >= d[2] ? step[1] : step[2];
        const int third = d[0] <= d[1] && d[0] <= d[2] ? step[0] : d[1] <= d[2] ? step[1] : step[2];
        const int all = step[0] + step[1] + step[2];
        const float w0 = 1.0f - high, w1 = high - middle, w2 = middle - low, w3 = low;
        const float* c0 = nodes + base;
        const float* c1 = nodes + base + first;
        const float* c2 = nodes + base + all - third;
        const float* c3 = nodes + base + all;
        for (int k = 0; k < 3; ++k) result[k] = w0 * c0[k] + w1 * c1[k] + w2 * c2[k] + w3 * c3[k];
    } else {
        const auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
        for (int k = 0; k < 3; ++k) {
            const float* c = nodes + base + k;
            const float c00 = lerp(c[0], c[step[0]], d[0]);
            const float c10 = lerp(c[step[1]], c[step[1] + step[0]], d[0]);
            const float c01 = lerp(c[step[2]], c[step[2] + step[0]], d[0]);
            const float c11 = lerp(c[step[2] + step[1]], c[step[2] + step[1] + step[0]], d[0]);
            result[k] = lerp(lerp(c00, c10, d[1]), lerp(c01, c11, d[1]), d[2]);
        }
    }
}

template <CubeInterpolation Interpolation, typename Sample>
void ApplyCube(const Sample* const in[3], Sample* const out[3], std::size_t width, const CubeGrid& grid) {
    for (std::size_t x = 0; x < width; ++x) {
        // The planes are G, B, R; the cube's axes red, green, blue.
        const float sample[3] = {static_cast<float>(in[2][x]), static_cast<float>(in[0][x]),
                                 static_cast<float>(in[1][x])};
        float result[3];
        CubePixel<Interpolation>(sample, grid, result);
        out[0][x] = static_cast<Sample>(RoundedLevel(result[1], grid.max_level));
        out[1][x] = static_cast<Sample>(RoundedLevel(result[2], grid.max_level));
        out[2][x] = static_cast<Sample>(RoundedLevel(result[0], grid.max_level));
    }
}

template <typename Sample>
void ApplyCurves(const Sample* const in[3], Sample* const out[3], std::size_t width,
                 const CubeCurves& curves) {
    const std::size_t highest = (std::size_t{1} << curves.bits) - 1;
    // Plane p holds channel kChannel[p] of the curves (red, green, blue).
    constexpr std::size_t kChannel[3] = {1, 2, 0};
    for (std::size_t p = 0; p < 3; ++p) {
        const std::uint16_t* table = curves.levels[kChannel[p]].data();
        for (std::size_t x = 0; x < width; ++x) {
            out[p][x] = static_cast<Sample>(table[std::min<std::size_t>(in[p][x], highest)]);
        }
    }
}

}  // namespace

CubeGrid MakeCubeGrid(const Cube& cube, int bits) {
    CubeGrid grid;
    grid.size = cube.size;
    grid.max_level = static_cast<float>((1 << bits) - 1);
    const std::array<float, 3> domain = DomainScale(cube);
    for (std::size_t k = 0; k < 3; ++k) {
        grid.input_scale[k] = domain[k] * static_cast<float>(cube.size - 1) / grid.max_level;
    }
    grid.nodes.resize(cube.values.size());
    for (std::size_t i = 0; i < cube.values.size(); ++i)
        grid.nodes[i] = Bounded(cube.values[i] * grid.max_level);
    return grid;
}

CubeCurves MakeCubeCurves(const Cube& cube, int bits) {
    CubeCurves curves;
    curves.bits = bits;
    const float max_level = static_cast<float>((1 << bits) - 1);
    const std::array<float, 3> domain = DomainScale(cube);
    const float last = static_cast<float>(cube.size - 1);
    for (std::size_t k = 0; k < 3; ++k) {
        std::vector<std::uint16_t>& levels = curves.levels[k];
        levels.resize(std::size_t{1} << bits);
        const float scale = domain[k] * last / max_level;
        for (std::size_t x = 0; x < levels.size(); ++x) {
            const float s = std::min(static_cast<float>(x) * scale, last);
            const auto p = static_cast<std::size_t>(s);
            const std::size_t next = std::min(p + 1, static_cast<std::size_t>(cube.size - 1));
            const float d = s - static_cast<float>(p);
            const float a = Bounded(cube.values[p * 3 + k]), b = Bounded(cube.values[next * 3 + k]);
            levels[x] =
                static_cast<std::uint16_t>(RoundedLevel(Bounded(a + (b - a) * d) * max_level, max_level));
        }
    }
    return curves;
}

void ApplyCubeTetrahedral8(const std::uint8_t* const in[3], std::uint8_t* const out[3], std::size_t width,
                           const CubeGrid& grid) {
    ApplyCube<CubeInterpolation::kTetrahedral>(in, out, width, grid);
}
void ApplyCubeTrilinear8(const std::uint8_t* const in[3], std::uint8_t* const out[3], std::size_t width,
                         const CubeGrid& grid) {
    ApplyCube<CubeInterpolation::kTrilinear>(in, out, width, grid);
}
void ApplyCubeTetrahedral16(const std::uint16_t* const in[3], std::uint16_t* const out[3], std::size_t width,
                            const CubeGrid& grid) {
    // A sample beyond the depth lands past the last point and is held there.
    ApplyCube<CubeInterpolation::kTetrahedral>(in, out, width, grid);
}
void ApplyCubeTrilinear16(const std::uint16_t* const in[3], std::uint16_t* const out[3], std::size_t width,
                          const CubeGrid& grid) {
    ApplyCube<CubeInterpolation::kTrilinear>(in, out, width, grid);
}

CubeKernelTable InitCubeKernels(KernelLevel level) {
    CubeKernelTable table{};
    table.tetrahedral8 = ApplyCubeTetrahedral8;
    table.trilinear8 = ApplyCubeTrilinear8;
    table.tetrahedral16 = ApplyCubeTetrahedral16;
    table.trilinear16 = ApplyCubeTrilinear16;
    if constexpr (HUEMIMIC_X86_64) {
        if (level == KernelLevel::kAvx2) InitCubeKernelsAvx2(table);
    }
    return table;
}

void ApplyCubeCurves8(const std::uint8_t* const in[3], std::uint8_t* const out[3], std::size_t width,
                      const CubeCurves& curves) {
    ApplyCurves(in, out, width, curves);
}
void ApplyCubeCurves16(const std::uint16_t* const in[3], std::uint16_t* const out[3], std::size_t width,
                       const CubeCurves& curves) {
    ApplyCurves(in, out, width, curves);
}
