// GetFrame of the channel curve filters and their row kernels on 1920x1080
// frames, in bytes per second of the planes they walk, beside memcpy of the
// same bytes and the lookup written as a plain loop. Filters and kernels run
// once with the plain kernels and once with the fastest this processor has.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/kernel_level.h"
#include "frameserver/environment/script_environment.h"
#include "kernels/curve_kernels.h"
#include "kernels/kernel_table.h"
#include "plugin/frameserver/filters/rgb_apply_curves.h"
#include "plugin/frameserver/filters/yv12_apply_curves.h"
#include "tests/support/recycling_clip.h"

using namespace avs25;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

VideoInfo FrameFormat(int pixel_type) {
    VideoInfo vi;
    vi.pixel_type = pixel_type;
    vi.width = kWidth;
    vi.height = kHeight;
    // One frame is enough, as the benchmarks ask for frame 0 alone.
    vi.num_frames = 1;
    return vi;
}

PVideoFrame NoisyFrame(IScriptEnvironment& env, const VideoInfo& vi) {
    PVideoFrame frame = env.NewVideoFrame(vi);
    std::uint32_t state = 12345;
    const int planes[3] = {PLANAR_Y, PLANAR_U, PLANAR_V};
    // An interleaved RGB32 frame is filled as one plane, reached through PLANAR_Y. The rows are
    // stepped by the pitch but written for the row size, so padding is left as it was.
    for (int p = 0; p < (vi.IsPlanar() ? 3 : 1); ++p) {
        std::uint8_t* row = frame->GetWritePtr(planes[p]);
        for (int y = 0; y < frame->GetHeight(planes[p]); ++y, row += frame->GetPitch(planes[p])) {
            for (int x = 0; x < frame->GetRowSize(planes[p]); ++x) {
                state = state * 1664525u + 1013904223u;
                // The top byte is taken because the high bits of this generator vary best.
                row[x] = static_cast<std::uint8_t>(state >> 24);
            }
        }
    }
    return frame;
}

// Three different curves, so that the channels need separate lookups. The first is its own
// inverse. The second wraps modulo 256, as 100 gives 703 and is stored as 191, and since 7 is odd
// it still reaches all 256 levels. The third squeezes the levels into 64..191.
ChannelCurveSet SomeCurves() {
    ChannelCurveSet curves{};
    for (int v = 0; v < 256; ++v) {
        curves[0][v] = static_cast<std::uint8_t>(255 - v);
        curves[1][v] = static_cast<std::uint8_t>(v * 7 + 3);
        curves[2][v] = static_cast<std::uint8_t>(v / 2 + 64);
    }
    return curves;
}

std::int64_t WalkedBytes(const VideoInfo& vi, ChannelFlags flags) {
    // Pixels are interleaved, so the whole row counts whatever the flags say: 1920 * 4 * 1080 =
    // 8294400 bytes.
    if (vi.IsRGB32()) return std::int64_t{vi.RowSize()} * vi.height;
    std::int64_t bytes = 0;
    // In a YV12 frame the first flag adds 2073600 bytes and each of the other two 518400, which
    // makes 3110400 with all set. The widening comes before the multiplication.
    if (flags.first) bytes += std::int64_t{vi.RowSize(PLANAR_Y)} * vi.PlaneHeight(PLANAR_Y);
    if (flags.second) bytes += std::int64_t{vi.RowSize(PLANAR_U)} * vi.PlaneHeight(PLANAR_U);
    if (flags.third) bytes += std::int64_t{vi.RowSize(PLANAR_V)} * vi.PlaneHeight(PLANAR_V);
    return bytes;
}

// The fast level, or a skipped benchmark where the processor has none.
bool Available(benchmark::State& state, KernelLevel level) {
    if (level == KernelLevel::kAvx2 && !CpuHasAvx2()) {
        state.SkipWithError("this processor has no AVX2");
        return false;
    }
    return true;
}

template <typename Filter>
void FilterGetFrame(benchmark::State& state, int pixel_type, ChannelFlags flags, KernelLevel level) {
    if (!Available(state, level)) return;
    // Declared first so that it is destroyed last, after the clips and frames made with it.
    ScriptEnvironment env;
    const VideoInfo vi = FrameFormat(pixel_type);
    // The raw pointer is kept for GiveBack, which PClip does not offer. The PClip below owns the
    // object by reference count, so `source` must not be deleted here.
    auto* source = new RecyclingClip(vi, NoisyFrame(env, vi));
    const PClip clip(source);
    const PClip filter(new Filter(clip, SomeCurves(), flags, &env, level));
    const std::uint8_t* data = nullptr;
    for (auto _ : state) {
        PVideoFrame frame = filter->GetFrame(0, &env);
        data = frame->GetReadPtr();
        benchmark::DoNotOptimize(data);
        // Moved, so that no reference stays behind in this loop; a frame that is still shared
        // would make the filter's next MakeWritable copy it.
        source->GiveBack(std::move(frame));
    }
    // Guards the figure: a copying MakeWritable would measure something else.
    PVideoFrame last = source->GetFrame(0, &env);
    // The source should hand out the very buffer the filter last returned. A different address
    // fails the benchmark, so that no speed is reported for it.
    if (last->GetReadPtr() != data) state.SkipWithError("the filter copied the frame");
    source->GiveBack(std::move(last));
    state.SetBytesProcessed(state.iterations() * WalkedBytes(vi, flags));
}

void Memcpy(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> from(bytes, 0x5a);
    // The vector is zero-filled here, so its memory has been written once before timing starts.
    std::vector<std::uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// The reference the row kernels aim for: the lookup written the plain way.
void PlainLookupLoop(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> data(bytes);
    // As 131 is odd, 256 neighbouring bytes within a 512-byte block take all 256 values. The
    // shifted term moves the pattern on by one per block: byte 0 is 0, byte 512 is 1.
    for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
    // Copied out, since the set returned by SomeCurves is gone after this statement. This curve
    // reverses the levels, so repeated passes in place keep the content as varied as it began.
    const Curve curve = SomeCurves()[0];
    for (auto _ : state) {
        std::uint8_t* p = data.data();
        for (std::size_t i = 0; i < bytes; ++i) p[i] = curve[p[i]];
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// Rows of a 1920x1080 plane in one buffer, a pitch apart, as a frame lays
// them out; the kernels see only the row bytes.
struct PlaneRows {
    // The pitch is a multiple of 64 that leaves 64 to 127 bytes after the row: 1920 gives 2047 /
    // 64 * 64 = 1984, and 7680 gives 7744.
    PlaneRows(std::size_t row_size, std::size_t height)
        : row_size(row_size), pitch((row_size + 127) / 64 * 64), height(height), bytes(pitch * height) {
        std::uint32_t seed = 12345;
        for (auto& b : bytes) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<std::uint8_t>(seed >> 24);
        }
    }
    std::size_t row_size;
    // Must stay declared before `bytes`, whose size is computed from it; members are initialised
    // in the order of declaration.
    std::size_t pitch;
    std::size_t height;
    std::vector<std::uint8_t> bytes;
};

// Every row of a plane of `row_size` bytes mapped in place by `kernel`.
template <typename Kernel, typename Curves>
void RowKernelOnPlane(benchmark::State& state, Kernel kernel, std::size_t row_size, const Curves& curves) {
    // `curves` is either one curve or the set of three, whichever the kernel takes as its last
    // argument.
    PlaneRows plane(row_size, kHeight);
    for (auto _ : state) {
        for (std::size_t y = 0; y < plane.height; ++y)
            kernel(plane.bytes.data() + y * plane.pitch, plane.bytes.data() + y * plane.pitch, plane.row_size,
                   curves);
        benchmark::DoNotOptimize(plane.bytes.data());
        benchmark::ClobberMemory();
    }
    // The padding between rows is left out of the count, as the kernel does not get it.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(plane.row_size * plane.height));
}

void CurveRowKernelOnPlane(benchmark::State& state, KernelLevel level) {
    if (!Available(state, level)) return;
    // The temporary curve set lives until this call returns, so the reference to it holds for the
    // whole run.
    RowKernelOnPlane(state, InitKernels(level).curve_row, kWidth, SomeCurves()[0]);
}

void PixelRowKernelOnPlane(benchmark::State& state, ChannelFlags flags, KernelLevel level) {
    if (!Available(state, level)) return;
    // A pixel row is 1920 * 4 = 7680 bytes. All of them count towards the speed, also when a
    // single flag is set.
    RowKernelOnPlane(state, InitKernels(level).PixelRow(flags), std::size_t{kWidth} * 4, SomeCurves());
}

constexpr ChannelFlags kAll{true, true, true};
constexpr ChannelFlags kFirstOnly{true, false, false};
constexpr ChannelFlags kSecondOnly{false, true, false};

void RGBApplyCurvesGetFrame(benchmark::State& state, ChannelFlags flags, KernelLevel level) {
    FilterGetFrame<RGBApplyCurves>(state, VideoInfo::CS_BGR32, flags, level);
}
void YV12ApplyCurvesGetFrame(benchmark::State& state, ChannelFlags flags, KernelLevel level) {
    // YV12 keeps its channels in separate planes, so here the flags change the number of bytes
    // reported, unlike for RGB32.
    FilterGetFrame<YV12ApplyCurves>(state, VideoInfo::CS_YV12, flags, level);
}

BENCHMARK_CAPTURE(RGBApplyCurvesGetFrame, all_flags / plain, kAll, KernelLevel::kPlain);
BENCHMARK_CAPTURE(RGBApplyCurvesGetFrame, all_flags / avx2, kAll, KernelLevel::kAvx2);
BENCHMARK_CAPTURE(RGBApplyCurvesGetFrame, first_flag / plain, kFirstOnly, KernelLevel::kPlain);
BENCHMARK_CAPTURE(RGBApplyCurvesGetFrame, first_flag / avx2, kFirstOnly, KernelLevel::kAvx2);
BENCHMARK_CAPTURE(YV12ApplyCurvesGetFrame, all_flags / plain, kAll, KernelLevel::kPlain);
BENCHMARK_CAPTURE(YV12ApplyCurvesGetFrame, all_flags / avx2, kAll, KernelLevel::kAvx2);
BENCHMARK_CAPTURE(YV12ApplyCurvesGetFrame, first_flag / plain, kFirstOnly, KernelLevel::kPlain);
BENCHMARK_CAPTURE(YV12ApplyCurvesGetFrame, first_flag / avx2, kFirstOnly, KernelLevel::kAvx2);
// With the second flag alone, the count covers just the 960x540 U plane.
BENCHMARK_CAPTURE(YV12ApplyCurvesGetFrame, second_flag / plain, kSecondOnly, KernelLevel::kPlain);
BENCHMARK_CAPTURE(YV12ApplyCurvesGetFrame, second_flag / avx2, kSecondOnly, KernelLevel::kAvx2);
// The kernels alone over the rows of a luma plane and of an RGB32 frame.
BENCHMARK_CAPTURE(CurveRowKernelOnPlane, plain, KernelLevel::kPlain);
BENCHMARK_CAPTURE(CurveRowKernelOnPlane, avx2, KernelLevel::kAvx2);
BENCHMARK_CAPTURE(PixelRowKernelOnPlane, all_flags / plain, kAll, KernelLevel::kPlain);
BENCHMARK_CAPTURE(PixelRowKernelOnPlane, all_flags / avx2, kAll, KernelLevel::kAvx2);
BENCHMARK_CAPTURE(PixelRowKernelOnPlane, first_flag / plain, kFirstOnly, KernelLevel::kPlain);
BENCHMARK_CAPTURE(PixelRowKernelOnPlane, first_flag / avx2, kFirstOnly, KernelLevel::kAvx2);
// The same byte counts: an RGB32 frame, a YV12 frame, its Y plane.
BENCHMARK(Memcpy)->Arg(kWidth* kHeight * 4)->Arg(kWidth* kHeight * 3 / 2)->Arg(kWidth* kHeight);
// These sizes arrive as state.range(0): 8294400, 3110400 and 2073600. In the middle one the
// multiplication by 3 comes before the division by 2.
BENCHMARK(PlainLookupLoop)->Arg(kWidth* kHeight * 4)->Arg(kWidth* kHeight * 3 / 2)->Arg(kWidth* kHeight);

}  // namespace

BENCHMARK_MAIN();
