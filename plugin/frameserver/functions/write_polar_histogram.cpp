/*
 * Measures the polar histogram of a YUV clip's sampled frames during the call and returns the clip
 * itself. The output is opened before the tests and committed after the writing.
 */
#include "plugin/clip_formats.h"
#include "plugin/count_sampled_frames.h"
#include "plugin/frameserver/frame_planes.h"
#include "plugin/function_table.h"
#include "plugin/output_file.h"
#include "plugin/planar_measuring.h"

using namespace avs25;

AVSValue CreateWritePolarHistogram(AVSValue args, void*, IScriptEnvironment* env) {
    static constexpr const char* kFunction = "WritePolarHistogram";
    PClip clip = args[0].AsClip();
    OutputFile output(args[1].AsString(""), kFunction, env);
    const int every = args[2].AsInt(1);

    const VideoInfo vi = clip->GetVideoInfo();
    const SampleFormat format = RequireFormat(kFunction, FormatsTaken::kYUV, vi, env);
    RequireSampling(*env, kFunction, every, vi.num_frames);

    // The bit depth is passed separately because the frame source carries only the clip, its
    // planes and the environment.
    WritePlanarPolarHistogram(output.Stream(), *env, vi.num_frames, every, format.bits,
                              PlanarMeasuredFrames{clip, ChannelPlanes(format.layout), env});
    output.Commit();
    return clip;
}
