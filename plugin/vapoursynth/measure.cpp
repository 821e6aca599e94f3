// WriteHistogram and WritePolarHistogram: every sampled frame is read when
// the function is called, and the clip is returned as it came.
#include <array>
#include <ostream>
#include <string>

#include "histogram/channel_histogram_file.h"
#include "histogram/deep_histogram_file.h"
#include "histogram/deep_polar_histogram_file.h"
#include "histogram/frame_sampling.h"
#include "histogram/measuring_counts.h"
#include "histogram/polar_histogram_file.h"
#include "plugin/count_sampled_frames.h"
#include "plugin/output_file.h"
#include "plugin/vapoursynth/arguments.h"
#include "plugin/vapoursynth/creator_boundary.h"
#include "plugin/vapoursynth/creators.h"
#include "plugin/vapoursynth/frames.h"
#include "plugin/vapoursynth/sample_formats.h"

namespace vapoursynth {

namespace {

void RefuseBadSampling(const char* function, int every, const VSVideoInfo& vi, CreatorHost* env) {
    const std::string refusal = SamplingRefusal(function, every, vi.numFrames);
    if (!refusal.empty()) env->ThrowError(refusal.c_str());
}

void WriteEightBitHistogram(const char* function, VSNode* clip, int frames, int every, bool rgb,
                            std::ostream& out, const VSAPI* vsapi, CreatorHost* env) {
    const std::array<int, 3>& planes = PlaneOfChannel(rgb);
    ChannelPlaneCounts counts =
        CountSampledFrames<ChannelPlaneCounts>(*env, frames, every, [&](ChannelPlaneCounts& c, int n) {
            const FrameRef frame = GetFrameNow(clip, n, function, vsapi, env);
            for (int k = 0; k < 3; ++k) c.channels[k].AddPlane(ReadPlane(frame.get(), planes[k], vsapi));
        });
    const ChannelHistogram histogram{counts.channels[0].Result(), counts.channels[1].Result(),
                                     counts.channels[2].Result()};
    if (rgb) {
        WriteRGBHistogram(out, histogram);
    } else {
        WriteYUVHistogram(out, histogram);
    }
}

void WriteDeepHistogram(const char* function, VSNode* clip, int frames, int every, const SampleFormat& format,
                        std::ostream& out, const VSAPI* vsapi, CreatorHost* env) {
    const std::array<int, 3>& planes = PlaneOfChannel(format.IsRGB());
    DeepChannelPlaneCounts counts = CountSampledFrames<DeepChannelPlaneCounts>(
        *env, frames, every,
        [&](DeepChannelPlaneCounts& c, int n) {
            const FrameRef frame = GetFrameNow(clip, n, function, vsapi, env);
            for (int k = 0; k < 3; ++k) c.channels[k].AddPlane(ReadDeepPlane(frame.get(), planes[k], vsapi));
        },
        DeepChannelPlaneCounts(format.bits));
    const DeepChannelHistogram histogram{
        format.bits, {counts.channels[0].Result(), counts.channels[1].Result(), counts.channels[2].Result()}};
    if (format.IsRGB()) {
        WriteDeepRGBHistogram(out, histogram);
    } else {
        WriteDeepYUVHistogram(out, histogram);
    }
}

void WriteEightBitPolarHistogram(const char* function, VSNode* clip, int frames, int every, std::ostream& out,
                                 const VSAPI* vsapi, CreatorHost* env) {
    PolarCounts counts = CountSampledFrames<PolarCounts>(*env, frames, every, [&](PolarCounts& c, int n) {
        const FrameRef frame = GetFrameNow(clip, n, function, vsapi, env);
        c.luma.AddPlane(ReadPlane(frame.get(), 0, vsapi));
        c.chroma.AddPlanePair(ReadPlane(frame.get(), 1, vsapi), ReadPlane(frame.get(), 2, vsapi));
    });
    WritePolarHistogramFile(out, PolarHistogram(counts.luma.Result(), counts.chroma.Result()));
}

void WriteDeepPolarHistogram(const char* function, VSNode* clip, int frames, int every, int bits,
                             std::ostream& out, const VSAPI* vsapi, CreatorHost* env) {
    DeepPolarCounts counts = CountSampledFrames<DeepPolarCounts>(
        *env, frames, every,
        [&](DeepPolarCounts& c, int n) {
            const FrameRef frame = GetFrameNow(clip, n, function, vsapi, env);
            c.luma.AddPlane(ReadDeepPlane(frame.get(), 0, vsapi));
            c.chroma.AddPlanePair(ReadDeepPlane(frame.get(), 1, vsapi), ReadDeepPlane(frame.get(), 2, vsapi));
        },
        DeepPolarCounts(bits));
    WriteDeepPolarHistogramFile(out, DeepPolarHistogram{bits, counts.luma.Result(), counts.chroma.Result()});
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
        const SampleFormat format = TakeClipFormat(kFunction, FormatsTaken::kYUVOrRGB, vi, vsapi, env);
        // VapourSynth makes no frame without samples, so there is no size to refuse.
        RefuseBadSampling(kFunction, every, vi, env);

        // Channel k is byte k of an RGB32 pixel; the planes are counted in that order.
        if (format.IsDeep()) {
            WriteDeepHistogram(kFunction, clip.get(), vi.numFrames, every, format, output.Stream(), vsapi,
                               env);
        } else {
            WriteEightBitHistogram(kFunction, clip.get(), vi.numFrames, every, format.IsRGB(),
                                   output.Stream(), vsapi, env);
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
        const SampleFormat format = TakeClipFormat(kFunction, FormatsTaken::kYUV, vi, vsapi, env);
        RefuseBadSampling(kFunction, every, vi, env);

        if (format.IsDeep()) {
            WriteDeepPolarHistogram(kFunction, clip.get(), vi.numFrames, every, format.bits, output.Stream(),
                                    vsapi, env);
        } else {
            WriteEightBitPolarHistogram(kFunction, clip.get(), vi.numFrames, every, output.Stream(), vsapi,
                                        env);
        }
        output.Commit();
        vsapi->mapConsumeNode(out, "clip", clip.release(), maReplace);
    });
}

}  // namespace vapoursynth
