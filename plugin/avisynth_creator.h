// The one creator of both AviSynth interfaces, ours (the 2.5-style one) and
// AviSynth+'s, which differ in their types, not their ways: arguments by
// position, the clip first, the environment's error. Host-free: each adapter
// gives its types and its few calls through `Host`:
//   using Value, Clip, Env, VideoInfo, Errors;  Errors(env) raises its errors
//   static CreatorHost& AsHost(Errors&);
//   static constexpr int kChromaPlane;          its U plane
//   static SampleFormat RequireFormat(const char* function, FormatsTaken, const VideoInfo&, CreatorHost*);
//   static SaturationMaps& Saturation(Env*);
//   static void Measure(Measurement&, CreatorHost&, const Clip&, Env*);
//   static Value Filter(const Clip&, FilterPlan, Env*);
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "plugin/function_arguments.h"
#include "plugin/function_plans.h"

template <typename Host>
class AvisynthCreator {
public:
    using Value = typename Host::Value;
    using Env = typename Host::Env;

    // Reads the call's arguments by the function's description, runs its
    // plan and wraps what it leaves: 0, the measured clip, or the filter.
    static Value Create(FunctionId id, const Value& args, Env* env) {
        typename Host::Errors errors(env);
        CreatorHost& host = Host::AsHost(errors);
        const bool takes_clip = DescriptionOf(id).TakesClip();
        const typename Host::Clip clip = takes_clip ? args[0].AsClip() : typename Host::Clip();
        const FunctionArguments arguments = FunctionArguments::Read(id, Positional{args});
        std::optional<ClipFacts> facts;
        if (takes_clip) facts.emplace(clip->GetVideoInfo(), &host);
        PlanResult plan =
            PlanFunction(id, arguments, facts ? &*facts : nullptr, PlanContext{host, Host::Saturation(env)});
        if (auto* measurement = std::get_if<Measurement>(&plan)) {
            Host::Measure(*measurement, host, clip, env);
            return clip;
        }
        if (auto* filter = std::get_if<FilterPlan>(&plan)) return Host::Filter(clip, std::move(*filter), env);
        return 0;
    }

private:
    struct Positional {
        const Value& args;
        std::string Text(std::size_t k, const ParameterDescription& p) const {
            return args[static_cast<int>(k)].AsString(p.default_text.data());
        }
        int Int(std::size_t k, const ParameterDescription&, int fallback) const {
            return args[static_cast<int>(k)].AsInt(fallback);
        }
        bool Bool(std::size_t k, const ParameterDescription&, bool fallback) const {
            return args[static_cast<int>(k)].AsBool(fallback);
        }
        double Float(std::size_t k, const ParameterDescription&, double fallback) const {
            return args[static_cast<int>(k)].AsFloat(fallback);
        }
    };

    class ClipFacts final : public CreatorClip {
    public:
        ClipFacts(const typename Host::VideoInfo& vi, CreatorHost* host) : vi_(vi), host_(host) {}
        SampleFormat RequireFormat(const char* function, FormatsTaken taken) override {
            return Host::RequireFormat(function, taken, vi_, host_);
        }
        int Frames() const override { return vi_.num_frames; }
        bool HasSamples(const SampleFormat& format) const override {
            return ::HasSamples(vi_, format, Host::kChromaPlane);
        }

    private:
        typename Host::VideoInfo vi_;
        CreatorHost* host_;
    };
};
