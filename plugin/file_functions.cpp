#include "plugin/file_functions.h"

#include "histogram/deep_polar_histogram_file.h"
#include "histogram/settled_fractions.h"
#include "matching/deep_curve_file.h"
#include "matching/deep_match_curve.h"
#include "plugin/input_file.h"
#include "plugin/output_file.h"
#include "plugin/read_histogram_argument.h"
#include "plugin/source_target_output.h"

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
    SourceTargetOutput files(curve_path, source_path, target_path, kFunction, env);

    // The curves are always those of YUV histograms: files labelled R, G, B
    // are refused. The source's depth is the curves' (2^bits lines a block).
    const DeepChannelHistogram source =
        ReadChannelHistogramArgument(files.source, HistogramFileKind::kYUVChannel, kFunction, env);
    const DeepChannelHistogram target =
        ReadChannelHistogramArgument(files.target, HistogramFileKind::kYUVChannel, kFunction, env);
    WriteDeepCurveFile(files.output.Stream(), MatchDeepChannelCurves(source, target));
    files.output.Commit();
}
