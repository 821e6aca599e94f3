// Per-scene matching: the curves (maps) of every scene of a clip, computed
// once per scene from the clip's scene histogram file and a target, and the
// lookup from a frame to its scene's curves.
//
// The target is another scene file of as many scenes (scene k is matched to
// its scene k, whatever their frames: an edit may be offset) or an ordinary
// histogram file (every scene is matched to it). Both files are read block by
// block, so only the curves are held: per scene 768 bytes for 8-bit channel
// curves, 6 * 2^bits bytes deeper, about 130 KB for an 8-bit polar map and
// 230 KB for a deeper one (its radius scales with it; 8-bit sets keep none,
// for 8-bit samples look up the map).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "matching/deep_curve.h"
#include "matching/deep_polar_matching.h"
#include "scenes/scene_histogram_file.h"

// A target that does not fit the source: another number of scenes ("the
// source has 3 scenes, the target 4") or another kind of histogram.
class SceneMatchError : public std::runtime_error {
public:
    explicit SceneMatchError(const std::string& description) : std::runtime_error(description) {}
};

// A refusal of one of the two files' readers, saying which file it came
// from (the two are read in step, so the description alone cannot).
class SceneFileInputError : public SceneListInputError {
public:
    SceneFileInputError(const std::string& description, bool in_target)
        : SceneListInputError(description), in_target_(in_target) {}
    bool InTarget() const { return in_target_; }

private:
    bool in_target_;
};

// Frame n to the index of its scene.
class SceneLookup {
public:
    SceneLookup() = default;
    // Contiguous scenes from frame 0, as the readers give them.
    explicit SceneLookup(SceneList scenes);
    // Raises std::out_of_range for a frame past the last scene or below 0.
    std::size_t SceneOf(int frame) const;
    const SceneList& Scenes() const { return scenes_; }

private:
    SceneList scenes_;
};

template <typename CurveSet>
struct SceneCurveSets {
    SceneLookup lookup;
    std::vector<CurveSet> curves;  // one per scene, in order

    const CurveSet& ForFrame(int frame) const { return curves[lookup.SceneOf(frame)]; }
};

// What each scene is matched to: the blocks of a reader, or one histogram.
struct SceneMatchTarget {
    SceneHistogramReader* scenes = nullptr;  // when set, scene k to its block k
    const HistogramFile* histogram = nullptr;
};

// The source's scenes must cover exactly the frames of a clip of
// `frame_count` frames (SceneListInputError naming the first frame not
// covered, or the scene past the clip); the readers' refusals pass through
// as SceneFileInputError;
// a target of another count of scenes or another kind raises SceneMatchError.
// `strength` (0 to 1, std::invalid_argument otherwise) moves every curve
// from the identity toward the match (BlendWithIdentity).
SceneCurveSets<DeepChannelCurveSet> MatchSceneChannelCurves(SceneHistogramReader& source,
                                                            const SceneMatchTarget& target, int frame_count,
                                                            double strength);
SceneCurveSets<DeepPolarCurveSet> MatchScenePolarCurves(SceneHistogramReader& source,
                                                        const SceneMatchTarget& target, int frame_count,
                                                        double strength);
