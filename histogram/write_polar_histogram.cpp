#include <cstdint>

#include "histogram/chroma_pair_accumulator.h"
#include "histogram/plane_accumulator.h"
#include "histogram/polar_histogram_file.h"
#include "plugin/frame_planes.h"
#include "plugin/function_table.h"
#include "plugin/output_file.h"

AVSValue CreateWritePolarHistogram(AVSValue args, void*, IScriptEnvironment* env) {
    PClip clip = args[0].AsClip();
    OutputFile output(args[1].AsString(""), "WritePolarHistogram", env);
    const int every = args[2].AsInt(1);

    const VideoInfo vi = clip->GetVideoInfo();
    if (!vi.IsYV12()) env->ThrowError("WritePolarHistogram requires YV12.");
    // A step below 1 would never leave frame 0 behind.
    if (every < 1) env->ThrowError("WritePolarHistogram: every must be 1 or more.");
    // Nothing counted would normalise to a histogram that no reader accepts.
    if (vi.num_frames <= 0) env->ThrowError("WritePolarHistogram: the clip has no frames to measure.");

    PlaneAccumulator luma;
    ChromaPairAccumulator chroma;
    // 64 bits, so that a large step cannot wrap past the last frame.
    for (std::int64_t n = 0; n < vi.num_frames; n += every) {
        const PVideoFrame frame = clip->GetFrame(static_cast<int>(n), env);
        luma.AddPlane(ReadPlane(*frame, PLANAR_Y));
        chroma.AddPlanePair(ReadPlane(*frame, PLANAR_U), ReadPlane(*frame, PLANAR_V));
    }

    WritePolarHistogramFile(output.Stream(), PolarHistogram(luma.Result(), chroma.Result()));
    output.Commit();
    return clip;
}
