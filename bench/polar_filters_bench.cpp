// The polar curve filter on 1920x1080 YV12 frames, in bytes per second of the
// planes it maps, beside memcpy of the same bytes; its chroma kernels (the
// plain pair loop, the word kernel, the AVX2 one) on the chroma planes alone;
// and the load time of PolarHuemimic. HUEMIMIC_NO_SIMD=1 makes the filter use
// its plain kernels.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/kernel_level.h"
#include "frameserver/environment/script_environment.h"
#include "histogram/polar_histogram_file.h"
#include "kernels/kernel_table.h"
#include "kernels/polar_kernels.h"
#include "matching/match_curve.h"
#include "matching/polar_matching.h"
#include "matching/saturation_map.h"
#include "plugin/frameserver/filters/yv12_apply_polar_curves.h"
#include "tests/support/recycling_clip.h"

using namespace avs25;

namespace {

// Times the polar curve filter, its chroma kernels, its loading from two histogram files and the
// matching alone, with memcpy runs as the yardstick. Sample makes the pixels for both the full
// frames and the bare chroma planes, and BenchHistogram makes the histograms for both the files
// and the matching run. Inputs come from fixed seeds and formulas, so repeated runs work on equal
// data. The filter and kernel runs overwrite their input, so each pass ends by restoring it with
// the clock paused; the memcpy and matching runs need no such step.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

VideoInfo FrameFormat() {
    VideoInfo vi;
    vi.pixel_type = VideoInfo::CS_YV12;
    vi.width = kWidth;
    vi.height = kHeight;
    vi.num_frames = 1;
    return vi;
}

// Picture-like content: smooth gradients with a little noise; chroma spread
// over radii up to about 60, as in ordinary video.
std::uint8_t Sample(int plane, int x, int y, std::uint32_t& state) {
    // Unsigned arithmetic wraps modulo 2^32, so overflow is harmless here. The top three bits, 0
    // to 7, less 4 give noise from -4 to 3, and the caller's state moves on one step per sample.
    state = state * 1664525u + 1013904223u;
    const int noise = static_cast<int>(state >> 29) - 4;
    double value = 0.0;
    switch (plane) {
        case PLANAR_U:
            value = 128 + 45 * std::sin(x / 37.0 + y / 53.0);
            break;
        case PLANAR_V:
            value = 128 + 40 * std::cos(x / 61.0 - y / 29.0);
            break;
        default:
            value = 128 + 90 * std::sin(x / 120.0) * std::cos(y / 80.0);
            break;
    }
    // The cast drops the fraction before the noise is added. With the amplitudes above, the widest
    // result is luma's 34 to 221 (38 - 4 and 218 + 3), so the clamp matters only if they are
    // raised.
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(value) + noise, 0, 255));
}

// Runs one noise state through Y, U and V in turn, so the order of the planes is part of the
// content. Rows advance by pitch but are filled by row size, which leaves any padding unwritten.
void Fill(VideoFrame& frame) {
    std::uint32_t state = 12345;
    for (const int plane : {PLANAR_Y, PLANAR_U, PLANAR_V}) {
        std::uint8_t* row = frame.GetWritePtr(plane);
        for (int y = 0; y < frame.GetHeight(plane); ++y, row += frame.GetPitch(plane)) {
            for (int x = 0; x < frame.GetRowSize(plane); ++x) row[x] = Sample(plane, x, y, state);
        }
    }
}

// Both frames must have the same format: heights and row lengths come from the first, while each
// side steps by its own pitch.
void CopyPlanes(const VideoFrame& from, VideoFrame& to) {
    for (const int plane : {PLANAR_Y, PLANAR_U, PLANAR_V}) {
        const std::uint8_t* source = from.GetReadPtr(plane);
        std::uint8_t* target = to.GetWritePtr(plane);
        for (int y = 0; y < from.GetHeight(plane); ++y) {
            std::memcpy(target + static_cast<std::ptrdiff_t>(y) * to.GetPitch(plane),
                        source + static_cast<std::ptrdiff_t>(y) * from.GetPitch(plane),
                        static_cast<std::size_t>(from.GetRowSize(plane)));
        }
    }
}

std::int64_t LumaBytes() { return std::int64_t{kWidth} * kHeight; }
// Two planes of 960x540 make 1,036,800 bytes, half of luma's 2,073,600.
std::int64_t ChromaBytes() { return 2 * std::int64_t{kWidth / 2} * (kHeight / 2); }

// The map of SaturationGamma(0.5): it moves nearly every pair.
PolarCurveSet BenchCurves() {
    PolarCurveSet curves;
    for (int v = 0; v < 256; ++v) curves.luma[v] = static_cast<std::uint8_t>(255 - v);
    curves.chroma = SaturationChromaMap(0.5, 127.0);
    return curves;
}

// Args: luma flag, chroma flag. The frame is put back to its content between
// iterations (outside the timing), since the map is no permutation.
void BM_PolarCurvesGetFrame(benchmark::State& state) {
    const PolarFlags flags{state.range(0) != 0, state.range(1) != 0};
    ScriptEnvironment env;
    const VideoInfo vi = FrameFormat();
    PVideoFrame pristine = env.NewVideoFrame(vi);
    Fill(*pristine);
    PVideoFrame working = env.NewVideoFrame(vi);
    CopyPlanes(*pristine, *working);
    // The raw pointer is kept for GiveBack below. The PClip takes over the object, so it must not
    // be deleted here and is good only while the clip lives.
    auto* source = new RecyclingClip(vi, working);
    // Drops the local handle: AviSynth lets a frame be written in place only while it has a single
    // holder, and an extra one could add a whole-frame copy to the timing.
    working = PVideoFrame();
    PClip child(source);
    PClip filter(new YV12ApplyPolarCurves(child, BenchCurves(), flags, &env));
    for (auto _ : state) {
        PVideoFrame out = filter->GetFrame(0, &env);
        benchmark::DoNotOptimize(out->GetReadPtr(PLANAR_U));
        state.PauseTiming();
        // Restoring comes before giving back, so that the source gets a frame with the original
        // bytes; otherwise the next pass could map pixels that were mapped already.
        CopyPlanes(*pristine, *out);
        source->GiveBack(std::move(out));
        state.ResumeTiming();
    }
    // Only mapped planes count: 3,110,400 bytes with both flags, 1,036,800 for chroma alone and
    // 2,073,600 for luma alone, which keeps the rates of the three runs comparable.
    const std::int64_t bytes = (flags.luma ? LumaBytes() : 0) + (flags.chroma ? ChromaBytes() : 0);
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetLabel(flags.luma && flags.chroma ? "Y, U and V" : flags.luma ? "Y only" : "U and V only");
}
BENCHMARK(BM_PolarCurvesGetFrame)->Args({1, 1})->Args({0, 1})->Args({1, 0})->Unit(benchmark::kMicrosecond);

// The baseline: memcpy of every plane of the same frame, row by row.
void BM_FrameMemcpy(benchmark::State& state) {
    ScriptEnvironment env;
    const VideoInfo vi = FrameFormat();
    PVideoFrame from = env.NewVideoFrame(vi);
    Fill(*from);
    PVideoFrame to = env.NewVideoFrame(vi);
    for (auto _ : state) {
        CopyPlanes(*from, *to);
        benchmark::DoNotOptimize(to->GetReadPtr(PLANAR_U));
        // Makes the compiler assume the copied bytes are read, so it can't drop the copies as dead
        // stores.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (LumaBytes() + ChromaBytes()));
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);

// The chroma kernels alone, on two 960x540 planes without pitch gaps.
enum class ChromaKernel { kPairLoop, kWord, kAvx2 };

// Arg 0: picture-like content; 1: random pairs (every lookup a different place).
void BM_ChromaRows(benchmark::State& state, ChromaKernel choice) {
    // Must come before the kernel is chosen and run, since AVX2 instructions fault on a processor
    // that lacks them. The return keeps the timing loop from being entered after the error is
    // reported.
    if (choice == ChromaKernel::kAvx2 && !CpuHasAvx2()) {
        state.SkipWithError("this processor has no AVX2");
        return;
    }
    constexpr int kChromaWidth = kWidth / 2;
    constexpr int kChromaHeight = kHeight / 2;
    const std::size_t size = std::size_t{kChromaWidth} * kChromaHeight;
    std::vector<std::uint8_t> u(size), v(size);
    std::uint32_t seed = 99;
    for (int y = 0; y < kChromaHeight; ++y) {
        for (int x = 0; x < kChromaWidth; ++x) {
            const std::size_t i = std::size_t{static_cast<unsigned>(y)} * kChromaWidth + x;
            if (state.range(0) == 0) {
                u[i] = Sample(PLANAR_U, x, y, seed);
                v[i] = Sample(PLANAR_V, x, y, seed);
            } else {
                // One generator step serves both bytes: a seed of 0x12345678 gives u = 0x12 and v
                // = 0x34. The low bits, the least random ones of such a generator, are left out.
                seed = seed * 1664525u + 1013904223u;
                u[i] = static_cast<std::uint8_t>(seed >> 24);
                v[i] = static_cast<std::uint8_t>(seed >> 16);
            }
        }
    }
    // The kernels write over u and v, so these copies are what each pass is restored from.
    const std::vector<std::uint8_t> u0 = u, v0 = v;
    const ChromaMap map = SaturationChromaMap(0.5, 127.0);
    const ChromaLookupTable table(map);
    // kPairLoop gets the kPlain kernel here too but doesn't call it; the loop below uses the
    // kernel for kWord and kAvx2 only.
    const ChromaRowKernel kernel =
        InitKernels(choice == ChromaKernel::kAvx2 ? KernelLevel::kAvx2 : KernelLevel::kPlain).chroma_row;
    for (auto _ : state) {
        for (int y = 0; y < kChromaHeight; ++y) {
            const std::size_t offset = std::size_t{static_cast<unsigned>(y)} * kChromaWidth;
            if (choice == ChromaKernel::kPairLoop) {
                ApplyChromaMapToRowsReference(u.data() + offset, v.data() + offset, kChromaWidth, map);
            } else {
                // The same two rows are passed as both pairs, so the kernel works in place, as the
                // pair loop does.
                kernel(u.data() + offset, v.data() + offset, u.data() + offset, v.data() + offset,
                       kChromaWidth, table);
            }
        }
        benchmark::DoNotOptimize(u.data());
        benchmark::DoNotOptimize(v.data());
        state.PauseTiming();
        u = u0;
        v = v0;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<std::int64_t>(size));
    state.SetLabel(state.range(0) == 0 ? "picture-like" : "random pairs");
}
// The second argument becomes part of the benchmark's name, as in BM_ChromaRows/pair_loop/0, and
// the third is passed as choice.
BENCHMARK_CAPTURE(BM_ChromaRows, pair_loop, ChromaKernel::kPairLoop)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ChromaRows, word, ChromaKernel::kWord)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ChromaRows, avx2, ChromaKernel::kAvx2)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The baseline of the chroma kernels: memcpy of the same two planes.
void BM_ChromaMemcpy(benchmark::State& state) {
    const std::size_t size = std::size_t{kWidth / 2} * (kHeight / 2);
    const std::vector<std::uint8_t> u(size, 100), v(size, 150);
    std::vector<std::uint8_t> u_out(size), v_out(size);
    for (auto _ : state) {
        // Without pitch gaps each plane is one copy of 518,400 bytes, not 540 row copies as in
        // CopyPlanes.
        std::memcpy(u_out.data(), u.data(), size);
        std::memcpy(v_out.data(), v.data(), size);
        benchmark::DoNotOptimize(u_out.data());
        benchmark::DoNotOptimize(v_out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_ChromaMemcpy)->Unit(benchmark::kMicrosecond);

// Two polar histogram files, as WritePolarHistogram leaves them.
PolarHistogram BenchHistogram(double inner, double outer, int luma_low, int luma_high) {
    Distribution luma{};
    // A flat range with both ends included: 16 to 180 is 165 levels of 1/165 each. The bounds must
    // lie in 0 to 255, with luma_low no higher than luma_high.
    for (int y = luma_low; y <= luma_high; ++y) luma[y] = 1.0 / (luma_high - luma_low + 1);
    ChromaTable chroma;
    double sum = 0.0;
    for (int u = 0; u < 256; ++u) {
        for (int v = 0; v < 256; ++v) {
            const double radius = std::hypot(u - 128, v - 128);
            // Sets the cell and adds it to the sum in one expression. Weights run from 1 to 11;
            // the centre, u = v = 128, gets 1 + 1280 % 11 = 5 when inner is 0.
            if (radius >= inner && radius <= outer) sum += chroma[u][v] = 1.0 + (u * 7 + v * 3) % 11;
        }
    }
    // Scales the ring to a total of 1. It must hold at least one pair, or this divides by zero.
    for (double& cell : chroma.Cells()) cell /= sum;
    return PolarHistogram(luma, chroma);
}

// Owns a temporary directory with two histogram files; the object must outlive every use of its
// paths.
class PolarFiles {
public:
    PolarFiles() {
        // mkdtemp replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/huemimic-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        root_ = pattern;
        // Both paths start with root_, so it is set first. The streams close when the constructor
        // ends, so the files are complete before a caller reads them.
        std::ofstream source(Source()), target(Target());
        WritePolarHistogramFile(source, BenchHistogram(0, 40, 16, 180));
        WritePolarHistogramFile(target, BenchHistogram(10, 90, 40, 235));
    }
    ~PolarFiles() {
        // rmdir removes only an empty directory, so the files go first.
        std::remove(Source().c_str());
        std::remove(Target().c_str());
        rmdir(root_.c_str());
    }
    std::string Source() const { return root_ + "/source.polar"; }
    std::string Target() const { return root_ + "/target.polar"; }

private:
    std::string root_;
};

// PolarHuemimic as a script calls it: two files read, the curves matched,
// the filter built.
void BM_PolarHuemimicLoad(benchmark::State& state) {
    ScriptEnvironment env;
    // An AviSynth plugin adds its functions in this entry point, so PolarHuemimic can be called by
    // name only afterwards.
    env.RegisterPlugin(AvisynthPluginInit2);
    const PolarFiles files;
    const PClip clip =
        env.Call("BlankClip", {}, {{"width", kWidth}, {"height", kHeight}, {"pixel_type", "YV12"}}).AsClip();
    for (auto _ : state) {
        // The result is released at the end of each pass, so tearing the filter down is timed as
        // well.
        AVSValue filter = env.Call("PolarHuemimic", {clip, files.Source(), files.Target()});
        benchmark::DoNotOptimize(filter);
    }
}
BENCHMARK(BM_PolarHuemimicLoad)->Unit(benchmark::kMillisecond);

// The matching computation alone, on histograms already read.
void BM_MatchPolarCurves(benchmark::State& state) {
    // The same arguments as in PolarFiles, so the gap to BM_PolarHuemimicLoad is roughly the cost
    // of the file reading, the script call and the filter's construction.
    const PolarHistogram source = BenchHistogram(0, 40, 16, 180);
    const PolarHistogram target = BenchHistogram(10, 90, 40, 235);
    for (auto _ : state) {
        PolarCurveSet curves = MatchPolarCurves(source, target);
        benchmark::DoNotOptimize(curves);
    }
}
BENCHMARK(BM_MatchPolarCurves)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
