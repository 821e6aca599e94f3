#include <cstdint>

#include "histogram/channel_histogram_file.h"
#include "histogram/plane_accumulator.h"
#include "histogram/rgb32_accumulator.h"
#include "plugin/frame_planes.h"
#include "plugin/function_table.h"
#include "plugin/output_file.h"

namespace {

// Frames 0, every, 2 * every, ... below the clip's length, one at a time;
// 64-bit so that a large step cannot overflow the frame number.
template <typename CountFrame>
void ForEachSampledFrame(const PClip& clip, int frames, int every, IScriptEnvironment* env, CountFrame count) {
    for (std::int64_t n = 0; n < frames; n += every) count(clip->GetFrame(static_cast<int>(n), env));
}

}  // namespace

AVSValue CreateWriteHistogram(AVSValue args, void*, IScriptEnvironment* env) {
    const PClip clip = args[0].AsClip();
    OutputFile output(args[1].AsString(""), "WriteHistogram", env);
    const int every = args[2].AsInt(1);
    const VideoInfo vi = clip->GetVideoInfo();
    if (!vi.IsYV12() && !vi.IsRGB32()) env->ThrowError("WriteHistogram requires YV12 or RGB32.");
    // A step below 1 would never reach the end of the clip.
    if (every < 1) env->ThrowError("WriteHistogram: every must be 1 or more.");
    // Nothing counted would give a file that no reader accepts.
    if (vi.num_frames <= 0) env->ThrowError("WriteHistogram: the clip has no frames to measure.");
    const bool has_samples = vi.IsYV12() ? vi.RowSize(PLANAR_U) > 0 && vi.PlaneHeight(PLANAR_U) > 0 : vi.HasVideo();
    if (!has_samples) env->ThrowError("WriteHistogram: the clip's frames have no samples to measure.");

    if (vi.IsYV12()) {
        PlaneAccumulator y, u, v;
        ForEachSampledFrame(clip, vi.num_frames, every, env, [&](const PVideoFrame& frame) {
            y.AddPlane(ReadPlane(*frame, PLANAR_Y));
            u.AddPlane(ReadPlane(*frame, PLANAR_U));
            v.AddPlane(ReadPlane(*frame, PLANAR_V));
        });
        WriteYUVHistogram(output.Stream(), {y.Result(), u.Result(), v.Result()});
    } else {
        RGB32Accumulator pixels;
        ForEachSampledFrame(clip, vi.num_frames, every, env,
                            [&](const PVideoFrame& frame) { pixels.AddFrame(ReadPlane(*frame)); });
        WriteRGBHistogram(output.Stream(), pixels.Result());
    }
    output.Commit();
    return clip;
}
