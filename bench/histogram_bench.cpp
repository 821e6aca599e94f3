// Counting speed of the channel histogram accumulators on 1920x1080 frames
// from the host (realistic pitch), beside two baselines measured in the same
// run: a plain ++count[byte] loop with 64-bit counters, and memcpy of the
// same bytes (the memory limit). The pair counting kernels of each level are
// measured on their own too, since AddPlane runs only the one chosen here.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "core/kernel_level.h"
#include "frameserver/environment/script_environment.h"
#include "histogram/pair_count_kernels.h"
#include "histogram/plane_accumulator.h"
#include "histogram/rgb32_accumulator.h"
#include "plugin/frameserver/frame_planes.h"

using namespace avs25;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

enum class Content { kGradientWithNoise, kTestPattern, kMandelbrot, kConstant, kRandom };

std::uint8_t Clamp(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// Escape count of the point of the Mandelbrot set seen at pixel (x, y).
int Escape(int x, int y) {
    const double cr = -2.2 + 3.2 * x / kWidth;
    const double ci = -0.9 + 1.8 * y / kHeight;
    double zr = 0.0, zi = 0.0;
    int n = 0;
    for (; n < 64 && zr * zr + zi * zi < 4.0; ++n) {
        const double t = zr * zr - zi * zi + cr;
        zi = 2.0 * zr * zi + ci;
        zr = t;
    }
    return n;
}

// Sample k (0 to 2, a channel) of pixel (x, y) of each content.
class Picture {
public:
    explicit Picture(Content content) : content_(content), random_(12345) {}

    std::uint8_t Sample(int x, int y, int k) {
        switch (content_) {
            case Content::kGradientWithNoise: {
                std::uniform_int_distribution<int> noise(-4, 4);
                return Clamp((x + y) * 255 / (kWidth + kHeight) + 20 * k + noise(random_));
            }
            case Content::kTestPattern:
                return TestPattern(x, y, k);
            case Content::kMandelbrot: {
                const int n = Escape(x, y);
                return n == 64 ? std::uint8_t{16} : Clamp(40 + n * (3 + k) % 200);
            }
            case Content::kConstant:
                return static_cast<std::uint8_t>(128 + 20 * k);
            case Content::kRandom:
                return static_cast<std::uint8_t>(random_());
        }
        return 0;
    }

private:
    // A look-alike of ffmpeg's testsrc2: colour bars, a grey ramp, a colour
    // ramp, a box (where a frame of the moving picture would have it) and
    // blocks of two-level "text".
    std::uint8_t TestPattern(int x, int y, int k) {
        static constexpr std::array<std::array<int, 3>, 8> kBars = {{{235, 128, 128},
                                                                     {210, 16, 146},
                                                                     {170, 166, 16},
                                                                     {145, 54, 34},
                                                                     {106, 202, 222},
                                                                     {81, 90, 240},
                                                                     {41, 240, 110},
                                                                     {16, 128, 128}}};
        if (x >= 700 && x < 1000 && y >= 300 && y < 560) return Clamp(60 + 70 * k);  // the box
        if (y < kHeight / 2)
            return static_cast<std::uint8_t>(
                kBars[static_cast<std::size_t>(x * 8 / kWidth)][static_cast<std::size_t>(k)]);
        if (y < kHeight * 5 / 8) return Clamp(x * 256 / kWidth);
        if (y < kHeight * 3 / 4) return Clamp(k == 0 ? 128 : (x * 256 / kWidth + 85 * k) % 256);
        // Glyph cells of 12 x 20 samples, each a fixed pattern of strokes.
        const int cell = (x / 12) * 31 + (y / 20) * 17;
        const bool ink = ((cell * 2654435761u) >> ((x % 12) + (y % 20) % 8)) & 1u;
        return ink ? std::uint8_t{235} : std::uint8_t{16};
    }

    Content content_;
    std::mt19937 random_;
};

// Each content with the name its benchmarks carry, in the order they run.
struct NamedContent {
    Content content;
    const char* name;
};
constexpr std::array<NamedContent, 5> kContents = {{
    {Content::kGradientWithNoise, "gradient_noise"},
    {Content::kTestPattern, "testsrc2_like"},
    {Content::kMandelbrot, "mandelbrot_like"},
    {Content::kConstant, "constant"},
    {Content::kRandom, "random"},
}};

ScriptEnvironment& Host() {
    static ScriptEnvironment env;
    return env;
}

// A frame of `pixel_type` whose first plane's rows `fill(row, y, picture)`
// writes from the content.
template <typename FillRow>
PVideoFrame ContentFrame(Content content, int pixel_type, const FillRow& fill) {
    VideoInfo vi;
    vi.width = kWidth;
    vi.height = kHeight;
    vi.num_frames = 1;
    vi.pixel_type = pixel_type;
    PVideoFrame frame = Host().NewVideoFrame(vi);
    Picture picture(content);
    std::uint8_t* row = frame->GetWritePtr(PLANAR_Y);
    for (int y = 0; y < kHeight; ++y, row += frame->GetPitch(PLANAR_Y)) fill(row, y, picture);
    return frame;
}

// A YV12 frame whose Y plane holds channel 0 of the content.
PVideoFrame LumaFrame(Content content) {
    return ContentFrame(content, VideoInfo::CS_YV12, [](std::uint8_t* row, int y, Picture& picture) {
        for (int x = 0; x < kWidth; ++x) row[x] = picture.Sample(x, y, 0);
    });
}

// An RGB32 frame: channels 0, 1, 2 of the content in bytes 0, 1, 2, alpha 255.
PVideoFrame PixelFrame(Content content) {
    return ContentFrame(content, VideoInfo::CS_BGR32, [](std::uint8_t* row, int y, Picture& picture) {
        for (int x = 0; x < kWidth; ++x) {
            for (int k = 0; k < 3; ++k) row[4 * x + k] = picture.Sample(x, y, k);
            row[4 * x + 3] = 255;
        }
    });
}

std::int64_t PlaneBytes(const PVideoFrame& frame, int plane) {
    return static_cast<std::int64_t>(frame->GetRowSize(plane)) * frame->GetHeight(plane);
}

void AddPlane(benchmark::State& state, const PVideoFrame& frame) {
    PlaneAccumulator accumulator;
    for (auto _ : state) accumulator.AddPlane(ReadPlane(*frame, PLANAR_Y));
    benchmark::DoNotOptimize(accumulator.Result());
    state.SetBytesProcessed(state.iterations() * PlaneBytes(frame, PLANAR_Y));
}

// The rows of the plane through one kernel into a table of pair counts,
// cleared before any counter could overflow, as the accumulator does.
template <KernelLevel Level>
void CountPairsPlane(benchmark::State& state, const PVideoFrame& frame) {
    const PairCountKernel kernel = InitHistogramKernels(Level).count_pairs;
    std::vector<std::uint32_t> table(65536, 0);
    const std::int64_t words = frame->GetRowSize(PLANAR_Y) / 2;
    std::int64_t pending = 0;
    for (auto _ : state) {
        if (pending + words * frame->GetHeight(PLANAR_Y) > PlaneAccumulator::kFlushThreshold) {
            std::fill(table.begin(), table.end(), 0);
            pending = 0;
        }
        const std::uint8_t* row = frame->GetReadPtr(PLANAR_Y);
        for (int y = 0; y < frame->GetHeight(PLANAR_Y); ++y, row += frame->GetPitch(PLANAR_Y)) {
            kernel(row, static_cast<std::size_t>(words), table.data());
        }
        pending += words * frame->GetHeight(PLANAR_Y);
        benchmark::DoNotOptimize(table.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * PlaneBytes(frame, PLANAR_Y));
}

// The baselines' row loops start a 64-byte line of their own: placed by
// chance across two lines, g++'s five-instruction byte loop measured 40%
// slower (1.46 against 2.4 GB/s on the constant plane), which would flatter
// every ratio to it.
[[gnu::noinline, gnu::aligned(64)]] void CountBytesOfRow(const std::uint8_t* row, int size,
                                                         std::uint64_t* counts) {
    for (int x = 0; x < size; ++x) ++counts[row[x]];
}

[[gnu::noinline, gnu::aligned(64)]] void CountPixelBytesOfRow(const std::uint8_t* row, int size,
                                                              std::array<std::uint64_t, 256>* counts) {
    for (int x = 0; x + 4 <= size; x += 4) {
        ++counts[0][row[x]];
        ++counts[1][row[x + 1]];
        ++counts[2][row[x + 2]];
    }
}

// The plain counting loop over the rows of the frame's first plane.
template <typename Counts, typename CountRow>
void PlainLoopRows(benchmark::State& state, const PVideoFrame& frame, const CountRow& count_row) {
    Counts counts{};
    for (auto _ : state) {
        const std::uint8_t* row = frame->GetReadPtr(PLANAR_Y);
        for (int y = 0; y < frame->GetHeight(PLANAR_Y); ++y, row += frame->GetPitch(PLANAR_Y)) {
            count_row(row, frame->GetRowSize(PLANAR_Y), counts.data());
        }
        benchmark::DoNotOptimize(counts.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * PlaneBytes(frame, PLANAR_Y));
}

// memcpy of the rows of the frame's first plane into `copy`, a frame of its shape.
void MemcpyRows(benchmark::State& state, const PVideoFrame& frame, const PVideoFrame& copy) {
    for (auto _ : state) {
        const std::uint8_t* from = frame->GetReadPtr(PLANAR_Y);
        std::uint8_t* to = copy->GetWritePtr(PLANAR_Y);
        for (int y = 0; y < frame->GetHeight(PLANAR_Y); ++y) {
            std::memcpy(to, from, static_cast<std::size_t>(frame->GetRowSize(PLANAR_Y)));
            from += frame->GetPitch(PLANAR_Y);
            to += copy->GetPitch(PLANAR_Y);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * PlaneBytes(frame, PLANAR_Y));
}

void PlainLoopPlane(benchmark::State& state, const PVideoFrame& frame) {
    PlainLoopRows<std::array<std::uint64_t, 256>>(state, frame, CountBytesOfRow);
}

void MemcpyPlane(benchmark::State& state, const PVideoFrame& frame) {
    MemcpyRows(state, frame, LumaFrame(Content::kConstant));
}

void AddFrame(benchmark::State& state, const PVideoFrame& frame) {
    RGB32Accumulator accumulator;
    for (auto _ : state) accumulator.AddFrame(ReadPlane(*frame));
    benchmark::DoNotOptimize(accumulator.Result());
    state.SetBytesProcessed(state.iterations() * PlaneBytes(frame, PLANAR_Y));
}

void PlainLoopPixels(benchmark::State& state, const PVideoFrame& frame) {
    PlainLoopRows<std::array<std::array<std::uint64_t, 256>, 3>>(state, frame, CountPixelBytesOfRow);
}

void MemcpyPixels(benchmark::State& state, const PVideoFrame& frame) {
    MemcpyRows(state, frame, PixelFrame(Content::kConstant));
}

// Each content's frames are made once and shared by its benchmarks.
void RegisterAll() {
    using Measure = void (*)(benchmark::State&, const PVideoFrame&);
    std::vector<std::pair<const char*, Measure>> plane_measures = {
        {"AddPlane", AddPlane},
        {"PlainLoopPlane", PlainLoopPlane},
        {"MemcpyPlane", MemcpyPlane},
        {"CountPairsPlain", CountPairsPlane<KernelLevel::kPlain>},
    };
    if (CpuHasAvx2()) plane_measures.emplace_back("CountPairsAvx2", CountPairsPlane<KernelLevel::kAvx2>);
    const std::array<std::pair<const char*, Measure>, 3> pixel_measures = {{
        {"AddFrame", AddFrame},
        {"PlainLoopPixels", PlainLoopPixels},
        {"MemcpyPixels", MemcpyPixels},
    }};
    for (const NamedContent& content : kContents) {
        const PVideoFrame luma = LumaFrame(content.content);
        const PVideoFrame pixels = PixelFrame(content.content);
        for (const auto& [name, measure] : plane_measures) {
            benchmark::RegisterBenchmark((std::string(name) + "/" + content.name).c_str(), measure, luma);
        }
        for (const auto& [name, measure] : pixel_measures) {
            benchmark::RegisterBenchmark((std::string(name) + "/" + content.name).c_str(), measure, pixels);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
