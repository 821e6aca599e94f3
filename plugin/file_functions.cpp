#include "plugin/file_functions.h"

#include "histogram/deep_polar_histogram_file.h"
#include "histogram/settled_fractions.h"
#include "matching/deep_curve_file.h"
#include "matching/deep_match_curve.h"
#include "plugin/input_file.h"
#include "plugin/output_file.h"
#include "plugin/read_histogram_argument.h"

void CopyPolarHistogramFile(const std::string& input_path, const std::string& output_path, CreatorHost* env) {
    static constexpr const char* kFunction = "CopyPolarHistogram";
    InputFile input(input_path, kFunction, env);
    // The output is written only on Commit, after the whole input has been
    // read, so the input may also be the output.
    OutputFile output(output_path, kFunction, env, &input);

    // The copy keeps the file's depth. Its values are settled, so that a copy
    // of the copy is the copy: normalising the rounded values once more would
    // otherwise move some of them by a last digit, copy after copy.
    DeepPolarHistogram histogram = ReadPolarHistogramArgument(input, kFunction, env);
    SettlePrintedFractions(histogram.luma);
    SettlePrintedFractions(histogram.chroma.Cells());

    WriteDeepPolarHistogramFile(output.Stream(), histogram);
    output.Commit();
}

void WriteHuemimicCurveFile(const std::string& curve_path, const std::string& source_path,
                            const std::string& target_path, CreatorHost* env) {
    static constexpr const char* kFunction = "WriteHuemimicCurve";
    // The inputs are known to the host before the output opens, which
    // refuses to replace one of them with curves.
    InputFile source_file(source_path, kFunction, env);
    InputFile target_file(target_path, kFunction, env);
    OutputFile curve_file(curve_path, kFunction, env);

    // The curves are always those of YUV histograms: files labelled R, G, B
    // are refused. The source's depth is the curves' (2^bits lines a block).
    const DeepChannelHistogram source =
        ReadChannelHistogramArgument(source_file, HistogramFileKind::kYUVChannel, kFunction, env);
    const DeepChannelHistogram target =
        ReadChannelHistogramArgument(target_file, HistogramFileKind::kYUVChannel, kFunction, env);
    WriteDeepCurveFile(curve_file.Stream(), MatchDeepChannelCurves(source, target));
    curve_file.Commit();
}
