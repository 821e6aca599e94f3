#include "frameserver/analysis/analysis_functions.h"

#include <string>

#include "frameserver/analysis/histogram_distance.h"
#include "frameserver/analysis/match_picture.h"
#include "frameserver/environment/script_environment.h"
#include "histogram/histogram_file_kind.h"
#include "plugin/input_file.h"
#include "plugin/output_file.h"
#include "plugin/read_histogram_argument.h"

using namespace avs25;

namespace {

constexpr const char* kMatchPicture = "MatchPicture";
constexpr const char* kHistogramDistance = "HistogramDistance";

// Both files read, then refused unless they are of one kind.
void RequireOneKind(const HistogramFile& a, const HistogramFile& b, const InputFile& a_file,
                    const InputFile& b_file, const char* function, IScriptEnvironment* env) {
    if (a.kind == b.kind) return;
    const std::string message = std::string(function) + ": cannot compare '" + a_file.Path() + "', " +
                                HistogramFileKindName(a.kind) + ", with '" + b_file.Path() + "', " +
                                HistogramFileKindName(b.kind) + "; both files must be of one kind";
    env->ThrowError(message.c_str());
}

ChannelLabels LabelsOf(HistogramFileKind kind) {
    return kind == HistogramFileKind::kRGBChannel ? ChannelLabels::kRGB : ChannelLabels::kYUV;
}

AVSValue CallMatchPicture(AVSValue args, void*, IScriptEnvironment* env) {
    WriteMatchPicture(args[0].AsString(""), args[1].AsString(""), args[2].AsString(""), env);
    return AVSValue(0);
}

AVSValue CallHistogramDistance(AVSValue args, void*, IScriptEnvironment* env) {
    return AVSValue(HistogramDistanceText(args[0].AsString(""), args[1].AsString(""), env));
}

}  // namespace

void WriteMatchPicture(const std::string& source_path, const std::string& target_path,
                       const std::string& picture_path, IScriptEnvironment* env) {
    InputFile source_file(source_path, kMatchPicture, env);
    InputFile target_file(target_path, kMatchPicture, env);
    OutputFile picture(picture_path, kMatchPicture, env);
    const HistogramFile source = ReadHistogramArgumentOfAnyKind(source_file, kMatchPicture, env);
    const HistogramFile target = ReadHistogramArgumentOfAnyKind(target_file, kMatchPicture, env);
    RequireOneKind(source, target, source_file, target_file, kMatchPicture, env);
    const PictureNames names{source_path, target_path};
    if (source.kind == HistogramFileKind::kPolar) {
        picture.Stream() << PolarMatchPicture(source.Polar(), target.Polar(), names);
    } else {
        picture.Stream() << ChannelMatchPicture(source.Channels(), target.Channels(), LabelsOf(source.kind),
                                                names);
    }
    picture.Commit();
}

std::string HistogramDistanceText(const std::string& a_path, const std::string& b_path,
                                  IScriptEnvironment* env) {
    InputFile a_file(a_path, kHistogramDistance, env);
    InputFile b_file(b_path, kHistogramDistance, env);
    const HistogramFile a = ReadHistogramArgumentOfAnyKind(a_file, kHistogramDistance, env);
    const HistogramFile b = ReadHistogramArgumentOfAnyKind(b_file, kHistogramDistance, env);
    RequireOneKind(a, b, a_file, b_file, kHistogramDistance, env);
    if (a.kind == HistogramFileKind::kPolar)
        return DistanceReport(PolarHistogramDistance(a.Polar(), b.Polar()));
    return DistanceReport(ChannelHistogramDistance(a.Channels(), b.Channels(), LabelsOf(a.kind)));
}

void RegisterAnalysisFunctions(ScriptEnvironment& env) {
    env.AddFunction(kMatchPicture, "sss", CallMatchPicture, nullptr);
    env.AddFunction(kHistogramDistance, "ss", CallHistogramDistance, nullptr);
}
