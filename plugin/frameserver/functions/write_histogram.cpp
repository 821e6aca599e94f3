/*
 * Measures the sampled frames of a clip while the call is being evaluated, writes their channel
 * histogram and returns the clip itself. The output is opened before the sampling and format are
 * tested, and committed last. RGB32 frames are counted by their own accumulator, the other formats
 * by the shared planar measuring.
 */
#include "histogram/channel_histogram_file.h"
#include "histogram/rgb32_accumulator.h"
#include "plugin/clip_formats.h"
#include "plugin/count_sampled_frames.h"
#include "plugin/frameserver/frame_planes.h"
#include "plugin/function_table.h"
#include "plugin/output_file.h"
#include "plugin/planar_measuring.h"

using namespace avs25;

AVSValue CreateWriteHistogram(AVSValue args, void*, IScriptEnvironment* env) {
    static constexpr const char* kFunction = "WriteHistogram";
    const PClip clip = args[0].AsClip();
    OutputFile output(args[1].AsString(""), kFunction, env);
    const int every = args[2].AsInt(1);
    const VideoInfo vi = clip->GetVideoInfo();
    const SampleFormat format = RequireFormat(kFunction, FormatsTaken::kYUVOrRGB, vi, env);
    RequireSampling(*env, kFunction, every, vi.num_frames);
    if (!HasSamples(vi, format, PLANAR_U))
        env->ThrowError("WriteHistogram: the clip's frames have no samples to measure.");

    if (format.layout == SampleLayout::kPackedRGB32) {
        // The frame handle is a temporary that lives to the end of the full expression, so the
        // view stays valid throughout AddFrame.
        RGB32Accumulator pixels = CountSampledFrames<RGB32Accumulator>(
            *env, vi.num_frames, every,
            [&](RGB32Accumulator& c, int n) { c.AddFrame(ReadPlane(*clip->GetFrame(n, env))); });
        WriteRGBHistogram(output.Stream(), pixels.Result());
    } else {
        WritePlanarChannelHistogram(output.Stream(), *env, vi.num_frames, every, format,
                                    PlanarMeasuredFrames{clip, ChannelPlanes(format.layout), env});
    }
    // Reached only when counting and writing have raised nothing.
    output.Commit();
    return clip;
}
