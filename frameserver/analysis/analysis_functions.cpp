/*
 * Compares two histogram files, as a picture or as distance text, for script calls and for direct
 * callers. Both entry points open their inputs and test each for a scene histogram file. With
 * none, both files are read whole and compared once; otherwise ScenePairs hands out one pair per
 * scene until the scenes run out. The test has to come before the readers, since it consumes the
 * start of the stream and then rewinds it. The kinds of a pair are checked before it reaches
 * Picture or Distances, which look at one side's kind alone.
 */
#include "frameserver/analysis/analysis_functions.h"

#include <optional>
#include <string>
#include <vector>

#include "frameserver/analysis/histogram_distance.h"
#include "frameserver/analysis/match_picture.h"
#include "frameserver/analysis/scene_analysis.h"
#include "frameserver/environment/script_environment.h"
#include "histogram/histogram_file_kind.h"
#include "plugin/input_file.h"
#include "plugin/output_file.h"
#include "plugin/read_histogram_argument.h"
#include "scenes/scene_histogram_file.h"

using namespace avs25;

namespace {

// Both the name registered for scripts and the prefix of error messages, so a change here renames
// the function for its callers.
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

// A polar kind would get the YUV labels here, but Distances and Picture branch off for polar
// before they ask.
ChannelLabels LabelsOf(HistogramFileKind kind) {
    return kind == HistogramFileKind::kRGBChannel ? ChannelLabels::kRGB : ChannelLabels::kYUV;
}

// Whether the file is a scene histogram file, from its first bytes; the
// stream is then put back at its start.
bool IsSceneFile(InputFile& file, const char* function, IScriptEnvironment* env) {
    if (!file.IsOpen()) return false;  // its reader names the failure
    std::istream& in = file.Stream();
    char start[4096];
    in.read(start, sizeof start);
    const bool scenes =
        LooksLikeSceneHistogramFile(std::string_view(start, static_cast<std::size_t>(in.gcount())));
    // A file shorter than 4096 bytes leaves the end and fail bits set by the read above, and seekg
    // does not move the stream while the fail bit stands.
    in.clear();
    in.seekg(0);
    if (!in)
        RaiseReadError(env, function, "histogram file", file.Path(),
                       "it cannot be read from its start again");
    return scenes;
}

// Pairs of histograms to compare or draw, a pair per scene when either file
// is a scene histogram file: scene k of one with scene k of the other, or
// every scene with the ordinary file.
struct ScenePair {
    Scene scene;
    HistogramFile a;
    HistogramFile b;
};

// For each side exactly one of the reader and the whole histogram is set. At least one side must
// be a scene file, because Next takes both the scene and the end of the walk from a reader. The
// input files are held by reference and must outlive this object.
class ScenePairs {
public:
    ScenePairs(InputFile& a, InputFile& b, bool a_scenes, bool b_scenes, const char* function,
               IScriptEnvironment* env)
        : a_(a), b_(b), function_(function), env_(env) {
        if (a_scenes) a_reader_.emplace(a.Stream());
        if (b_scenes) b_reader_.emplace(b.Stream());
        // An ordinary file is read once, up front, so its errors are raised before the first pair
        // is asked for.
        if (!a_scenes) a_whole_ = ReadHistogramArgumentOfAnyKind(a, function, env);
        if (!b_scenes) b_whole_ = ReadHistogramArgumentOfAnyKind(b, function, env);
    }

    std::optional<ScenePair> Next() {
        std::optional<SceneHistogram> a = Read(a_reader_, a_);
        std::optional<SceneHistogram> b = Read(b_reader_, b_);
        // One scene file ended before the other. With 3 and 5 scenes this shows on the fourth
        // call, when a is empty and b holds its scene 4; three pairs have been returned by then.
        if (a_reader_ && b_reader_ && a.has_value() != b.has_value()) {
            const std::size_t a_count = Count(*a_reader_, a_), b_count = Count(*b_reader_, b_);
            const std::string message = std::string(function_) + ": '" + a_.Path() + "' has " +
                                        std::to_string(a_count) + " scenes and '" + b_.Path() + "' " +
                                        std::to_string(b_count) +
                                        "; scene k of one is compared with scene k "
                                        "of the other, so both must have as many";
            env_->ThrowError(message.c_str());
        }
        // Only a side with a reader can end the walk: an ordinary file gives no scene here, yet
        // its histogram stays available.
        if ((a_reader_ && !a) || (b_reader_ && !b)) return std::nullopt;
        // A scene's histogram is moved out, being used once, while the whole one is copied because
        // later scenes need it again. When both files have scenes, the scene reported is a's, and
        // b's is not compared with it.
        ScenePair pair{a ? a->scene : b->scene, a ? std::move(a->histogram) : *a_whole_,
                       b ? std::move(b->histogram) : *b_whole_};
        RequireOneKind(pair.a, pair.b, a_, b_, function_, env_);
        return pair;
    }

private:
    std::optional<SceneHistogram> Read(std::optional<SceneHistogramReader>& reader, InputFile& file) {
        if (!reader) return std::nullopt;
        try {
            return reader->Next();
        } catch (const SceneListInputError& error) {
            // No value is returned after this call, so it has to leave by throwing.
            RaiseReadError(env_, function_, "scene histogram file", file.Path(), error.what());
        }
    }
    // Reads the scenes still left, so that the size is the file's total and not the point where
    // the mismatch showed: 5 rather than 4 for a file of 5 scenes.
    std::size_t Count(SceneHistogramReader& reader, InputFile& file) {
        try {
            while (reader.NextScene()) {
            }
        } catch (const SceneListInputError& error) {
            RaiseReadError(env_, function_, "scene histogram file", file.Path(), error.what());
        }
        return reader.ScenesRead().size();
    }

    InputFile& a_;
    InputFile& b_;
    const char* function_;
    IScriptEnvironment* env_;
    std::optional<SceneHistogramReader> a_reader_, b_reader_;
    std::optional<HistogramFile> a_whole_, b_whole_;
};

// Only a's kind is tested, so the pair must have passed RequireOneKind first.
std::vector<ChannelDistance> Distances(const HistogramFile& a, const HistogramFile& b) {
    if (a.kind == HistogramFileKind::kPolar) return PolarHistogramDistance(a.Polar(), b.Polar());
    return ChannelHistogramDistance(a.Channels(), b.Channels(), LabelsOf(a.kind));
}

std::string Picture(const HistogramFile& source, const HistogramFile& target, const PictureNames& names) {
    if (source.kind == HistogramFileKind::kPolar)
        return PolarMatchPicture(source.Polar(), target.Polar(), names);
    return ChannelMatchPicture(source.Channels(), target.Channels(), LabelsOf(source.kind), names);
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
    const bool source_scenes = IsSceneFile(source_file, kMatchPicture, env);
    const bool target_scenes = IsSceneFile(target_file, kMatchPicture, env);
    const PictureNames names{source_path, target_path};
    if (source_scenes || target_scenes) {
        ScenePairs pairs(source_file, target_file, source_scenes, target_scenes, kMatchPicture, env);
        std::vector<ScenePicture> pictures;
        while (std::optional<ScenePair> pair = pairs.Next()) {
            pictures.push_back({pair->scene, Picture(pair->a, pair->b, names)});
        }
        // All pictures are gathered before this, so a mismatch found at a late scene raises its
        // error before anything is written to the stream or committed.
        picture.Stream() << StackScenePictures(pictures);
        picture.Commit();
        return;
    }
    const HistogramFile source = ReadHistogramArgumentOfAnyKind(source_file, kMatchPicture, env);
    const HistogramFile target = ReadHistogramArgumentOfAnyKind(target_file, kMatchPicture, env);
    RequireOneKind(source, target, source_file, target_file, kMatchPicture, env);
    picture.Stream() << Picture(source, target, names);
    picture.Commit();
}

std::string HistogramDistanceText(const std::string& a_path, const std::string& b_path,
                                  IScriptEnvironment* env) {
    InputFile a_file(a_path, kHistogramDistance, env);
    InputFile b_file(b_path, kHistogramDistance, env);
    const bool a_scenes = IsSceneFile(a_file, kHistogramDistance, env);
    const bool b_scenes = IsSceneFile(b_file, kHistogramDistance, env);
    if (a_scenes || b_scenes) {
        ScenePairs pairs(a_file, b_file, a_scenes, b_scenes, kHistogramDistance, env);
        std::vector<SceneDistances> rows;
        while (std::optional<ScenePair> pair = pairs.Next())
            rows.push_back({pair->scene, Distances(pair->a, pair->b)});
        return SceneDistanceTable(rows);
    }
    const HistogramFile a = ReadHistogramArgumentOfAnyKind(a_file, kHistogramDistance, env);
    const HistogramFile b = ReadHistogramArgumentOfAnyKind(b_file, kHistogramDistance, env);
    RequireOneKind(a, b, a_file, b_file, kHistogramDistance, env);
    return DistanceReport(Distances(a, b));
}

void RegisterAnalysisFunctions(ScriptEnvironment& env) {
    // Each "s" declares one string argument by position, three here and two below, which the
    // callbacks read from args[0] onward.
    env.AddFunction(kMatchPicture, "sss", CallMatchPicture, nullptr);
    env.AddFunction(kHistogramDistance, "ss", CallHistogramDistance, nullptr);
}
