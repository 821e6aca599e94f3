// WriteHistogram and WritePolarHistogram: every sampled frame is read when
// the function is called, and the clip is returned as it came.
#include <array>

#include "histogram/channel_histogram_file.h"
#include "histogram/rgb32_accumulator.h"
#include "plugin/avisynthplus/creators.h"
#include "plugin/avisynthplus/frame_planes.h"
#include "plugin/avisynthplus/host_errors.h"
#include "plugin/avisynthplus/sample_formats.h"
#include "plugin/count_sampled_frames.h"
#include "plugin/output_file.h"
#include "plugin/planar_measuring.h"

namespace avsplus {

namespace {

// The clip's frames as the shared counting takes them.
struct MeasuredFrames {
    // A reference, not a handle of its own: the struct must not outlive the creator's clip
    // variable.
    const PClip& clip;
    std::array<int, 3> planes;  // by channel
    IScriptEnvironment* env;

    PVideoFrame Get(int n) const { return clip->GetFrame(n, env); }
    // Takes a channel number, not a plane constant: channel 0 is PLANAR_Y for YUV but PLANAR_B for
    // planar RGB. The caller must keep the frame handle while it uses the view.
    PlaneView Plane(const PVideoFrame& frame, int channel) const {
        return ReadPlane(frame, planes[static_cast<std::size_t>(channel)]);
    }
    DeepPlaneView DeepPlane(const PVideoFrame& frame, int channel) const {
        return ReadDeepPlane(frame, planes[static_cast<std::size_t>(channel)]);
    }
};

}  // namespace

// Measures the whole clip during the call. The format, the sampling step and the presence of
// samples are checked before the first frame is requested, so a refused clip costs no frame
// reading.
AVSValue __cdecl CreateWriteHistogram(AVSValue args, void*, IScriptEnvironment* env) {
    static constexpr const char* kFunction = "WriteHistogram";
    HostErrors errors(env);
    const PClip clip = args[0].AsClip();
    OutputFile output(args[1].AsString(""), kFunction, &errors);
    const int every = args[2].AsInt(1);
    const VideoInfo vi = clip->GetVideoInfo();
    const SampleFormat format = RequireFormat(kFunction, FormatsTaken::kYUVOrRGB, vi, env);
    RequireSampling(errors, kFunction, every, vi.num_frames);
    // Comes after RequireFormat because it needs the recognised layout as well as the clip's
    // properties.
    if (!HasSamples(vi, format, PLANAR_U))
        env->ThrowError("WriteHistogram: the clip's frames have no samples to measure.");

    if (format.layout == SampleLayout::kPackedRGB32) {
        // RGB32 has one packed plane, so the accumulator takes whole frames without a plane list.
        // The temporary frame handle lives until the full expression ends, which keeps the view
        // valid throughout AddFrame.
        RGB32Accumulator pixels = CountSampledFrames<RGB32Accumulator>(
            errors, vi.num_frames, every,
            [&](RGB32Accumulator& c, int n) { c.AddFrame(ReadPlane(clip->GetFrame(n, env))); });
        WriteRGBHistogram(output.Stream(), pixels.Result());
    } else {
        const MeasuredFrames frames{clip, ChannelPlanes(format.layout), env};
        WritePlanarChannelHistogram(output.Stream(), errors, vi.num_frames, every, format, frames);
    }
    // Reached only when counting and writing have finished; an error thrown on the way leaves the
    // function before the commit.
    output.Commit();
    return clip;
}

// Follows the same order as CreateWriteHistogram, but has a single path for all depths, with
// format.bits telling the shared code how to read the samples.
AVSValue __cdecl CreateWritePolarHistogram(AVSValue args, void*, IScriptEnvironment* env) {
    static constexpr const char* kFunction = "WritePolarHistogram";
    HostErrors errors(env);
    const PClip clip = args[0].AsClip();
    OutputFile output(args[1].AsString(""), kFunction, &errors);
    const int every = args[2].AsInt(1);
    const VideoInfo vi = clip->GetVideoInfo();
    const SampleFormat format = RequireFormat(kFunction, FormatsTaken::kYUV, vi, env);
    RequireSampling(errors, kFunction, every, vi.num_frames);

    // The layout can be fixed here, since the format request above lets only YUV through.
    const MeasuredFrames frames{clip, ChannelPlanes(SampleLayout::kPlanarYUV), env};
    WritePlanarPolarHistogram(output.Stream(), errors, vi.num_frames, every, format.bits, frames);
    output.Commit();
    return clip;
}

}  // namespace avsplus
