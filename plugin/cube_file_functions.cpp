/*
 * Turns two histogram files into a `.cube` file, by a joint transfer or by channel curves. Both
 * writers set up a SourceTargetOutput, read source and then target from it, compute, write to its
 * output stream and end with Commit. Refusals go through the host's ThrowError, which unwinds the
 * writer before it reaches Commit.
 */
#include "plugin/cube_file_functions.h"

#include <cstdio>
#include <optional>
#include <stdexcept>

#include "histogram/histogram_file_kind.h"
#include "histogram/joint_histogram_file.h"
#include "matching/curve_cube.h"
#include "plugin/input_file.h"
#include "plugin/output_file.h"
#include "plugin/read_histogram_argument.h"
#include "plugin/source_target_output.h"
#include "transfer/transfer_cube.h"
#include "transfer/transfer_lut.h"

namespace {

// "%g" keeps six significant digits and drops trailing zeros, so 1.5 prints as "1.5" where
// std::to_string would give "1.500000".
std::string NumberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Being [[noreturn]], it lets callers go on without an else: CheckedMethod dereferences its
// optional after this call.
[[noreturn]] void Refuse(CreatorHost* env, const std::string& message) { env->ThrowError(message.c_str()); }

// Checks method, then size, then strength, so when several are wrong the first of these is the one
// reported.
TransferMethod CheckedMethod(const TransferCubeArguments& arguments, const char* function, CreatorHost* env) {
    const std::optional<TransferMethod> method = ParseTransferMethod(arguments.method);
    if (!method)
        Refuse(env, std::string(function) + ": method must be \"idt\" or \"mkl\", not \"" + arguments.method +
                        "\".");
    // The bounds count points per axis, and the table grows with their cube: 33 points make 35937
    // entries.
    if (arguments.size < kMinLutSize || arguments.size > kMaxLutSize)
        Refuse(env, std::string(function) + ": size must be " + std::to_string(kMinLutSize) + " to " +
                        std::to_string(kMaxLutSize) + " points per axis, not " +
                        std::to_string(arguments.size) + ".");
    // Written so that NaN fails too.
    if (!(arguments.strength >= 0.0 && arguments.strength <= 1.0))
        Refuse(env, std::string(function) + ": strength must be 0 to 1, not " +
                        NumberText(arguments.strength) + ".");
    return *method;
}

}  // namespace

// Checks the arguments before it reads either histogram, so a wrong option is reported without
// parsing the files.
void WriteTransferCubeFile(const std::string& cube_path, const std::string& source_path,
                           const std::string& target_path, const TransferCubeArguments& arguments,
                           CreatorHost* env) {
    static constexpr const char* kFunction = "WriteTransferCube";
    SourceTargetOutput files(cube_path, source_path, target_path, kFunction, env);
    const TransferMethod method = CheckedMethod(arguments, kFunction, env);

    const JointHistogram source = ReadJointHistogramArgument(files.source, kFunction, env);
    const JointHistogram target = ReadJointHistogramArgument(files.target, kFunction, env);
    try {
        // Compared apart from the computation, so that differing bins get a message of their own
        // that names both files.
        CheckSameJointBins(source, target);
    } catch (const HistogramInputError& error) {
        Refuse(env, std::string(kFunction) + ": the joint histogram files '" + source_path + "' and '" +
                        target_path + "' do not match: " + error.Description() + ".");
    }
    // Declared outside the try block because the cube is written from it after the handlers.
    TransferLut lut;
    try {
        lut = ComputeTransferLut(source, target, method, arguments.size, arguments.strength);
    } catch (const std::invalid_argument& error) {
        // The arguments were checked above; what is left is of the files.
        Refuse(env, std::string(kFunction) + ": cannot match '" + source_path + "' to '" + target_path +
                        "': " + error.what() + ".");
    }
    // The default MeasuredRgb stands for a matrix and range that are not known.
    WriteTransferCube(files.output.Stream(), lut,
                      TransferCubeInfo{method, arguments.strength, MeasuredRgb{}});
    files.output.Commit();
}

void WriteCurveCubeFile(const std::string& cube_path, const std::string& source_path,
                        const std::string& target_path, CreatorHost* env) {
    static constexpr const char* kFunction = "WriteCurveCube";
    SourceTargetOutput files(cube_path, source_path, target_path, kFunction, env);

    // Channel files carry no tag of the clip's layout but their labels: R,
    // G, B rows come from RGB clips, Y, U, V rows from YUV ones.
    const auto read_rgb = [&](InputFile& file) {
        // Read as whatever kind it is, so that the refusal can name the kind found; the kind is
        // checked before Channels() is taken.
        HistogramFile read = ReadHistogramArgumentOfAnyKind(file, kFunction, env);
        if (read.kind != HistogramFileKind::kRGBChannel)
            RaiseReadError(env, kFunction, "histogram file", file.Path(),
                           std::string("it is ") + HistogramFileKindName(read.kind) +
                               "; WriteCurveCube takes the channel histogram files of RGB clips (R, G, B), "
                               "whose curves are a cube's columns");
        return read.Channels();
    };
    // The source is read first, so if both files are unfit the error names the source.
    const DeepChannelHistogram source = read_rgb(files.source);
    const DeepChannelHistogram target = read_rgb(files.target);
    WriteCube(
        files.output.Stream(), CurveCubeOfHistograms(source, target),
        {"Huemimic channel curves of RGB channel histograms, one entry per level of the source's depth"});
    files.output.Commit();
}
