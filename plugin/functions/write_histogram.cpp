/*
 * Measures the sampled frames of a clip, writes their channel histogram and hands the clip back.
 * The checks run first, then counting and writing, and Commit comes last, so an error on the way
 * leaves the output uncommitted.
 */
#include "histogram/channel_histogram_file.h"
#include "histogram/rgb32_accumulator.h"
#include "plugin/count_sampled_frames.h"
#include "plugin/frame_planes.h"
#include "plugin/function_table.h"
#include "plugin/output_file.h"
#include "plugin/planar_measuring.h"

using namespace avs25;

AVSValue CreateWriteHistogram(AVSValue args, void*, IScriptEnvironment* env) {
    const PClip clip = args[0].AsClip();
    OutputFile output(args[1].AsString(""), "WriteHistogram", env);
    const int every = args[2].AsInt(1);
    const VideoInfo vi = clip->GetVideoInfo();
    if (!vi.IsYV12() && !vi.IsRGB32()) env->ThrowError("WriteHistogram requires YV12 or RGB32.");
    // Must precede the counting, which divides by every.
    RequireSampling(*env, "WriteHistogram", every, vi.num_frames);
    // Chroma is half size, so a 1x1 YV12 clip has video but 1 / 2 = 0 chroma samples a row;
    // testing U covers Y too.
    const bool has_samples =
        vi.IsYV12() ? vi.RowSize(PLANAR_U) > 0 && vi.PlaneHeight(PLANAR_U) > 0 : vi.HasVideo();
    if (!has_samples) env->ThrowError("WriteHistogram: the clip's frames have no samples to measure.");

    if (vi.IsYV12()) {
        WriteEightBitChannelHistogram(output.Stream(), *env, vi.num_frames, every, /*rgb=*/false,
                                      YV12MeasuredFrames{clip, env});
    } else {
        // Each worker adds to an accumulator of its own. With 10 frames and every = 4 there are
        // (10 + 3) / 4 = 3 items: frames 0, 4 and 8.
        RGB32Accumulator pixels = CountSampledFrames<RGB32Accumulator>(
            *env, vi.num_frames, every,
            [&](RGB32Accumulator& c, int n) { c.AddFrame(ReadPlane(*clip->GetFrame(n, env))); });
        WriteRGBHistogram(output.Stream(), pixels.Result());
    }
    output.Commit();
    return clip;
}
