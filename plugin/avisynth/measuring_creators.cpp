// WriteHistogram and WritePolarHistogram: every sampled frame is read when
// the function is called, and the clip is returned as it came.
#include <array>
#include <string>

#include "histogram/channel_histogram_file.h"
#include "histogram/deep_histogram_file.h"
#include "histogram/deep_polar_histogram_file.h"
#include "histogram/frame_sampling.h"
#include "histogram/measuring_counts.h"
#include "histogram/polar_histogram_file.h"
#include "histogram/rgb32_accumulator.h"
#include "plugin/avisynth/creators.h"
#include "plugin/avisynth/frame_planes.h"
#include "plugin/avisynth/host_errors.h"
#include "plugin/avisynth/sample_formats.h"
#include "plugin/count_sampled_frames.h"
#include "plugin/output_file.h"

namespace avsplus {

namespace {

void RefuseBadSampling(const char* function, int every, const VideoInfo& vi, IScriptEnvironment* env) {
    // The refusal is a finished message, and an empty one means that the step suits the clip's
    // frame count.
    const std::string refusal = SamplingRefusal(function, every, vi.num_frames);
    // ThrowError treats its first argument as a format, so the message is passed as data; a
    // percent sign in it would otherwise be taken for a conversion.
    if (!refusal.empty()) env->ThrowError("%s", refusal.c_str());
}

// Every channel's plane holds at least one sample (a 4:2:0 clip one pixel
// wide has chroma planes of none).
bool HasSamples(const VideoInfo& vi, const SampleFormat& format) {
    if (!vi.HasVideo()) return false;
    // Only the planar YUV layout can have planes smaller than the frame, so the others need no
    // further test.
    if (format.layout != SampleLayout::kPlanarYUV) return true;
    // The subsampling values are shifts. For 4:2:0 both are 1: a 2 by 2 frame leaves 1 by 1 chroma
    // and passes, a 16 by 1 frame leaves 8 by 0 and fails. For 4:4:4 both are 0 and the frame size
    // itself is tested.
    return (vi.width >> vi.GetPlaneWidthSubsampling(PLANAR_U)) > 0 &&
           (vi.height >> vi.GetPlaneHeightSubsampling(PLANAR_U)) > 0;
}

void WriteChannelFile(std::ostream& out, const DeepChannelHistogram& histogram, bool rgb) {
    rgb ? WriteDeepRGBHistogram(out, histogram) : WriteDeepYUVHistogram(out, histogram);
}

}  // namespace

// The format, the sampling step and the presence of samples are all checked before the first frame
// is requested. One of three branches then counts and writes, chosen by layout and depth, and the
// output is committed once for all of them.
AVSValue __cdecl CreateWriteHistogram(AVSValue args, void*, IScriptEnvironment* env) {
    static constexpr const char* kFunction = "WriteHistogram";
    HostErrors errors(env);
    const PClip clip = args[0].AsClip();
    OutputFile output(args[1].AsString(""), kFunction, &errors);
    const int every = args[2].AsInt(1);
    const VideoInfo vi = clip->GetVideoInfo();
    const SampleFormat format = RequireFormat(kFunction, FormatsTaken::kYUVOrRGB, vi, env);
    RefuseBadSampling(kFunction, every, vi, env);
    if (!HasSamples(vi, format))
        env->ThrowError("WriteHistogram: the clip's frames have no samples to measure.");
    // Indexed by channel, so that k means the same channel in the counters, the plane ids and the
    // histogram, for YUV and planar RGB alike.
    const std::array<int, 3> planes = ChannelPlanes(format.layout);

    // Tested before the depth, because the three channels share one plane here and must be
    // separated pixel by pixel.
    if (format.layout == SampleLayout::kPackedRGB32) {
        // The temporary frame lives until AddFrame returns, so the view into it stays valid for
        // the whole count.
        RGB32Accumulator pixels = CountSampledFrames<RGB32Accumulator>(
            errors, vi.num_frames, every,
            [&](RGB32Accumulator& c, int n) { c.AddFrame(ReadPlane(clip->GetFrame(n, env))); });
        WriteRGBHistogram(output.Stream(), pixels.Result());
    } else if (!format.IsDeep()) {
        ChannelPlaneCounts counts = CountSampledFrames<ChannelPlaneCounts>(
            errors, vi.num_frames, every, [&](ChannelPlaneCounts& c, int n) {
                // One request serves all three planes, and the named reference keeps the frame
                // alive while they are read.
                const PVideoFrame frame = clip->GetFrame(n, env);
                for (std::size_t k = 0; k < planes.size(); ++k)
                    c.channels[k].AddPlane(ReadPlane(frame, planes[k]));
            });
        const ChannelHistogram histogram{counts.channels[0].Result(), counts.channels[1].Result(),
                                         counts.channels[2].Result()};
        // Packed RGB32 has been dealt with above, so RGB can only mean planar RGB here.
        format.IsRGB() ? WriteRGBHistogram(output.Stream(), histogram)
                       : WriteYUVHistogram(output.Stream(), histogram);
    } else {
        // The extra last argument is a counter made for the clip's depth, which is known only at
        // run time; the 8-bit branches need none.
        DeepChannelPlaneCounts counts = CountSampledFrames<DeepChannelPlaneCounts>(
            errors, vi.num_frames, every,
            [&](DeepChannelPlaneCounts& c, int n) {
                const PVideoFrame frame = clip->GetFrame(n, env);
                for (std::size_t k = 0; k < planes.size(); ++k)
                    c.channels[k].AddPlane(ReadDeepPlane(frame, planes[k]));
            },
            DeepChannelPlaneCounts(format.bits));
        // The depth goes along with the counts, since the highest level is 1023 at 10 bits but
        // 65535 at 16.
        DeepChannelHistogram histogram;
        histogram.bits = format.bits;
        for (std::size_t k = 0; k < planes.size(); ++k) histogram.channels[k] = counts.channels[k].Result();
        WriteChannelFile(output.Stream(), histogram, format.IsRGB());
    }
    // Reached only when counting and writing have raised no error; an exception leaves the
    // function before the commit.
    output.Commit();
    return clip;
}

AVSValue __cdecl CreateWritePolarHistogram(AVSValue args, void*, IScriptEnvironment* env) {
    static constexpr const char* kFunction = "WritePolarHistogram";
    HostErrors errors(env);
    const PClip clip = args[0].AsClip();
    OutputFile output(args[1].AsString(""), kFunction, &errors);
    const int every = args[2].AsInt(1);
    const VideoInfo vi = clip->GetVideoInfo();
    // RGB is not among the formats asked for, because the polar counts need a luma plane and a
    // pair of chroma planes.
    const SampleFormat format = RequireFormat(kFunction, FormatsTaken::kYUV, vi, env);
    RefuseBadSampling(kFunction, every, vi, env);

    if (!format.IsDeep()) {
        PolarCounts counts =
            CountSampledFrames<PolarCounts>(errors, vi.num_frames, every, [&](PolarCounts& c, int n) {
                const PVideoFrame frame = clip->GetFrame(n, env);
                c.luma.AddPlane(ReadPlane(frame, PLANAR_Y));
                // U and V go in together because the pair at each position is what is counted. Two
                // separate counts could not be joined into pairs afterwards.
                c.chroma.AddPlanePair(ReadPlane(frame, PLANAR_U), ReadPlane(frame, PLANAR_V));
            });
        WritePolarHistogramFile(output.Stream(),
                                PolarHistogram(counts.luma.Result(), counts.chroma.Result()));
    } else {
        // The same steps as above with wider samples, again starting from a counter made for the
        // clip's depth.
        DeepPolarCounts counts = CountSampledFrames<DeepPolarCounts>(
            errors, vi.num_frames, every,
            [&](DeepPolarCounts& c, int n) {
                const PVideoFrame frame = clip->GetFrame(n, env);
                c.luma.AddPlane(ReadDeepPlane(frame, PLANAR_Y));
                c.chroma.AddPlanePair(ReadDeepPlane(frame, PLANAR_U), ReadDeepPlane(frame, PLANAR_V));
            },
            DeepPolarCounts(format.bits));
        WriteDeepPolarHistogramFile(
            output.Stream(), DeepPolarHistogram{format.bits, counts.luma.Result(), counts.chroma.Result()});
    }
    output.Commit();
    return clip;
}

}  // namespace avsplus
