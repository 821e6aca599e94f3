/*
 * Gives the shared AvisynthCreator template the types and calls of AviSynth+ and sends every
 * script function through it. The template plans the call and comes back here with the result: a
 * measurement goes to Measure, which counts the clip's frames through MeasuredFrames, and a filter
 * plan goes to Filter, which wraps its job in a FrameJobFilter.
 */
#include "plugin/avisynthplus/creator.h"

#include <array>
#include <utility>

#include "plugin/avisynth_creator.h"
#include "plugin/avisynthplus/environment_caches.h"
#include "plugin/avisynthplus/frame_job_filter.h"
#include "plugin/avisynthplus/frame_planes.h"
#include "plugin/avisynthplus/host_errors.h"
#include "plugin/avisynthplus/parallel_measuring.h"
#include "plugin/avisynthplus/sample_formats.h"
#include "plugin/measurement.h"

namespace avsplus {

namespace {

// The clip's frames as the shared measuring counts them, each asked for with
// the environment of the thread that counts it.
struct MeasuredFrames {
    // The clip and the host are held by reference, so this object must not outlive the call to
    // RunMeasurement that it is made for.
    const PClip& clip;
    std::array<int, 3> planes;  // by channel
    const ParallelMeasuringHost& host;

    PVideoFrame Get(int n) const { return clip->GetFrame(n, host.EnvironmentFor(n)); }
    PlaneView Plane(const PVideoFrame& frame, int channel) const {
        return ReadPlane(frame, planes[static_cast<std::size_t>(channel)]);
    }
    DeepPlaneView DeepPlane(const PVideoFrame& frame, int channel) const {
        return ReadDeepPlane(frame, planes[static_cast<std::size_t>(channel)]);
    }
    PlaneView PackedPlane(const PVideoFrame& frame) const { return ReadPlane(frame); }
};

struct AvisynthPlusHost {
    using Value = AVSValue;
    using Clip = PClip;
    using Env = IScriptEnvironment;
    using VideoInfo = ::VideoInfo;
    using Errors = HostErrors;
    static constexpr int kChromaPlane = PLANAR_U;

    static CreatorHost& AsHost(HostErrors& errors) { return errors; }
    static SampleFormat RequireFormat(const char* function, FormatsTaken taken, const VideoInfo& vi,
                                      CreatorHost* host) {
        // The namespace is needed: the bare name would find this member, which takes the same
        // arguments, and call itself without end.
        return avsplus::RequireFormat(function, taken, vi, host);
    }
    static SaturationMaps& Saturation(Env* env) { return EnvironmentSaturationMaps(env); }
    static void Measure(Measurement& measurement, CreatorHost& host, const PClip& clip, Env* env) {
        // Used twice below, as the host of the measurement and as the source of each frame's
        // environment.
        ParallelMeasuringHost counting(host, env);
        RunMeasurement(measurement, counting,
                       MeasuredFrames{clip, ChannelPlanes(measurement.format.layout), counting});
    }
    static AVSValue Filter(const PClip& clip, FilterPlan plan, Env*) {
        // The plan came by value, so its job and its file uses can be moved into the filter.
        return new FrameJobFilter(clip, std::move(plan.job), std::move(plan.files_in_use));
    }
};

}  // namespace

AVSValue CreateFunction(FunctionId id, AVSValue args, IScriptEnvironment* env) {
    return AvisynthCreator<AvisynthPlusHost>::Create(id, args, env);
}

}  // namespace avsplus
