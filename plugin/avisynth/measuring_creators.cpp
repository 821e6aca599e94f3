// WriteHistogram and WritePolarHistogram: every sampled frame is read when
// the function is called, and the clip is returned as it came.
#include <string>

#include "histogram/channel_histogram_file.h"
#include "histogram/frame_sampling.h"
#include "histogram/measuring_counts.h"
#include "histogram/polar_histogram_file.h"
#include "histogram/rgb32_accumulator.h"
#include "plugin/avisynth/creators.h"
#include "plugin/avisynth/frame_planes.h"
#include "plugin/avisynth/host_errors.h"
#include "plugin/count_sampled_frames.h"
#include "plugin/output_file.h"

namespace avsplus {

namespace {

void RefuseBadSampling(const char* function, int every, const VideoInfo& vi, IScriptEnvironment* env) {
    const std::string refusal = SamplingRefusal(function, every, vi.num_frames);
    if (!refusal.empty()) env->ThrowError("%s", refusal.c_str());
}

}  // namespace

AVSValue __cdecl CreateWriteHistogram(AVSValue args, void*, IScriptEnvironment* env) {
    static constexpr const char* kFunction = "WriteHistogram";
    HostErrors errors(env);
    const PClip clip = args[0].AsClip();
    OutputFile output(args[1].AsString(""), kFunction, &errors);
    const int every = args[2].AsInt(1);
    const VideoInfo vi = clip->GetVideoInfo();
    if (!vi.IsYV12() && !vi.IsRGB32()) env->ThrowError("WriteHistogram requires YV12 or RGB32.");
    RefuseBadSampling(kFunction, every, vi, env);
    const bool has_samples = vi.IsYV12() ? vi.width / 2 > 0 && vi.height / 2 > 0 : vi.HasVideo();
    if (!has_samples) env->ThrowError("WriteHistogram: the clip's frames have no samples to measure.");

    if (vi.IsYV12()) {
        ChannelPlaneCounts counts = CountSampledFrames<ChannelPlaneCounts>(
            errors, vi.num_frames, every, [&](ChannelPlaneCounts& c, int n) {
                const PVideoFrame frame = clip->GetFrame(n, env);
                c.channels[0].AddPlane(ReadPlane(frame, PLANAR_Y));
                c.channels[1].AddPlane(ReadPlane(frame, PLANAR_U));
                c.channels[2].AddPlane(ReadPlane(frame, PLANAR_V));
            });
        WriteYUVHistogram(output.Stream(), {counts.channels[0].Result(), counts.channels[1].Result(),
                                            counts.channels[2].Result()});
    } else {
        RGB32Accumulator pixels = CountSampledFrames<RGB32Accumulator>(
            errors, vi.num_frames, every,
            [&](RGB32Accumulator& c, int n) { c.AddFrame(ReadPlane(clip->GetFrame(n, env))); });
        WriteRGBHistogram(output.Stream(), pixels.Result());
    }
    output.Commit();
    return clip;
}

AVSValue __cdecl CreateWritePolarHistogram(AVSValue args, void*, IScriptEnvironment* env) {
    static constexpr const char* kFunction = "WritePolarHistogram";
    HostErrors errors(env);
    const PClip clip = args[0].AsClip();
    OutputFile output(args[1].AsString(""), kFunction, &errors);
    const int every = args[2].AsInt(1);
    const VideoInfo vi = clip->GetVideoInfo();
    if (!vi.IsYV12()) env->ThrowError("WritePolarHistogram requires YV12.");
    RefuseBadSampling(kFunction, every, vi, env);

    PolarCounts counts =
        CountSampledFrames<PolarCounts>(errors, vi.num_frames, every, [&](PolarCounts& c, int n) {
            const PVideoFrame frame = clip->GetFrame(n, env);
            c.luma.AddPlane(ReadPlane(frame, PLANAR_Y));
            c.chroma.AddPlanePair(ReadPlane(frame, PLANAR_U), ReadPlane(frame, PLANAR_V));
        });
    WritePolarHistogramFile(output.Stream(), PolarHistogram(counts.luma.Result(), counts.chroma.Result()));
    output.Commit();
    return clip;
}

}  // namespace avsplus
