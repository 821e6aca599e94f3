// Finds the hard cuts of a clip from each frame's luma and chroma
// distributions, as a measuring pass counts them, without a second look at
// the frames.
//
// Distance. Consecutive frames are compared by the sum over the three planes
// (Y, U, V, or the three channels of RGB) of the earth mover's distance of
// their normalised 256-level distributions: for one plane, the sum over levels
// of |CDF_a - CDF_b|, which is the mean distance, in 8-bit levels, that the
// samples of one frame must move to become the other's. Unlike a bin-by-bin
// L1 distance it grows with how far the samples move, not just with how many
// move: noise and a slow change of light shift a little mass by a level or
// two (a small distance), new content moves much of it far (a large one), and
// a comb-like histogram (a stretched 8-bit source) shifting by one level is
// no cut. A black frame and a white one are 255 levels apart per plane.
//
// Decision, in frame order once every frame is in. Frame n starts a scene
// when the distance d(n) from frame n - 1
//   - with `threshold` > 0, is above it (units: 8-bit levels, summed over the
//     three planes; in the made clips of the tests a noisy pan measures 0.3 to
//     2.4, a cut between shots of one palette 5, hard cuts 89 to 110);
//   - with `threshold` 0 (the adaptive default), stands out from the distances
//     around it: above kAdaptiveFloor, above median + kMadMultiplier * MAD
//     (the MAD scaled to a standard deviation) and above kMedianRatio times
//     the median of the kWindow distances before it (since the last cut) and
//     the kWindow after it. The window looks both ways, so a hard cut, a lone
//     spike, stands out, while a camera move or noise (distances that are all alike)
//     and a dissolve (distances that are all raised) do not;
// and the scene before it has at least `min_scene` frames, as the scene after
// it must (the last scene keeps at least `min_scene` frames; a shorter clip
// is one scene).
//
// What it does not handle: a dissolve or a fade longer than kWindow frames
// is one scene with the shots on both sides (its distances are all raised, so
// none stands out), a shorter one a cut at its first frame; a flash (one frame
// much brighter than its neighbours) is a cut at the flash (and another after
// it when `min_scene` is 1); a cut between two shots whose
// distributions are alike (the same set from another camera) is found only
// if the distributions differ by more than the frames' own motion does; a
// cut closer than `min_scene` frames to the one before is dropped.
//
// Frames may arrive in any order (parallel workers): each frame's counts are
// kept only until both its neighbours are in, so the buffer holds the frames
// whose neighbour has not arrived (a few per worker), about 6 KB each, and a
// film keeps one double per frame. The cuts depend on the distances alone, so
// every arrival order gives the same scenes. Not thread-safe: workers lock
// around AddFrame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "scenes/scene_list.h"

inline constexpr int kDefaultMinScene = 12;

struct SceneCutSettings {
    double threshold = 0.0;  // 0: adaptive; > 0: fixed, in 8-bit levels summed over the planes
    int min_scene = kDefaultMinScene;
};

// One frame's counts of its three planes by 8-bit level. Deeper samples are
// added with ReduceLevels (level >> (bits - 8)), which costs one pass over
// the 2^bits counts a measuring pass keeps anyway.
struct SceneFrameCounts {
    std::array<std::array<std::uint64_t, 256>, 3> planes{};
};

// Counts of 2^bits levels (bits 8 to 16) brought to 256 levels: each 8-bit
// level holds the counts of the deep levels that share its top 8 bits.
// Raises std::invalid_argument for another depth or a count of the wrong size.
std::array<std::uint64_t, 256> ReduceLevels(std::span<const std::uint64_t> counts, int bits);

// The distance described above between two frames, in 8-bit levels (0 to
// 765). Raises std::invalid_argument if a plane of either frame is empty.
double SceneFrameDistance(const SceneFrameCounts& a, const SceneFrameCounts& b);

class SceneCutDetector {
public:
    // The adaptive threshold's constants (see the header comment).
    static constexpr int kWindow = 12;
    static constexpr double kAdaptiveFloor = 2.0;
    static constexpr double kMadMultiplier = 8.0;
    static constexpr double kMedianRatio = 3.0;

    // Raises std::invalid_argument for a frame count below 1, a negative
    // threshold or a min_scene below 1.
    SceneCutDetector(int frame_count, SceneCutSettings settings = {});

    // Frame n's counts, once per frame, in any order. Raises
    // std::invalid_argument for a frame outside the clip, a frame given twice
    // or an empty plane.
    void AddFrame(int frame, const SceneFrameCounts& counts);

    bool Complete() const { return frames_in_ == frame_count_; }
    // Frames whose counts are kept, waiting for a neighbour.
    std::size_t FramesWaiting() const { return waiting_.size(); }

    // The scenes, once every frame is in (std::logic_error before).
    SceneList Scenes() const;

    // Frames are decided as soon as the distances their cut decision looks
    // at are in (kWindow frames on with the adaptive threshold), so a
    // measuring pass can count each frame into its scene while frames still
    // arrive: frames 0 to DecidedFrames() - 1 have their scene known.
    int DecidedFrames() const { return decided_; }
    // The first frame of the scene of a decided frame (std::logic_error for
    // another).
    int SceneStart(int frame) const;
    // The scenes whose last frame is decided, in order; every scene once
    // every frame is in.
    SceneList DecidedScenes() const;
    // The last frame of the scene that starts at `first`, once decided.
    std::optional<int> SceneEnd(int first) const;

private:
    void Decide();

    int frame_count_;
    SceneCutSettings settings_;
    int frames_in_ = 0;
    std::vector<bool> seen_;
    // distances_[n]: d(n), from frame n - 1 to n (distances_[0] unused).
    std::vector<double> distances_;
    // Frames whose counts are still needed by a neighbour not yet in.
    std::map<int, SceneFrameCounts> waiting_;
    int contiguous_ = 0;  // frames 0 to contiguous_ - 1 are all in
    int decided_ = 0;     // frames before it have their scene decided
    std::vector<int> starts_{0};
};

// Whether frame n starts a scene (distances[n] is the distance from frame
// n - 1 to n; distances[0] is ignored), given that the scene before it starts at
// `start`; it looks at the distances up to CutDecisionNeeds(n, ...).
bool IsCut(std::span<const double> distances, int n, int start, SceneCutSettings settings);
int CutDecisionNeeds(int n, int frames, SceneCutSettings settings);
