// WriteHistogram and WritePolarHistogram: every sampled frame is read when
// the function is called, and the clip is returned as it came.
#include <array>

#include "plugin/count_sampled_frames.h"
#include "plugin/output_file.h"
#include "plugin/planar_measuring.h"
#include "plugin/vapoursynth/arguments.h"
#include "plugin/vapoursynth/creator_boundary.h"
#include "plugin/vapoursynth/creators.h"
#include "plugin/vapoursynth/frames.h"
#include "plugin/vapoursynth/sample_formats.h"

namespace vapoursynth {

namespace {

// The clip's frames as the shared counting takes them, fetched now.
struct MeasuredFrames {
    const char* function;
    VSNode* clip;
    const std::array<int, 3>& planes;  // by channel
    const VSAPI* vsapi;
    CreatorHost* env;

    FrameRef Get(int n) const { return GetFrameNow(clip, n, function, vsapi, env); }
    PlaneView Plane(const FrameRef& frame, int channel) const {
        return ReadPlane(frame.get(), planes[static_cast<std::size_t>(channel)], vsapi);
    }
    DeepPlaneView DeepPlane(const FrameRef& frame, int channel) const {
        return ReadDeepPlane(frame.get(), planes[static_cast<std::size_t>(channel)], vsapi);
    }
};

}  // namespace

void VS_CC CreateWriteHistogram(const VSMap* in, VSMap* out, void* state, VSCore*, const VSAPI* vsapi) {
    static constexpr const char* kFunction = "WriteHistogram";
    RunCreator(kFunction, out, state, vsapi, [&](CreatorHost* env) {
        const Arguments args(kFunction, in, vsapi, env);
        NodeRef clip = args.Clip();
        OutputFile output(args.Text("path"), kFunction, env);
        const int every = args.Int("every", 1);
        const VSVideoInfo& vi = *vsapi->getVideoInfo(clip.get());
        const SampleFormat format = TakeClipFormat(kFunction, FormatsTaken::kYUVOrRGB, vi, vsapi, env);
        // VapourSynth makes no frame without samples, so there is no size to refuse.
        RequireSampling(*env, kFunction, every, vi.numFrames);

        // Channel k is byte k of an RGB32 pixel; the planes are counted in that order.
        const MeasuredFrames frames{kFunction, clip.get(), PlaneOfChannel(format.IsRGB()), vsapi, env};
        WritePlanarChannelHistogram(output.Stream(), *env, vi.numFrames, every, format, frames);
        output.Commit();
        vsapi->mapConsumeNode(out, "clip", clip.release(), maReplace);
    });
}

void VS_CC CreateWritePolarHistogram(const VSMap* in, VSMap* out, void* state, VSCore*, const VSAPI* vsapi) {
    static constexpr const char* kFunction = "WritePolarHistogram";
    RunCreator(kFunction, out, state, vsapi, [&](CreatorHost* env) {
        const Arguments args(kFunction, in, vsapi, env);
        NodeRef clip = args.Clip();
        OutputFile output(args.Text("path"), kFunction, env);
        const int every = args.Int("every", 1);
        const VSVideoInfo& vi = *vsapi->getVideoInfo(clip.get());
        const SampleFormat format = TakeClipFormat(kFunction, FormatsTaken::kYUV, vi, vsapi, env);
        RequireSampling(*env, kFunction, every, vi.numFrames);

        const MeasuredFrames frames{kFunction, clip.get(), kYUVPlaneOfChannel, vsapi, env};
        WritePlanarPolarHistogram(output.Stream(), *env, vi.numFrames, every, format.bits, frames);
        output.Commit();
        vsapi->mapConsumeNode(out, "clip", clip.release(), maReplace);
    });
}

}  // namespace vapoursynth
