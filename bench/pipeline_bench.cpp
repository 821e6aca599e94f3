// The host's frame path on 1920x1080 YV12, in bytes per second of frames:
// the pipelined writer with 1 to 8 workers behind a curve filter, a Y4M
// stream read through a pipe on the asking thread and by its own thread
// (beside a plain 128 KiB read loop, what cat does), and what a source that
// keeps a reference to the frame it handed out costs the filter after it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frameserver/environment/frame_allocation.h"
#include "frameserver/environment/script_environment.h"
#include "frameserver/output/frame_pipeline.h"
#include "frameserver/output/output_stream.h"
#include "frameserver/sources/read_once_stream.h"
#include "plugin/frameserver/filters/yv12_apply_curves.h"
#include "tests/support/fake_clip.h"
#include "tests/support/pipe_feeder.h"

using namespace avs25;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::size_t kFrameBytes = kWidth * kHeight * 3 / 2;

VideoInfo Format(int frames) {
    VideoInfo vi;
    vi.pixel_type = VideoInfo::CS_YV12;
    vi.width = kWidth;
    vi.height = kHeight;
    vi.num_frames = frames;
    return vi;
}

PVideoFrame NoisyFrame(const VideoInfo& vi) {
    PVideoFrame frame = AllocateFrame(vi);
    std::uint32_t state = 12345;
    for (const int plane : {PLANAR_Y, PLANAR_U, PLANAR_V}) {
        std::uint8_t* row = frame->GetWritePtr(plane);
        for (int y = 0; y < frame->GetHeight(plane); ++y, row += frame->GetPitch(plane)) {
            for (int x = 0; x < frame->GetRowSize(plane); ++x) {
                state = state * 1664525u + 1013904223u;
                row[x] = static_cast<std::uint8_t>(state >> 24);
            }
        }
    }
    return frame;
}

// A source that makes a new frame per request by copying one it prepared,
// as a decoder writes a new frame; it may keep the last frame it gave, as a
// source that serves a frame again must.
class CopyingClip final : public FakeClip {
public:
    CopyingClip(int frames, bool keep_last)
        : FakeClip(Format(frames)), frame_(NoisyFrame(vi_)), keep_last_(keep_last) {}

    PVideoFrame GetFrame(int, IScriptEnvironment*) override {
        PVideoFrame frame = CopyFrame(*frame_);
        if (keep_last_) last_ = frame;
        return frame;
    }

private:
    PVideoFrame frame_;
    bool keep_last_;
    PVideoFrame last_;
};

ChannelCurveSet Curves() {
    ChannelCurveSet curves{};
    for (int v = 0; v < 256; ++v) {
        curves[0][v] = static_cast<std::uint8_t>(255 - v);
        curves[1][v] = static_cast<std::uint8_t>(v / 2 + 64);
        curves[2][v] = static_cast<std::uint8_t>(v * 3 / 4 + 16);
    }
    return curves;
}

// Frames through the curves and the pipelined writer to /dev/null.
void BM_PipelinedCurves(benchmark::State& state) {
    const int requests = static_cast<int>(state.range(0));
    constexpr int kFrames = 48;
    ScriptEnvironment env;
    PClip filtered(new YV12ApplyCurves(PClip(new CopyingClip(kFrames, false)), Curves(),
                                       ChannelFlags{true, true, true}, &env));
    for (auto _ : state) {
        OutputStream output = OutputStream::ToFile("/dev/null");
        FrameWriter writer(Container::kY4M, filtered->GetVideoInfo(), output);
        WriteFramesPipelined(*filtered, &env, writer, 0, kFrames - 1, requests);
        output.Commit();
    }
    state.SetBytesProcessed(state.iterations() * kFrames * static_cast<std::int64_t>(kFrameBytes));
}
BENCHMARK(BM_PipelinedCurves)
    ->ArgName("requests")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// One filter after a source, single-threaded: with the source keeping its
// last frame, MakeWritable must copy every frame.
void BM_CurvesBehindASource(benchmark::State& state) {
    const bool keep_last = state.range(0) != 0;
    ScriptEnvironment env;
    PClip filtered(new YV12ApplyCurves(PClip(new CopyingClip(1, keep_last)), Curves(),
                                       ChannelFlags{true, true, true}, &env));
    for (auto _ : state) benchmark::DoNotOptimize(filtered->GetFrame(0, &env));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFrameBytes));
}
BENCHMARK(BM_CurvesBehindASource)
    ->ArgName("source_keeps_frame")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// A Y4M frame of one level, with its FRAME line.
std::string StreamFrame() {
    std::string frame = "FRAME\n";
    frame.append(kFrameBytes, '\x5a');
    return frame;
}

constexpr int kStreamFrames = 64;

// What cat does: 128 KiB reads into one buffer.
void BM_PipeReadLoop(benchmark::State& state) {
    std::vector<char> buffer(128 * 1024);
    for (auto _ : state) {
        PipeFeeder feeder(StreamFrame(), kStreamFrames);
        while (read(feeder.ReadEnd(), buffer.data(), buffer.size()) > 0) {
        }
    }
    state.SetBytesProcessed(state.iterations() * kStreamFrames * static_cast<std::int64_t>(kFrameBytes + 6));
}
BENCHMARK(BM_PipeReadLoop)->UseRealTime()->Unit(benchmark::kMillisecond);

// Every frame of a stream asked for in order and dropped.
void BM_StreamFrames(benchmark::State& state) {
    const bool read_ahead = state.range(0) != 0;
    ScriptEnvironment env;
    for (auto _ : state) {
        PipeFeeder feeder(StreamFrame(), kStreamFrames);
        ReadOnceFrameStream stream(feeder.ReadEnd(), "'-'", Format(kStreamFrames), kFrameBytes, "",
                                   StreamReading{4, read_ahead});
        for (int n = 0; n < kStreamFrames; ++n) benchmark::DoNotOptimize(stream.Get(n, &env));
    }
    state.SetBytesProcessed(state.iterations() * kStreamFrames * static_cast<std::int64_t>(kFrameBytes + 6));
}
BENCHMARK(BM_StreamFrames)
    ->ArgName("read_ahead")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
