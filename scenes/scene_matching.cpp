/*
 * Computes one set of curves per scene by pulling histogram blocks from the source, and from the
 * target when it is a scene file too, one pair at a time. Both entry points run the same template
 * and differ in the kind of histogram they ask for and in how a pair becomes curves. The source's
 * scene list then becomes the lookup, so scene k of the list and entry k of the curves must belong
 * together.
 */
#include "scenes/scene_matching.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "matching/deep_match_curve.h"
#include "matching/strength.h"

namespace {

bool IsPolar(HistogramFileKind kind) { return kind == HistogramFileKind::kPolar; }

// What `read` reads, a refusal marked with the file it came from.
template <typename Read>
auto ReadOf(bool in_target, Read read) {
    // Both readers raise the same error type, so the side is attached here, while it is still
    // known. The new error derives from the caught one, so a handler for SceneListInputError still
    // gets it.
    try {
        return read();
    } catch (const SceneListInputError& error) {
        throw SceneFileInputError(error.what(), in_target);
    }
}

// The blocks of both files in step; the curves of each pair by `match`.
template <typename CurveSet, typename Match>
SceneCurveSets<CurveSet> MatchScenes(SceneHistogramReader& source, const SceneMatchTarget& target,
                                     int frame_count, double strength, bool polar, Match match) {
    const std::string refusal = StrengthRefusal("MatchSceneCurves", strength);
    if (!refusal.empty()) throw std::invalid_argument(refusal);
    // Equal null tests mean that both targets are set or neither is. Past this check exactly one
    // is, so the loop may use the histogram whenever there is no scene file.
    if ((target.scenes == nullptr) == (target.histogram == nullptr)) {
        throw std::invalid_argument("MatchSceneCurves: give either a target scene file or a histogram");
    }
    const char* const wanted = polar ? "polar" : "channel";
    const auto check_kind = [&](const HistogramFile& file, const char* whose) {
        if (IsPolar(file.kind) != polar) {
            throw SceneMatchError(std::string("the ") + whose + " is " + HistogramFileKindName(file.kind) +
                                  ", not a " + wanted + " one");
        }
    };
    if (target.histogram) check_kind(*target.histogram, "target");

    std::vector<CurveSet> curves;
    for (;;) {
        std::optional<SceneHistogram> from = ReadOf(false, [&] { return source.Next(); });
        std::optional<SceneHistogram> to;
        if (target.scenes) to = ReadOf(true, [&] { return target.scenes->Next(); });
        if (!from || (target.scenes && !to)) {
            if (target.scenes && (from || to)) {
                // Count the rest of the longer file, its histograms skipped.
                std::size_t source_count = source.ScenesRead().size();
                // Each count starts from the scenes its reader has already passed, and NextScene
                // adds those still ahead without building curves.
                std::size_t target_count = target.scenes->ScenesRead().size();
                while (ReadOf(false, [&] { return source.NextScene(); })) ++source_count;
                while (ReadOf(true, [&] { return target.scenes->NextScene(); })) ++target_count;
                throw SceneMatchError("the source has " + std::to_string(source_count) +
                                      " scenes, the target " + std::to_string(target_count) +
                                      ": scene k of one is matched to scene k of "
                                      "the other, so both must have as many");
            }
            break;
        }
        check_kind(from->histogram, "source");
        if (to) check_kind(to->histogram, "target");
        const HistogramFile& goal = to ? to->histogram : *target.histogram;
        // The checks above only tell polar from channel; two channel histograms can still be of
        // different kinds, and a pair must share one.
        if (!polar && goal.kind != from->histogram.kind) {
            throw SceneMatchError(std::string("the target is ") + HistogramFileKindName(goal.kind) +
                                  ", the source " + HistogramFileKindName(from->histogram.kind));
        }
        curves.push_back(match(from->histogram, goal, strength));
    }
    // This waits for the end of the loop, when the reader has gone through its whole list. It runs
    // outside ReadOf, so its error carries no mark of a file.
    CheckSceneListCoversClip(source.ScenesRead(), frame_count);
    return {SceneLookup(source.ScenesRead()), std::move(curves)};
}

}  // namespace

SceneLookup::SceneLookup(SceneList scenes) : scenes_(std::move(scenes)) {}

std::size_t SceneLookup::SceneOf(int frame) const {
    if (scenes_.empty() || frame < 0 || frame > scenes_.back().last) {
        throw std::out_of_range("SceneLookup: frame " + std::to_string(frame) + " is in no scene");
    }
    // Finds the first scene that starts after the frame and steps back one. With scenes 0-9, 10-24
    // and 25-30, frame 10 gives 2 - 1 = 1 and frame 30 gives 3 - 1 = 2. The range check above
    // keeps the step back from leaving the list.
    const auto after = std::upper_bound(scenes_.begin(), scenes_.end(), frame,
                                        [](int n, const Scene& scene) { return n < scene.first; });
    return static_cast<std::size_t>(after - scenes_.begin()) - 1;
}

SceneCurveSets<DeepChannelCurveSet> MatchSceneChannelCurves(SceneHistogramReader& source,
                                                            const SceneMatchTarget& target, int frame_count,
                                                            double strength) {
    return MatchScenes<DeepChannelCurveSet>(
        source, target, frame_count, strength, false,
        [](const HistogramFile& from, const HistogramFile& to, double s) {
            return BlendWithIdentity(MatchDeepChannelCurves(from.Channels(), to.Channels()), s);
        });
}

SceneCurveSets<DeepPolarCurveSet> MatchScenePolarCurves(SceneHistogramReader& source,
                                                        const SceneMatchTarget& target, int frame_count,
                                                        double strength) {
    return MatchScenes<DeepPolarCurveSet>(source, target, frame_count, strength, true,
                                          [](const HistogramFile& from, const HistogramFile& to, double s) {
                                              // The blend comes first, on the full set; 8-bit
                                              // scales are then dropped before the set is stored,
                                              // so they do not pile up scene by scene.
                                              DeepPolarCurveSet curves = BlendWithIdentity(
                                                  MatchDeepPolarCurves(from.Polar(), to.Polar()), s);
                                              // 8-bit samples look up the map alone.
                                              if (curves.bits == 8) curves.radius_scales = {};
                                              return curves;
                                          });
}
