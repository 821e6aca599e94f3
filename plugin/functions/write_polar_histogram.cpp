/*
 * Measures a polar histogram over the sampled frames of a YV12 clip and returns the same clip as
 * the script's result.
 */
#include "plugin/count_sampled_frames.h"
#include "plugin/frame_planes.h"
#include "plugin/function_table.h"
#include "plugin/output_file.h"
#include "plugin/planar_measuring.h"

using namespace avs25;

AVSValue CreateWritePolarHistogram(AVSValue args, void*, IScriptEnvironment* env) {
    PClip clip = args[0].AsClip();
    OutputFile output(args[1].AsString(""), "WritePolarHistogram", env);
    const int every = args[2].AsInt(1);

    const VideoInfo vi = clip->GetVideoInfo();
    if (!vi.IsYV12()) env->ThrowError("WritePolarHistogram requires YV12.");
    RequireSampling(*env, "WritePolarHistogram", every, vi.num_frames);

    WriteEightBitPolarHistogram(output.Stream(), *env, vi.num_frames, every, YV12MeasuredFrames{clip, env});
    // Reached only when measuring and writing raised no error, so a failed run commits nothing.
    output.Commit();
    return clip;
}
