// One plan per script function, shared by every host: from the call's
// arguments and the clip's sample format, it opens the files in argument
// order, tests the format, reads and matches the histograms, and says what
// the host is to do: nothing more (the file functions have done their
// work), measure the clip's frames into a file, or build its one filter
// class over a frame job. Errors go out through the host's CreatorHost.
#pragma once

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/kernel_level.h"
#include "io/script_files.h"
#include "plugin/creator_host.h"
#include "plugin/frame_job.h"
#include "plugin/function_arguments.h"
#include "plugin/output_file.h"
#include "plugin/sample_format.h"
#include "scenes/scene_cut_detector.h"

class SaturationMaps;

// What a plan needs of the host's clip. The format test is the host's, as
// its refusals name formats in its own names.
class CreatorClip {
public:
    virtual ~CreatorClip() = default;
    // The clip's format when `function` takes it; otherwise raises the
    // function's refusal through the host.
    virtual SampleFormat RequireFormat(const char* function, FormatsTaken taken) = 0;
    virtual int Frames() const = 0;
    // Every channel's plane holds at least one sample.
    virtual bool HasSamples(const SampleFormat& format) const = 0;
};

// The sampled frames of the clip counted into its file, which is written
// when they are (plugin/measurement.h). The scene kinds
// (plugin/scene_measurement.h) write a scene list, or a scene histogram file
// over the given scenes or, when none are given, the cuts detected.
struct Measurement {
    enum class Kind { kChannel, kPolar, kJoint, kSceneList, kSceneChannel, kScenePolar };
    Kind kind = Kind::kChannel;
    SampleFormat format;
    int frames = 0;
    int every = 1;
    std::unique_ptr<OutputFile> output;
    SceneCutSettings cut_settings{};
    std::optional<SceneList> scenes{};  // the cuts given
};

// A filter over the clip, holding the files it was built from in use while
// it lives, where the host keeps such a record.
struct FilterPlan {
    FrameJob job;
    std::vector<FileUse> files_in_use;
};

// The file functions leave nothing to do.
struct Done {};

using PlanResult = std::variant<Done, Measurement, FilterPlan>;

// What the plans take of the host's script environment.
struct PlanContext {
    CreatorHost& host;
    // The environment's SaturationGamma tables.
    SaturationMaps& saturation;
    KernelLevel level = ChooseKernelLevel();
};

// `clip` is null for the functions that take none.
PlanResult PlanFunction(FunctionId id, const FunctionArguments& arguments, CreatorClip* clip,
                        const PlanContext& context);
