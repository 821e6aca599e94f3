// WriteHistogram and WritePolarHistogram: every sampled frame is read when
// the function is called, and the clip is returned as it came.
#include <string>

#include "histogram/channel_histogram_file.h"
#include "histogram/frame_sampling.h"
#include "histogram/measuring_counts.h"
#include "histogram/polar_histogram_file.h"
#include "plugin/count_sampled_frames.h"
#include "plugin/output_file.h"
#include "plugin/vapoursynth/arguments.h"
#include "plugin/vapoursynth/creator_boundary.h"
#include "plugin/vapoursynth/creators.h"
#include "plugin/vapoursynth/frames.h"

namespace vapoursynth {

namespace {

void RefuseBadSampling(const char* function, int every, const VSVideoInfo& vi, CreatorHost* env) {
    const std::string refusal = SamplingRefusal(function, every, vi.numFrames);
    if (!refusal.empty()) env->ThrowError(refusal.c_str());
}

}  // namespace

void VS_CC CreateWriteHistogram(const VSMap* in, VSMap* out, void*, VSCore*, const VSAPI* vsapi) {
    static constexpr const char* kFunction = "WriteHistogram";
    RunCreator(kFunction, out, vsapi, [&](CreatorHost* env) {
        const Arguments args(kFunction, in, vsapi, env);
        NodeRef clip = args.Clip();
        OutputFile output(args.Text("path"), kFunction, env);
        const int every = args.Int("every", 1);
        const VSVideoInfo& vi = *vsapi->getVideoInfo(clip.get());
        const bool rgb = IsRGB24(vi);
        if (!IsYUV420P8(vi) && !rgb) env->ThrowError("WriteHistogram requires YUV420P8 or RGB24.");
        // VapourSynth makes no frame without samples, so there is no size to refuse.
        RefuseBadSampling(kFunction, every, vi, env);

        // Channel k is byte k of an RGB32 pixel; the planes are counted in that order.
        const std::array<int, 3>& planes = rgb ? kRGBPlaneOfChannel : kYUVPlaneOfChannel;
        ChannelPlaneCounts counts = CountSampledFrames<ChannelPlaneCounts>(
            *env, vi.numFrames, every, [&](ChannelPlaneCounts& c, int n) {
                const FrameRef frame = GetFrameNow(clip.get(), n, kFunction, vsapi, env);
                for (int k = 0; k < 3; ++k) c.channels[k].AddPlane(ReadPlane(frame.get(), planes[k], vsapi));
            });
        const ChannelHistogram histogram{counts.channels[0].Result(), counts.channels[1].Result(),
                                         counts.channels[2].Result()};
        if (rgb) {
            WriteRGBHistogram(output.Stream(), histogram);
        } else {
            WriteYUVHistogram(output.Stream(), histogram);
        }
        output.Commit();
        vsapi->mapConsumeNode(out, "clip", clip.release(), maReplace);
    });
}

void VS_CC CreateWritePolarHistogram(const VSMap* in, VSMap* out, void*, VSCore*, const VSAPI* vsapi) {
    static constexpr const char* kFunction = "WritePolarHistogram";
    RunCreator(kFunction, out, vsapi, [&](CreatorHost* env) {
        const Arguments args(kFunction, in, vsapi, env);
        NodeRef clip = args.Clip();
        OutputFile output(args.Text("path"), kFunction, env);
        const int every = args.Int("every", 1);
        const VSVideoInfo& vi = *vsapi->getVideoInfo(clip.get());
        if (!IsYUV420P8(vi)) env->ThrowError("WritePolarHistogram requires YUV420P8.");
        RefuseBadSampling(kFunction, every, vi, env);

        PolarCounts counts =
            CountSampledFrames<PolarCounts>(*env, vi.numFrames, every, [&](PolarCounts& c, int n) {
                const FrameRef frame = GetFrameNow(clip.get(), n, kFunction, vsapi, env);
                c.luma.AddPlane(ReadPlane(frame.get(), 0, vsapi));
                c.chroma.AddPlanePair(ReadPlane(frame.get(), 1, vsapi), ReadPlane(frame.get(), 2, vsapi));
            });
        WritePolarHistogramFile(output.Stream(),
                                PolarHistogram(counts.luma.Result(), counts.chroma.Result()));
        output.Commit();
        vsapi->mapConsumeNode(out, "clip", clip.release(), maReplace);
    });
}

}  // namespace vapoursynth
