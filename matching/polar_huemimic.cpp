#include "plugin/filters/yv12_apply_polar_curves.h"
#include "matching/polar_matching.h"
#include "plugin/function_table.h"
#include "plugin/read_histogram_argument.h"
#include "plugin/input_file.h"

namespace {

constexpr const char* kFunction = "PolarHuemimic";

}  // namespace

AVSValue CreatePolarHuemimic(AVSValue args, void*, IScriptEnvironment* env) {
    PClip clip = args[0].AsClip();
    InputFile source_file(args[1].AsString(""), "PolarHuemimic", env);
    InputFile target_file(args[2].AsString(""), "PolarHuemimic", env);
    // affectthird (args[5]) is accepted by the signature and has no effect.
    const PolarFlags flags{args[3].AsBool(true), args[4].AsBool(true)};
    if (!clip->GetVideoInfo().IsYV12()) env->ThrowError("PolarHuemimic requires YV12.");
    // The first file is read completely before the second is read.
    const PolarHistogram source = ReadPolarHistogramArgument(source_file, kFunction, env);
    const PolarHistogram target = ReadPolarHistogramArgument(target_file, kFunction, env);
    return new YV12ApplyPolarCurves(clip, MatchPolarCurves(source, target), flags, env);
}
