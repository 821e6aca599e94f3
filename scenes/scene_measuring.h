// The measuring core of the scene histogram files: fed each frame's exact
// counts (SceneFrameCounter), in any order, it gives each scene's histogram
// block as soon as the scene is complete.
//
// Cuts detected: every frame is read; its counts feed the cut detector and
// are kept only until the detector has decided its scene (kWindow frames
// later with the adaptive threshold), then added to that scene if they are
// one of its sampled frames (every `every` frames from its first) and
// dropped otherwise. One pass: the counts a frame is measured into for its
// histogram are the detector's too. Cuts given (a scene list, or another
// scene file's scenes): only each scene's sampled frames are read.
//
// All is integer counting and the cuts depend on the distances alone, so
// frames shared among workers in any way give the blocks of one worker. Not
// thread-safe: each worker counts its frames with a SceneFrameCounter of its
// own, and locks around SpareCells, AddFrame and TakeFinishedScenes:
//   for n in FramesToRead():               (shared among the workers)
//       cells = SpareCells()               (locked)
//       counter.Count(planes of n, cells)
//       AddFrame(n, cells)                 (locked)
//       write TakeFinishedScenes()         (locked, in order)
// Frames are kept while their scene is undecided, so frames taken far out of
// order (a worker running hundreds of frames ahead) are kept that long.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "scenes/scene_counts.h"
#include "scenes/scene_cut_detector.h"
#include "scenes/scene_histogram_file.h"

class SceneMeasuring {
public:
    // Cuts detected from every frame. Raises std::invalid_argument for a
    // frame count below 1, `every` below 1, bad settings or layout.
    SceneMeasuring(SceneCountsLayout layout, int frame_count, int every, SceneCutSettings settings);
    // Cuts given: the scenes must cover exactly the frames of the clip
    // (SceneListInputError naming the first frame not covered, otherwise).
    SceneMeasuring(SceneCountsLayout layout, int frame_count, int every, SceneList scenes);

    const SceneCountsLayout& Layout() const { return layout_; }
    // The frames to measure, in order: every frame when cuts are detected,
    // each scene's sampled frames when they are given.
    std::vector<int> FramesToRead() const;

    // Frame n's counts, once for each frame of FramesToRead. Raises
    // std::invalid_argument for a frame not to be read, a frame given twice,
    // counts of another layout or a plane without samples.
    void AddFrame(int frame, SceneCells cells);

    // Cells of a frame already counted, to count another frame into (empty
    // when none is spare).
    SceneCells SpareCells();

    // The blocks of the scenes completed since the last call, in order.
    std::vector<SceneHistogram> TakeFinishedScenes();
    // Every frame is in and every block taken.
    bool Complete() const;
    // Frames whose counts are kept, their scene not yet decided.
    std::size_t FramesKept() const { return kept_.size(); }

private:
    struct OpenScene {
        Scene scene;
        SceneTotals totals;
        int frames_in = 0;  // of its frames to read
        int frames_to_read = 0;
    };
    void Settle();
    void CountInto(OpenScene& scene, int frame, SceneCells&& cells);
    OpenScene& Open(const Scene& scene);
    int SampledFrames(const Scene& scene) const { return (scene.Frames() + every_ - 1) / every_; }

    SceneCountsLayout layout_;
    int frame_count_;
    int every_;
    std::optional<SceneCutDetector> detector_;  // none when the cuts are given
    SceneList given_;
    std::vector<bool> seen_;
    int frames_in_ = 0;
    std::map<int, SceneCells> kept_;  // frames waiting for the detector
    std::map<int, OpenScene> open_;   // by first frame
    std::vector<SceneCells> spare_;   // cells of frames counted, to count others into
    int next_first_ = 0;              // first frame of the next block to give
};
