/*
 * Turns the arguments of the scene functions into plans: a Measurement for those that write a
 * file, a FilterPlan for those that match a clip. Faults go to the host as errors that do not
 * return, so code after a check relies on what it tested. The measuring planners open their output
 * first, then test settings and clip, and read a cuts file last. The matching planners open both
 * inputs, compute one curve set per scene, and add each set's steps to a FrameJob at its scene's
 * first frame.
 */
#include "plugin/scene_plans.h"

#include <cctype>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>

#include "histogram/histogram_file_text.h"
#include "histogram/histogram_input_error.h"
#include "kernels/channel_flags.h"
#include "matching/deep_match_curve.h"
#include "matching/strength.h"
#include "plugin/count_sampled_frames.h"
#include "plugin/frame_job_steps.h"
#include "plugin/input_file.h"
#include "plugin/matching_steps.h"
#include "scenes/scene_histogram_file.h"
#include "scenes/scene_matching.h"

namespace {

// Arguments, as the other plans do, by position: for the measuring
// functions clip, path, then (scene histograms) every and cuts, then the
// detector's threshold and min_scene.
constexpr std::size_t kSceneListThreshold = 2;
constexpr std::size_t kSceneListMinScene = 3;
// Positions 2 and 3 hold every and cuts here but threshold and min_scene for the scene list, so
// the two sets of constants cannot stand in for each other.
constexpr std::size_t kEvery = 2;
constexpr std::size_t kCuts = 3;
constexpr std::size_t kThreshold = 4;
constexpr std::size_t kMinScene = 5;
// For the matching functions, where positions 1 and 2 are the files and 3 to 5 the channel
// switches.
constexpr std::size_t kStrength = 6;

// Callers put no return after this and carry on as if the refused value were ruled out, so
// ThrowError must not return.
[[noreturn]] void Refuse(CreatorHost& host, const std::string& message) { host.ThrowError(message.c_str()); }

// The classic locale keeps the decimal point a point under any global locale. A stream also shows
// small values that std::to_string would round away: -1e-9 gives "-1e-09", not "-0.000000".
std::string Number(double value) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

SceneCutSettings CutSettings(const char* function, double threshold, int min_scene, CreatorHost& host) {
    // NaN compares false with 0.0, so the sign test alone would let it through.
    if (!std::isfinite(threshold) || threshold < 0.0) {
        Refuse(host, std::string(function) + ": threshold must be 0 (the adaptive threshold) or more, not " +
                         Number(threshold));
    }
    if (min_scene < 1)
        Refuse(host,
               std::string(function) + ": min_scene must be 1 or more, not " + std::to_string(min_scene));
    return {threshold, min_scene};
}

void RequireSamples(const char* function, CreatorClip& clip, const SampleFormat& format, CreatorHost& host) {
    if (!clip.HasSamples(format))
        Refuse(host, std::string(function) + ": the clip's frames have no samples to measure.");
}

// Shared by the channel and polar histogram functions, which differ only in name, kind and formats
// taken. The order of the checks decides which fault is reported when there are several.
PlanResult PlanSceneHistograms(const char* function, Measurement::Kind kind, FormatsTaken taken,
                               const FunctionArguments& arguments, CreatorClip* clip,
                               const PlanContext& context) {
    CreatorHost& host = context.host;
    auto output = std::make_unique<OutputFile>(arguments.Text(1), function, &host);
    const int every = arguments.Int(kEvery);
    std::optional<InputFile> cuts;
    // An empty path leaves `cuts` unset, and so `scenes` unset in the measurement, which
    // RunSceneMeasurement takes as the request to detect the cuts itself.
    if (!arguments.Text(kCuts).empty()) cuts.emplace(arguments.Text(kCuts), function, &host);
    const SceneCutSettings settings =
        CutSettings(function, arguments.Float(kThreshold), arguments.Int(kMinScene), host);
    const SampleFormat format = clip->RequireFormat(function, taken);
    RequireSampling(host, function, every, clip->Frames());
    RequireSamples(function, *clip, format, host);

    Measurement measurement{kind, format, clip->Frames(), every, std::move(output), settings, std::nullopt};
    if (cuts) {
        static constexpr const char* kWhat = "scene file";
        // The file was opened further up, but its failure is raised only here, so a bad threshold
        // or clip format is reported before an unreadable cuts file.
        if (!cuts->IsOpen()) RaiseReadError(&host, function, kWhat, cuts->Path(), cuts->Failure());
        SceneList scenes;
        try {
            scenes = ReadSceneCuts(cuts->Stream());
        } catch (const SceneListInputError& error) {
            RaiseReadError(&host, function, kWhat, cuts->Path(), error.what());
        }
        // A second try block because both steps throw the same type: a fault above belongs to the
        // file's text, one here to its fit with this clip, and the messages differ.
        try {
            CheckSceneListCoversClip(scenes, clip->Frames());
        } catch (const SceneListInputError& error) {
            Refuse(host, std::string(function) + ": the scenes of '" + cuts->Path() +
                             "' do not fit the clip of " + std::to_string(clip->Frames()) +
                             " frames: " + error.what());
        }
        measurement.scenes = std::move(scenes);
    }
    return measurement;
}

// The start of a file, up to its first word, so that a scene file is told
// from an ordinary one before either reader takes it.
std::string FirstWord(std::istream& in) {
    // What is read here is consumed, leading whitespace included, so the caller must pass the
    // result on to the reader that takes the file. From "\n abc def" it returns "\n abc" and
    // leaves the stream at the second blank. An empty file gives an empty string.
    std::string start;
    int c = 0;
    while ((c = in.peek()) != std::char_traits<char>::eof() && std::isspace(c) != 0 && start.size() < 4096)
        start.push_back(static_cast<char>(in.get()));
    // The limit covers both loops together: after 4000 blanks at most 96 characters of the word
    // are taken, so a file without whitespace is not read whole.
    while ((c = in.peek()) != std::char_traits<char>::eof() && std::isspace(c) == 0 && start.size() < 4096)
        start.push_back(static_cast<char>(in.get()));
    return start;
}

// The target in the form its file turned out to have: OpenTarget fills exactly one of the two
// members or raises an error.
struct SceneTarget {
    std::optional<SceneHistogramReader> scenes;
    std::optional<HistogramFile> histogram;

    // The pointers lead into this object, so it must stay in place, its members not replaced,
    // while the result is in use.
    SceneMatchTarget AsTarget() { return {scenes ? &*scenes : nullptr, histogram ? &*histogram : nullptr}; }
};

constexpr const char* kSceneFile = "scene histogram file";

void OpenTarget(SceneTarget& target, InputFile& file, HistogramFileKind kind, const char* function,
                const char* wanted, CreatorHost& host) {
    // The file may take either form, so it is called a plain histogram file until its first word
    // has been seen.
    if (!file.IsOpen()) RaiseReadError(&host, function, "histogram file", file.Path(), file.Failure());
    std::string start = FirstWord(file.Stream());
    if (LooksLikeSceneHistogramFile(start)) {
        // The reader is given the consumed start along with the stream. Blocks are read from that
        // stream later, so `file` must outlive the reader.
        target.scenes.emplace(file.Stream(), kind, std::move(start));
        return;
    }
    std::string reason;
    try {
        // Putting the consumed start back in front makes the text whole again for detection and
        // parsing.
        const std::string text = start + ReadHistogramFileText(file.Stream());
        const HistogramFileKind found = DetectHistogramFileKind(text);
        // Only polar against channel files is tested. A file detected as YUV channels passes when
        // `kind` is RGB channels, and is then read as `kind`.
        if ((found == HistogramFileKind::kPolar) != (kind == HistogramFileKind::kPolar)) {
            reason = std::string("it is ") + HistogramFileKindName(found) + "; " + function + " takes " +
                     wanted + " files";
        } else {
            target.histogram = ReadHistogramFileAs(text, kind);
            return;
        }
    } catch (const HistogramInputError& error) {
        reason = error.Description();
    }
    // Reached with `reason` set, either by a file of the wrong kind or by text the parser refused;
    // both successful paths have returned.
    RaiseReadError(&host, function, "histogram file", file.Path(), reason);
}

// Each scene's curves from the two files, the faults named with the file at
// fault: both are read block by block, a source block before its target one.
template <typename CurveSets, typename Match>
CurveSets MatchSceneFiles(const char* function, InputFile& source_file, InputFile& target_file,
                          HistogramFileKind kind, const char* wanted, int frames, double strength,
                          CreatorHost& host, Match match) {
    // Tested before the target is touched, so when neither file opens, the source is the one
    // reported.
    if (!source_file.IsOpen())
        RaiseReadError(&host, function, kSceneFile, source_file.Path(), source_file.Failure());
    SceneTarget target;
    OpenTarget(target, target_file, kind, function, wanted, host);
    SceneHistogramReader source(source_file.Stream(), kind);
    try {
        // The readers and the target are locals of this function, so the curve sets returned must
        // not refer to them.
        return match(source, target.AsTarget(), frames, strength);
    } catch (const SceneFileInputError& error) {
        // One exception type serves both files; InTarget() picks the path, so the user is sent to
        // the file at fault.
        RaiseReadError(&host, function, kSceneFile, (error.InTarget() ? target_file : source_file).Path(),
                       error.what());
    } catch (const SceneListInputError& error) {
        Refuse(host, std::string(function) + ": the scenes of '" + source_file.Path() +
                         "' do not cover the clip of " + std::to_string(frames) + " frames: " + error.what());
    } catch (const SceneMatchError& error) {
        Refuse(host, std::string(function) + ": '" + source_file.Path() + "' does not fit '" +
                         target_file.Path() + "': " + error.what());
    }
}

// The source's levels index the clip's samples, so its depth must be theirs.
void RequireClipDepth(const char* function, int source_bits, int clip_bits, const InputFile& source,
                      CreatorHost& host) {
    // For example, levels measured at 8 bits run from 0 to 255 and cannot index 10-bit samples,
    // which reach 1023.
    try {
        CheckSourceDepth(source_bits, clip_bits);
    } catch (const DepthMismatchError& error) {
        Refuse(host, std::string(function) + ": " + error.what() + " ('" + source.Path() +
                         "'); measure the source at the clip's depth");
    }
}

double Strength(const char* function, const FunctionArguments& arguments, CreatorHost& host) {
    const double strength = arguments.Float(kStrength);
    // An empty text means the strength is accepted; otherwise it is the whole message, function
    // name included.
    const std::string refusal = StrengthRefusal(function, strength);
    if (!refusal.empty()) Refuse(host, refusal);
    return strength;
}

std::vector<FileUse> UsesOf(InputFile& source, InputFile& target) {
    // Filled by push_back, since a braced list would copy its elements rather than move them.
    std::vector<FileUse> uses;
    uses.push_back(source.TakeUse());
    uses.push_back(target.TakeUse());
    return uses;
}

}  // namespace

PlanResult PlanWriteSceneList(const FunctionArguments& arguments, CreatorClip* clip,
                              const PlanContext& context) {
    static constexpr const char* kFunction = "WriteSceneList";
    CreatorHost& host = context.host;
    auto output = std::make_unique<OutputFile>(arguments.Text(1), kFunction, &host);
    const SceneCutSettings settings =
        CutSettings(kFunction, arguments.Float(kSceneListThreshold), arguments.Int(kSceneListMinScene), host);
    const SampleFormat format = clip->RequireFormat(kFunction, FormatsTaken::kYUVOrRGB);
    RequireSampling(host, kFunction, 1, clip->Frames());
    RequireSamples(kFunction, *clip, format, host);
    // The step is 1 because RunSceneMeasurement feeds the detector each frame of the clip, and the
    // scenes stay unset because they are the result.
    return Measurement{
        Measurement::Kind::kSceneList, format, clip->Frames(), 1, std::move(output), settings, std::nullopt};
}

PlanResult PlanWriteSceneHistograms(const FunctionArguments& arguments, CreatorClip* clip,
                                    const PlanContext& context) {
    return PlanSceneHistograms("WriteSceneHistograms", Measurement::Kind::kSceneChannel,
                               FormatsTaken::kYUVOrRGB, arguments, clip, context);
}

PlanResult PlanWritePolarSceneHistograms(const FunctionArguments& arguments, CreatorClip* clip,
                                         const PlanContext& context) {
    return PlanSceneHistograms("WritePolarSceneHistograms", Measurement::Kind::kScenePolar,
                               FormatsTaken::kYUV, arguments, clip, context);
}

namespace {

// The scene matching functions: the two files opened in argument order, the
// strength and the clip's format tested, each scene's curves matched, and a
// job giving each scene's frames the steps of its curves. `yuv_kind` is the
// files' kind for a YUV clip (an RGB clip's are channel histograms).
template <typename CurveSet, typename Match, typename StepsOf>
PlanResult PlanSceneMatching(const char* function, FormatsTaken taken, HistogramFileKind yuv_kind,
                             const char* wanted, Match match, const FunctionArguments& arguments,
                             CreatorClip* clip, const PlanContext& context, const StepsOf& steps_of) {
    CreatorHost& host = context.host;
    InputFile source(arguments.Text(1), function, &host);
    InputFile target(arguments.Text(2), function, &host);
    const double strength = Strength(function, arguments, host);
    const SampleFormat format = clip->RequireFormat(function, taken);
    // A function taking only YUV has had RGB clips refused by RequireFormat just above, so
    // `yuv_kind` then holds for both files.
    const HistogramFileKind kind = format.IsRGB() ? HistogramFileKind::kRGBChannel : yuv_kind;
    const auto curves = MatchSceneFiles<SceneCurveSets<CurveSet>>(function, source, target, kind, wanted,
                                                                  clip->Frames(), strength, host, match);
    // front() needs at least one scene, and testing one set relies on the others sharing its
    // depth. This comes before any steps are built from the curves.
    RequireClipDepth(function, curves.curves.front().bits, format.bits, source, host);

    FrameJob job(format, context.level);
    const SceneList& scenes = curves.lookup.Scenes();
    // Curve set k belongs to scene k. With scenes starting at 0, 120 and 300, frame 150 gets the
    // steps added at 120.
    for (std::size_t k = 0; k < scenes.size(); ++k)
        job.AddFrameSteps(scenes[k].first, steps_of(curves.curves[k], format));
    // The uses leave with the plan, so the filter built from it can keep both files marked as in
    // use.
    return FilterPlan{std::move(job), UsesOf(source, target)};
}

}  // namespace

PlanResult PlanSceneHuemimic(const FunctionArguments& arguments, CreatorClip* clip,
                             const PlanContext& context) {
    const ChannelFlags flags{arguments.Bool(3), arguments.Bool(4), arguments.Bool(5)};
    return PlanSceneMatching<DeepChannelCurveSet>(
        "SceneHuemimic", FormatsTaken::kYUVOrRGB, HistogramFileKind::kYUVChannel, "channel histogram",
        MatchSceneChannelCurves, arguments, clip, context,
        [&](const DeepChannelCurveSet& curves, const SampleFormat& format) {
            // Called once per scene, and only before PlanSceneMatching returns, so capturing
            // `flags` and `context` by reference is enough.
            return ChannelCurveSteps(curves, flags, format, context.level);
        });
}

PlanResult PlanScenePolarHuemimic(const FunctionArguments& arguments, CreatorClip* clip,
                                  const PlanContext& context) {
    // affectthird is taken by the signature and has no effect.
    const PolarFlags flags{arguments.Bool(3), arguments.Bool(4)};
    return PlanSceneMatching<DeepPolarCurveSet>(
        "ScenePolarHuemimic", FormatsTaken::kYUV, HistogramFileKind::kPolar, "polar histogram",
        MatchScenePolarCurves, arguments, clip, context,
        [&](const DeepPolarCurveSet& curves, const SampleFormat& format) {
            return PolarCurveSteps(curves, flags, format, context.level);
        });
}
