#include <string>

#include "histogram/frame_sampling.h"
#include "histogram/measuring_counts.h"
#include "histogram/polar_histogram_file.h"
#include "plugin/count_sampled_frames.h"
#include "plugin/frame_planes.h"
#include "plugin/function_table.h"
#include "plugin/output_file.h"

using namespace avs25;

AVSValue CreateWritePolarHistogram(AVSValue args, void*, IScriptEnvironment* env) {
    PClip clip = args[0].AsClip();
    OutputFile output(args[1].AsString(""), "WritePolarHistogram", env);
    const int every = args[2].AsInt(1);

    const VideoInfo vi = clip->GetVideoInfo();
    if (!vi.IsYV12()) env->ThrowError("WritePolarHistogram requires YV12.");
    const std::string refusal = SamplingRefusal("WritePolarHistogram", every, vi.num_frames);
    if (!refusal.empty()) env->ThrowError(refusal.c_str());

    PolarCounts counts =
        CountSampledFrames<PolarCounts>(*env, vi.num_frames, every, [&](PolarCounts& c, int n) {
            const PVideoFrame frame = clip->GetFrame(n, env);
            c.luma.AddPlane(ReadPlane(*frame, PLANAR_Y));
            c.chroma.AddPlanePair(ReadPlane(*frame, PLANAR_U), ReadPlane(*frame, PLANAR_V));
        });

    WritePolarHistogramFile(output.Stream(), PolarHistogram(counts.luma.Result(), counts.chroma.Result()));
    output.Commit();
    return clip;
}
