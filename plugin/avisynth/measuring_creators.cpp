// WriteHistogram and WritePolarHistogram: every sampled frame is read when
// the function is called, and the clip is returned as it came.
#include <string>

#include "histogram/channel_histogram_file.h"
#include "histogram/chroma_pair_accumulator.h"
#include "histogram/frame_sampling.h"
#include "histogram/plane_accumulator.h"
#include "histogram/polar_histogram_file.h"
#include "histogram/rgb32_accumulator.h"
#include "plugin/avisynth/creators.h"
#include "plugin/avisynth/frame_planes.h"
#include "plugin/avisynth/host_errors.h"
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
        PlaneAccumulator y, u, v;
        ForEachSampledFrame(vi.num_frames, every, [&](int n) {
            const PVideoFrame frame = clip->GetFrame(n, env);
            y.AddPlane(ReadPlane(frame, PLANAR_Y));
            u.AddPlane(ReadPlane(frame, PLANAR_U));
            v.AddPlane(ReadPlane(frame, PLANAR_V));
        });
        WriteYUVHistogram(output.Stream(), {y.Result(), u.Result(), v.Result()});
    } else {
        RGB32Accumulator pixels;
        ForEachSampledFrame(vi.num_frames, every,
                            [&](int n) { pixels.AddFrame(ReadPlane(clip->GetFrame(n, env))); });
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

    PlaneAccumulator luma;
    ChromaPairAccumulator chroma;
    ForEachSampledFrame(vi.num_frames, every, [&](int n) {
        const PVideoFrame frame = clip->GetFrame(n, env);
        luma.AddPlane(ReadPlane(frame, PLANAR_Y));
        chroma.AddPlanePair(ReadPlane(frame, PLANAR_U), ReadPlane(frame, PLANAR_V));
    });
    WritePolarHistogramFile(output.Stream(), PolarHistogram(luma.Result(), chroma.Result()));
    output.Commit();
    return clip;
}

}  // namespace avsplus
