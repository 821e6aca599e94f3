#include "filters/yv12_apply_polar_curves.h"
#include "histogram/polar_histogram_file.h"
#include "matching/polar_matching.h"
#include "plugin/function_table.h"
#include "histogram/read_histogram_file.h"
#include "plugin/input_file.h"

namespace {

constexpr const char* kFunction = "PolarHuemimic";

PolarHistogram ReadHistogram(InputFile& file, IScriptEnvironment* env) {
    return ReadHistogramFile<PolarHistogram>(file, ReadPolarHistogramFile, kFunction, env);
}

}  // namespace

AVSValue CreatePolarHuemimic(AVSValue args, void*, IScriptEnvironment* env) {
    PClip clip = args[0].AsClip();
    InputFile source_file(args[1].AsString(""));
    InputFile target_file(args[2].AsString(""));
    // affectthird (args[5]) is accepted by the signature and has no effect.
    const PolarFlags flags{args[3].AsBool(true), args[4].AsBool(true)};
    if (!clip->GetVideoInfo().IsYV12()) env->ThrowError("PolarHuemimic requires YV12.");
    // The first file is read completely before the second is read.
    const PolarHistogram source = ReadHistogram(source_file, env);
    const PolarHistogram target = ReadHistogram(target_file, env);
    return new YV12ApplyPolarCurves(clip, MatchPolarCurves(source, target), flags, env);
}
