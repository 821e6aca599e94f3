/*
 * Turns a call, given as a function id and its arguments, into a result for the host: a
 * measurement still to be run, a filter's job with the uses of its files, or Done when the work
 * was finished while planning. PlanFunction picks the plan from a table, and the plans read
 * arguments by their positions in the function's description. Curves are read after the format
 * test, since they depend on the format, and the steps are built last, for that format and the
 * context's kernel level.
 */
#include "plugin/function_plans.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "kernels/channel_flags.h"
#include "matching/match_curve.h"
#include "plugin/count_sampled_frames.h"
#include "plugin/cube_file_functions.h"
#include "plugin/cube_plans.h"
#include "plugin/curve_map_file.h"
#include "plugin/file_functions.h"
#include "plugin/frame_job_steps.h"
#include "plugin/input_file.h"
#include "plugin/matching_steps.h"
#include "plugin/saturation_maps.h"
#include "plugin/scene_plans.h"

namespace {

// Every creator takes its clip first, then opens its files in argument
// order, reads the other arguments and tests the clip's format: in each plan
// below, the files are opened before the format is tested, so that an output
// is created (or its refusal raised) first.

using Plan = PlanResult (*)(const FunctionArguments&, CreatorClip*, const PlanContext&);

// The InputFile objects end with the plan that opened them, so what the result needs of them is
// taken here, in the order given.
std::vector<FileUse> UsesOf(std::initializer_list<InputFile*> files) {
    std::vector<FileUse> uses;
    for (InputFile* file : files) uses.push_back(file->TakeUse());
    return uses;
}

// Shared by the channel, polar and joint plans. Counts nothing: the result carries what the
// counting will need, including ownership of the output. Position 1 must be the path and position
// 2 the sampling step, as in the descriptions of these functions. If a later test raises, the
// unique_ptr destroys the output on the way out.
PlanResult PlanMeasuring(const char* function, Measurement::Kind kind, FormatsTaken taken,
                         const FunctionArguments& arguments, CreatorClip* clip, const PlanContext& context) {
    auto output = std::make_unique<OutputFile>(arguments.Text(1), function, &context.host);
    const int every = arguments.Int(2);
    const SampleFormat format = clip->RequireFormat(function, taken);
    RequireSampling(context.host, function, every, clip->Frames());
    return Measurement{kind, format, clip->Frames(), every, std::move(output)};
}

PlanResult PlanWriteHistogram(const FunctionArguments& arguments, CreatorClip* clip,
                              const PlanContext& context) {
    static constexpr const char* kFunction = "WriteHistogram";
    PlanResult plan = PlanMeasuring(kFunction, Measurement::Kind::kChannel, FormatsTaken::kYUVOrRGB,
                                    arguments, clip, context);
    // PlanMeasuring returns nothing but a Measurement, so this std::get cannot fail.
    if (!clip->HasSamples(std::get<Measurement>(plan).format))
        context.host.ThrowError("WriteHistogram: the clip's frames have no samples to measure.");
    return plan;
}

PlanResult PlanWritePolarHistogram(const FunctionArguments& arguments, CreatorClip* clip,
                                   const PlanContext& context) {
    return PlanMeasuring("WritePolarHistogram", Measurement::Kind::kPolar, FormatsTaken::kYUV, arguments,
                         clip, context);
}

// The copy is made during planning, which leaves only Done to return; the clip goes unused because
// the function takes none.
PlanResult PlanCopyPolarHistogram(const FunctionArguments& arguments, CreatorClip*,
                                  const PlanContext& context) {
    CopyPolarHistogramFile(arguments.Text(0), arguments.Text(1), &context.host);
    return Done{};
}

PlanResult PlanWriteHuemimicCurve(const FunctionArguments& arguments, CreatorClip*,
                                  const PlanContext& context) {
    WriteHuemimicCurveFile(arguments.Text(0), arguments.Text(1), arguments.Text(2), &context.host);
    return Done{};
}

// Positions 1 and 2 are the paths and 3 to 5 the flags, position 0 being the clip. One deep curve
// set serves every accepted format here, 8-bit ones included, as ChannelCurveSteps is given the
// format.
PlanResult PlanHuemimic(const FunctionArguments& arguments, CreatorClip* clip, const PlanContext& context) {
    static constexpr const char* kFunction = "Huemimic";
    InputFile source(arguments.Text(1), kFunction, &context.host);
    InputFile target(arguments.Text(2), kFunction, &context.host);
    const ChannelFlags flags{arguments.Bool(3), arguments.Bool(4), arguments.Bool(5)};
    const SampleFormat format = clip->RequireFormat(kFunction, FormatsTaken::kYUVOrRGB);
    // The clip's format decides which labels the files must carry.
    const DeepChannelCurveSet curves =
        ReadHuemimicCurves(source, target, format.IsRGB(), format.bits, &context.host);
    // Braced initialisers are evaluated left to right, so the job is built before the files' uses
    // are taken.
    return FilterPlan{JobOf(format, context.level, ChannelCurveSteps(curves, flags, format, context.level)),
                      UsesOf({&source, &target})};
}

PlanResult PlanPolarHuemimic(const FunctionArguments& arguments, CreatorClip* clip,
                             const PlanContext& context) {
    static constexpr const char* kFunction = "PolarHuemimic";
    InputFile source(arguments.Text(1), kFunction, &context.host);
    InputFile target(arguments.Text(2), kFunction, &context.host);
    // affectthird is taken by the signature and has no effect.
    const PolarFlags flags{arguments.Bool(3), arguments.Bool(4)};
    const SampleFormat format = clip->RequireFormat(kFunction, FormatsTaken::kYUV);
    const DeepPolarCurveSet curves = ReadPolarHuemimicCurves(source, target, format.bits, &context.host);

    return FilterPlan{JobOf(format, context.level, PolarCurveSteps(curves, flags, format, context.level)),
                      UsesOf({&source, &target})};
}

PlanResult PlanApplyAMP(const FunctionArguments& arguments, CreatorClip* clip, const PlanContext& context) {
    static constexpr const char* kFunction = "ApplyAMP";
    InputFile file(arguments.Text(1), kFunction, &context.host, /*binary=*/true);
    const SampleFormat format = clip->RequireFormat(kFunction, FormatsTaken::kEightBitYUVOrRGB);
    const Curve curve = ReadCurveMap(file, &context.host);
    const ChannelCurveSet curves{curve, curve, curve};
    // The call has no flag arguments, so the flags follow from whether the clip is RGB.
    return FilterPlan{JobOf(format, context.level,
                            ChannelCurveSteps(curves, ApplyAMPFlags(format.IsRGB()), format, context.level)),
                      UsesOf({&file})};
}

// Opens no file, so its list of uses is empty. The two numbers reach the job by one of two routes,
// chosen by bit depth.
PlanResult PlanSaturationGamma(const FunctionArguments& arguments, CreatorClip* clip,
                               const PlanContext& context) {
    const double gamma = arguments.Float(1);
    const double fixed = arguments.Float(2);
    const SampleFormat format = clip->RequireFormat("SaturationGamma", FormatsTaken::kYUV);
    std::vector<PlaneStep> steps;
    if (format.IsDeep()) {
        // The only step of a deep job: the scale is computed from both numbers, with no table and
        // no luma step.
        steps.push_back(ChromaScaleStep{format.bits, SaturationRadiusScale(gamma, fixed, context.level)});
    } else {
        // The environment's table of the power, shared by every filter made with it.
        steps = PolarCurveSteps(IdentityCurve(), context.saturation.Table(gamma, fixed),
                                kSaturationGammaFlags, context.level);
    }
    return FilterPlan{JobOf(format, context.level, std::move(steps)), {}};
}

PlanResult PlanWriteJointHistogram(const FunctionArguments& arguments, CreatorClip* clip,
                                   const PlanContext& context) {
    PlanResult plan = PlanMeasuring("WriteJointHistogram", Measurement::Kind::kJoint, FormatsTaken::kRGB,
                                    arguments, clip, context);
    // A file of no occupied bin would be refused by every reader.
    if (!clip->HasSamples(std::get<Measurement>(plan).format))
        context.host.ThrowError("WriteJointHistogram: the clip's frames have no samples to measure.");
    return plan;
}

PlanResult PlanWriteTransferCube(const FunctionArguments& arguments, CreatorClip*,
                                 const PlanContext& context) {
    // Method, size and strength come from positions 3 to 5. Absent ones were already replaced by
    // the described defaults, "idt", 33 and 1, when the arguments were read, so none is repeated
    // here.
    WriteTransferCubeFile(arguments.Text(0), arguments.Text(1), arguments.Text(2),
                          {arguments.Text(3), arguments.Int(4), arguments.Float(5)}, &context.host);
    return Done{};
}

PlanResult PlanWriteCurveCube(const FunctionArguments& arguments, CreatorClip*, const PlanContext& context) {
    WriteCurveCubeFile(arguments.Text(0), arguments.Text(1), arguments.Text(2), &context.host);
    return Done{};
}

// In the order of FunctionId.
constexpr Plan kPlans[] = {
    PlanWriteHistogram,
    PlanWritePolarHistogram,
    PlanCopyPolarHistogram,
    PlanWriteHuemimicCurve,
    PlanHuemimic,
    PlanPolarHuemimic,
    PlanApplyAMP,
    PlanSaturationGamma,
    // The joint histogram and the cubes.
    PlanWriteJointHistogram,
    PlanWriteTransferCube,
    PlanWriteCurveCube,
    PlanApplyCube,
    PlanColorTransfer,
    // The scenes.
    PlanWriteSceneList,
    PlanWriteSceneHistograms,
    PlanWritePolarSceneHistograms,
    PlanSceneHuemimic,
    PlanScenePolarHuemimic,
};
// Compares lengths only: a missing plan stops the build, but two plans of the wrong order would
// compile and answer each other's calls. A new function therefore needs the same place in
// FunctionId, the descriptions and this table.
static_assert(std::size(kPlans) == kFunctionDescriptions.size(), "a plan for every description");

}  // namespace

// The id is an index with no range test: kHuemimic is 4 and picks the fifth entry, PlanHuemimic.
// The arguments must have been read for the same id, or a plan may ask a position for a type it
// does not hold. `clip` must not be null for a function that takes one, since the plans above use
// it untested.
PlanResult PlanFunction(FunctionId id, const FunctionArguments& arguments, CreatorClip* clip,
                        const PlanContext& context) {
    return kPlans[static_cast<std::size_t>(id)](arguments, clip, context);
}
