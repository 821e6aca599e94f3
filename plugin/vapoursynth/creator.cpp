#include "plugin/vapoursynth/creator.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "core/parallel_counting.h"
#include "plugin/function_plans.h"
#include "plugin/measurement.h"
#include "plugin/vapoursynth/arguments.h"
#include "plugin/vapoursynth/core_state.h"
#include "plugin/vapoursynth/creator_boundary.h"
#include "plugin/vapoursynth/frame_job_filter.h"
#include "plugin/vapoursynth/frames.h"
#include "plugin/vapoursynth/sample_formats.h"

namespace vapoursynth {

namespace {

// Each value by its name; VapourSynth has checked types and presence.
struct NamedArguments {
    const Arguments& args;

    std::string Text(std::size_t, const ParameterDescription& p) const {
        return args.Text(p.vapoursynth_name.data(), p.default_text.data());
    }
    int Int(std::size_t, const ParameterDescription& p, int fallback) const {
        return args.Int(p.vapoursynth_name.data(), fallback);
    }
    bool Bool(std::size_t, const ParameterDescription& p, bool fallback) const {
        return args.Bool(p.vapoursynth_name.data(), fallback);
    }
    double Float(std::size_t, const ParameterDescription& p, double fallback) const {
        return args.Float(p.vapoursynth_name.data(), fallback);
    }
};

class NodeClip final : public CreatorClip {
public:
    NodeClip(VSNode* clip, const VSAPI* vsapi, CreatorHost* env)
        : vi_(*vsapi->getVideoInfo(clip)), vsapi_(vsapi), env_(env) {}
    SampleFormat RequireFormat(const char* function, FormatsTaken taken) override {
        return TakeClipFormat(function, taken, vi_, vsapi_, env_);
    }
    int Frames() const override { return vi_.numFrames; }
    // VapourSynth makes no frame without samples, so there is no size to refuse.
    bool HasSamples(const SampleFormat&) const override { return true; }

private:
    VSVideoInfo vi_;
    const VSAPI* vsapi_;
    CreatorHost* env_;
};

// The clip's frames as the shared measuring counts them, fetched now.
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
    // VapourSynth has no packed RGB: never asked for.
    PlaneView PackedPlane(const FrameRef& frame) const { return ReadPlane(frame.get(), 0, vsapi); }
};

// Measuring asks for frames from as many threads of its own as the core has
// workers, each waiting in getFrame, which any thread but a filter's may call.
// (getFrameAsync's callbacks run one at a time under the core's output lock,
// which would count one frame at a time.)
class ParallelMeasuringHost final : public CreatorHost {
public:
    ParallelMeasuringHost(CreatorHost& errors, int workers) : errors_(errors), workers_(workers) {}
    RunFiles* Files() override { return errors_.Files(); }
    ScriptFiles* FunctionFiles() override { return errors_.FunctionFiles(); }
    void CountFrames(int items, int step, FrameCounting& counting) override {
        CountFramesOnThreads(items, step, workers_, counting);
    }

protected:
    void RaiseError(const char* message) override { errors_.ThrowError(message); }

private:
    CreatorHost& errors_;
    int workers_;
};

int CoreWorkers(VSCore* core, const VSAPI* vsapi) {
    VSCoreInfo info{};
    vsapi->getCoreInfo(core, &info);
    return info.numThreads;
}

}  // namespace

void CreateFunction(FunctionId id, const VSMap* in, VSMap* out, void* state, VSCore* core,
                    const VSAPI* vsapi) {
    const FunctionDescription& description = DescriptionOf(id);
    const char* function = description.name.data();
    RunCreator(function, out, state, vsapi, [&](CreatorHost* env) {
        const Arguments args(function, in, vsapi, env);
        const bool takes_clip = description.At(0).type == ParameterType::kClip;
        NodeRef clip = takes_clip ? args.Clip() : NodeRef(nullptr, {vsapi});
        const FunctionArguments arguments = FunctionArguments::Read(id, NamedArguments{args});
        std::optional<NodeClip> clip_facts;
        if (takes_clip) clip_facts.emplace(clip.get(), vsapi, env);
        PlanResult plan = PlanFunction(id, arguments, clip_facts ? &*clip_facts : nullptr,
                                       PlanContext{*env, static_cast<CoreState*>(state)->Saturation()});
        if (auto* measurement = std::get_if<Measurement>(&plan)) {
            // Channel k is byte k of an RGB32 pixel; the planes are counted in that order.
            const MeasuredFrames frames{function, clip.get(), PlaneOfChannel(measurement->format.IsRGB()),
                                        vsapi, env};
            ParallelMeasuringHost counting(*env, CoreWorkers(core, vsapi));
            RunMeasurement(*measurement, counting, frames);
            vsapi->mapConsumeNode(out, "clip", clip.release(), maReplace);
        } else if (auto* filter = std::get_if<FilterPlan>(&plan)) {
            FrameJobFilter::Create(function, std::move(clip), std::move(filter->job), out, core, vsapi, env,
                                   std::move(filter->files_in_use));
        }
    });
}

}  // namespace vapoursynth
