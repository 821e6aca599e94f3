/*
 * Plans the two functions that put a look-up table on an RGB clip. Each sets up its input files,
 * checks its options and the clip's format, and only then parses the files, so a wrong option is
 * refused before that work. The resulting Cube goes to CubeFilter, which makes a job of one cube
 * step and attaches the uses taken from the input files.
 */
#include "plugin/cube_plans.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

#include "histogram/histogram_input_error.h"
#include "histogram/joint_histogram_file.h"
#include "lut/cube.h"
#include "plugin/cube_step.h"
#include "plugin/frame_job_steps.h"
#include "plugin/input_file.h"
#include "plugin/read_histogram_argument.h"
#include "transfer/transfer_cube.h"
#include "transfer/transfer_lut.h"

namespace {

[[noreturn]] void Refuse(const PlanContext& context, const std::string& message) {
    context.host.ThrowError(message.c_str());
}

// An InputFile can exist without being open, so a failed open is reported here, after the caller
// has checked its options and the clip. Only CubeInputError becomes a read error; other exceptions
// pass through.
Cube ReadCubeArgument(InputFile& file, const char* function, const PlanContext& context) {
    constexpr const char* kWhat = "cube file";
    if (!file.IsOpen()) RaiseReadError(&context.host, function, kWhat, file.Path(), file.Failure());
    try {
        return ReadCube(file.Stream());
    } catch (const CubeInputError& error) {
        RaiseReadError(&context.host, function, kWhat, file.Path(), error.what());
    }
}

// "1.5", "-0.25": a strength as a script wrote it.
std::string NumberText(double value) {
    // Room for the longest "%g" text of a double, such as "-1.23457e+308" with its 13 characters.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The same context.level picks the step's kernels and goes into the job. `uses` is taken by value
// and moved into the plan, so callers hand over their list.
FilterPlan CubeFilter(const Cube& cube, CubeInterpolation interpolation, const SampleFormat& format,
                      const PlanContext& context, std::vector<FileUse> uses) {
    std::vector<PlaneStep> steps;
    steps.push_back(MakeCubeStep(cube, interpolation, format, context.level));
    return FilterPlan{JobOf(format, context.level, std::move(steps)), std::move(uses)};
}

}  // namespace

PlanResult PlanApplyCube(const FunctionArguments& arguments, CreatorClip* clip, const PlanContext& context) {
    static constexpr const char* kFunction = "ApplyCube";
    InputFile file(arguments.Text(1), kFunction, &context.host);
    // Parsed before the cube's dimensions are known, so a wrong name is refused even for a 1-D
    // cube, whose step does not use the interpolation.
    const std::optional<CubeInterpolation> interpolation = ParseCubeInterpolation(arguments.Text(2));
    if (!interpolation)
        Refuse(context, std::string(kFunction) + ": interpolation \"" + arguments.Text(2) +
                            "\" is not \"tetrahedral\" or \"trilinear\".");
    const SampleFormat format = clip->RequireFormat(kFunction, FormatsTaken::kRGB);
    const Cube cube = ReadCubeArgument(file, kFunction, context);
    std::vector<FileUse> uses;
    uses.push_back(file.TakeUse());
    return CubeFilter(cube, *interpolation, format, context, std::move(uses));
}

// Does in memory what a cube file would otherwise carry: two joint histograms become a
// TransferLut, that becomes a Cube, and from there the path is the same as ApplyCube's.
PlanResult PlanColorTransfer(const FunctionArguments& arguments, CreatorClip* clip,
                             const PlanContext& context) {
    static constexpr const char* kFunction = "ColorTransfer";
    InputFile source(arguments.Text(1), kFunction, &context.host);
    InputFile target(arguments.Text(2), kFunction, &context.host);
    const std::optional<TransferMethod> method = ParseTransferMethod(arguments.Text(3));
    if (!method)
        Refuse(context,
               std::string(kFunction) + ": method \"" + arguments.Text(3) + "\" is not \"idt\" or \"mkl\".");
    const int size = arguments.Int(4);
    if (size < kMinLutSize || size > kMaxLutSize)
        Refuse(context, std::string(kFunction) + ": size " + std::to_string(size) + " is not " +
                            std::to_string(kMinLutSize) + " to " + std::to_string(kMaxLutSize) + ".");
    const double strength = arguments.Float(5);
    // Negating the accepted range also refuses NaN, for which both comparisons are false;
    // `strength < 0.0 || strength > 1.0` would let it through.
    if (!(strength >= 0.0 && strength <= 1.0))
        Refuse(context, std::string(kFunction) + ": strength " + NumberText(strength) + " is not 0 to 1.");
    const SampleFormat format = clip->RequireFormat(kFunction, FormatsTaken::kRGB);
    const JointHistogram from = ReadJointHistogramArgument(source, kFunction, &context.host);
    const JointHistogram to = ReadJointHistogramArgument(target, kFunction, &context.host);

    TransferLut lut;
    try {
        lut = ComputeTransferLut(from, to, *method, size, strength);
    } catch (const HistogramInputError& error) {
        // Both handlers word the refusal alike and differ in the detail: Description() for a
        // histogram error, what() for an invalid argument.
        Refuse(context, std::string(kFunction) + ": cannot match '" + source.Path() + "' to '" +
                            target.Path() + "': " + error.Description() + ".");
    } catch (const std::invalid_argument& error) {
        Refuse(context, std::string(kFunction) + ": cannot match '" + source.Path() + "' to '" +
                            target.Path() + "': " + error.what() + ".");
    }
    std::vector<FileUse> uses;
    uses.push_back(source.TakeUse());
    uses.push_back(target.TakeUse());
    // The script has no interpolation argument here, so tetrahedral is fixed.
    return CubeFilter(TransferCube(lut, ""), CubeInterpolation::kTetrahedral, format, context,
                      std::move(uses));
}
