#include <string>

#include "histogram/channel_histogram_file.h"
#include "histogram/frame_sampling.h"
#include "histogram/measuring_counts.h"
#include "histogram/rgb32_accumulator.h"
#include "plugin/count_sampled_frames.h"
#include "plugin/frame_planes.h"
#include "plugin/function_table.h"
#include "plugin/output_file.h"

using namespace avs25;

AVSValue CreateWriteHistogram(AVSValue args, void*, IScriptEnvironment* env) {
    const PClip clip = args[0].AsClip();
    OutputFile output(args[1].AsString(""), "WriteHistogram", env);
    const int every = args[2].AsInt(1);
    const VideoInfo vi = clip->GetVideoInfo();
    if (!vi.IsYV12() && !vi.IsRGB32()) env->ThrowError("WriteHistogram requires YV12 or RGB32.");
    const std::string refusal = SamplingRefusal("WriteHistogram", every, vi.num_frames);
    if (!refusal.empty()) env->ThrowError(refusal.c_str());
    const bool has_samples =
        vi.IsYV12() ? vi.RowSize(PLANAR_U) > 0 && vi.PlaneHeight(PLANAR_U) > 0 : vi.HasVideo();
    if (!has_samples) env->ThrowError("WriteHistogram: the clip's frames have no samples to measure.");

    if (vi.IsYV12()) {
        ChannelPlaneCounts counts = CountSampledFrames<ChannelPlaneCounts>(
            *env, vi.num_frames, every, [&](ChannelPlaneCounts& c, int n) {
                const PVideoFrame frame = clip->GetFrame(n, env);
                c.channels[0].AddPlane(ReadPlane(*frame, PLANAR_Y));
                c.channels[1].AddPlane(ReadPlane(*frame, PLANAR_U));
                c.channels[2].AddPlane(ReadPlane(*frame, PLANAR_V));
            });
        WriteYUVHistogram(output.Stream(), {counts.channels[0].Result(), counts.channels[1].Result(),
                                            counts.channels[2].Result()});
    } else {
        RGB32Accumulator pixels = CountSampledFrames<RGB32Accumulator>(
            *env, vi.num_frames, every,
            [&](RGB32Accumulator& c, int n) { c.AddFrame(ReadPlane(*clip->GetFrame(n, env))); });
        WriteRGBHistogram(output.Stream(), pixels.Result());
    }
    output.Commit();
    return clip;
}
