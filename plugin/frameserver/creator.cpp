// Every function's creator in our frame server: the shared creator of the
// AviSynth interfaces with our environment as the host.
#include <memory>

#include "plugin/avisynth_creator.h"
#include "plugin/clip_formats.h"
#include "plugin/frameserver/filters/frame_job_filter.h"
#include "plugin/frameserver/frame_planes.h"
#include "plugin/function_table.h"
#include "plugin/measurement.h"
#include "plugin/saturation_maps.h"

using namespace avs25;

namespace {

constexpr const char* kSaturationMapsKey = "huemimic.SaturationGamma";

// The clip's frames as the shared measuring counts them.
struct MeasuredFrames : PlanarMeasuredFrames {
    PlaneView PackedPlane(const PVideoFrame& frame) const { return ReadPlane(*frame); }
};

struct OurHost {
    using Value = AVSValue;
    using Clip = PClip;
    using Env = IScriptEnvironment;
    using VideoInfo = avs25::VideoInfo;
    // The environment raises its own errors.
    struct Errors {
        explicit Errors(IScriptEnvironment* env) : env(env) {}
        IScriptEnvironment* env;
    };
    static constexpr int kChromaPlane = PLANAR_U;

    static CreatorHost& AsHost(Errors& errors) { return *errors.env; }
    static SampleFormat RequireFormat(const char* function, FormatsTaken taken, const VideoInfo& vi,
                                      CreatorHost* host) {
        return ::RequireFormat(function, taken, vi, host);
    }
    static SaturationMaps& Saturation(Env* env) { return EnvironmentSaturationMaps(env); }
    static void Measure(Measurement& measurement, CreatorHost& host, const PClip& clip, Env* env) {
        RunMeasurement(measurement, host,
                       MeasuredFrames{{clip, ChannelPlanes(measurement.format.layout), env}});
    }
    // Our run keeps the record of every file its script reads for the whole
    // run (io/run_files.h), so its filters hold none.
    static AVSValue Filter(const PClip& clip, FilterPlan plan, Env* env) {
        return new FrameJobFilter(clip, std::move(plan.job), env);
    }
};

}  // namespace

SaturationMaps& EnvironmentSaturationMaps(IScriptEnvironment* env) {
    std::shared_ptr<void>& data = env->PluginData(kSaturationMapsKey);
    if (!data) data = std::make_shared<SaturationMaps>();
    return *static_cast<SaturationMaps*>(data.get());
}

AVSValue CreateFunction(FunctionId id, AVSValue args, IScriptEnvironment* env) {
    return AvisynthCreator<OurHost>::Create(id, args, env);
}
