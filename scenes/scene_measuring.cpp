/*
 * Adds the counts of single frames into totals per scene and gives the scenes out as histograms in
 * clip order. Whether detector_ is set decides the path: with it, AddFrame parks the counts in
 * kept_ until Settle learns their scene; without it, they go straight to the given scene that
 * holds the frame. Both paths meet in CountInto, which fills the open scenes, keyed by first
 * frame, that TakeFinishedScenes closes one after another.
 */
#include "scenes/scene_measuring.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "scenes/new_frame_check.h"

namespace {

void CheckEvery(int every) {
    if (every < 1)
        throw std::invalid_argument("SceneMeasuring: every must be 1 or more, not " + std::to_string(every));
}

}  // namespace

SceneMeasuring::SceneMeasuring(SceneCountsLayout layout, int frame_count, int every,
                               SceneCutSettings settings)
    : layout_(layout), frame_count_(frame_count), every_(every) {
    CheckLayout(layout, "SceneMeasuring");
    CheckEvery(every);
    detector_.emplace(frame_count, settings);
    seen_.assign(static_cast<std::size_t>(frame_count), false);
}

SceneMeasuring::SceneMeasuring(SceneCountsLayout layout, int frame_count, int every, SceneList scenes)
    : layout_(layout), frame_count_(frame_count), every_(every), given_(std::move(scenes)) {
    CheckLayout(layout, "SceneMeasuring");
    CheckEvery(every);
    // Refused before seen_ is sized: a negative count cast to size_t would ask for an enormous
    // vector.
    if (frame_count < 1) {
        throw std::invalid_argument("SceneMeasuring: a clip of " + std::to_string(frame_count) + " frames");
    }
    if (given_.empty()) throw SceneListInputError("no scene in the list");
    std::int64_t expected = 0;
    for (std::size_t k = 0; k < given_.size(); ++k) {
        const Scene& scene = given_[k];
        // AddFrame's binary search and the walk of next_first_ both rely on scenes without gaps or
        // overlaps. After 0-9, a scene 11-20 is refused because frame 10 was expected.
        if (scene.first != expected || scene.last < scene.first) {
            throw SceneListInputError("scene " + std::to_string(k + 1) + " (" + std::to_string(scene.first) +
                                      " " + std::to_string(scene.last) + ") does not start at frame " +
                                      std::to_string(expected));
        }
        // Widened before the addition, since a last frame equal to the largest int would overflow.
        expected = std::int64_t{scene.last} + 1;
    }
    CheckSceneListCoversClip(given_, frame_count);
    seen_.assign(static_cast<std::size_t>(frame_count), false);
}

std::vector<int> SceneMeasuring::FramesToRead() const {
    std::vector<int> frames;
    if (detector_) {
        frames.resize(static_cast<std::size_t>(frame_count_));
        for (int n = 0; n < frame_count_; ++n) frames[static_cast<std::size_t>(n)] = n;
        return frames;
    }
    for (const Scene& scene : given_) {
        // Sampling restarts at each scene's first frame: with every_ = 4, scene 10-19 gives 10, 14
        // and 18, the (10 + 3) / 4 = 3 that SampledFrames counts. The index is 64-bit because the
        // step past the last frame may not fit an int.
        for (std::int64_t n = scene.first; n <= scene.last; n += every_)
            frames.push_back(static_cast<int>(n));
    }
    return frames;
}

SceneMeasuring::OpenScene& SceneMeasuring::Open(const Scene& scene) {
    auto [at, added] = open_.try_emplace(scene.first);
    if (added) {
        at->second.scene = scene;
        at->second.totals.assign(layout_.Cells(), 0);
        // A detected scene has no known end yet, so its number stays 0 until TakeFinishedScenes
        // learns the end and sets it.
        at->second.frames_to_read = detector_ ? 0 : SampledFrames(scene);
    }
    return at->second;
}

void SceneMeasuring::CountInto(OpenScene& open, int frame, SceneCells&& cells) {
    if ((frame - open.scene.first) % every_ == 0) {
        AddCells(layout_, cells, open.totals);
    }
    // Counted even when the frame is not sampled, because a detected scene waits for all its
    // frames and not just the sampled ones.
    ++open.frames_in;
    // As many as workers count at once, and the detector keeps, are enough.
    if (spare_.size() < 64) spare_.push_back(std::move(cells));
}

SceneCells SceneMeasuring::SpareCells() {
    if (spare_.empty()) return {};
    SceneCells cells = std::move(spare_.back());
    spare_.pop_back();
    return cells;
}

void SceneMeasuring::AddFrame(int frame, SceneCells cells) {
    CheckNewFrame("SceneMeasuring", frame, frame_count_, seen_);
    const auto index = static_cast<std::size_t>(frame);
    CheckCells(layout_, cells, "SceneMeasuring");
    if (detector_) {
        detector_->AddFrame(frame, DetectorCounts(layout_, cells));
        // Marked only once the detector has taken the counts, so a frame it refuses by raising is
        // not recorded as seen.
        seen_[index] = true;
        ++frames_in_;
        kept_.emplace(frame, std::move(cells));
        Settle();
        return;
    }
    const Scene& scene = *(std::upper_bound(given_.begin(), given_.end(), frame,
                                            [](int n, const Scene& s) { return n < s.first; }) -
                           1);
    if ((frame - scene.first) % every_ != 0) {
        throw std::invalid_argument("SceneMeasuring: frame " + std::to_string(frame) +
                                    " is not a sampled frame of scene " + std::to_string(scene.first) + " " +
                                    std::to_string(scene.last));
    }
    // Counts of a frame with an empty plane are refused as the detector
    // refuses them, whether or not the cuts are detected.
    SceneFrameDistance(DetectorCounts(layout_, cells), DetectorCounts(layout_, cells));
    seen_[index] = true;
    ++frames_in_;
    CountInto(Open(scene), frame, std::move(cells));
}

void SceneMeasuring::Settle() {
    const int decided = detector_->DecidedFrames();
    // kept_ is ordered by frame, so the loop can stop at the first undecided one: with 5 frames
    // decided and 3, 4 and 7 kept, 3 and 4 move on and 7 stays.
    while (!kept_.empty() && kept_.begin()->first < decided) {
        const int frame = kept_.begin()->first;
        const int first = detector_->SceneStart(frame);
        // The end given here is a placeholder; only the first frame matters for finding the scene
        // and sampling it.
        CountInto(Open({first, first}), frame, std::move(kept_.begin()->second));
        kept_.erase(kept_.begin());
    }
}

std::vector<SceneHistogram> SceneMeasuring::TakeFinishedScenes() {
    std::vector<SceneHistogram> finished;
    for (;;) {
        // Only the scene due next is looked up, so a later one that is already full waits for
        // those before it.
        const auto at = open_.find(next_first_);
        if (at == open_.end()) break;
        OpenScene& open = at->second;
        if (detector_) {
            const std::optional<int> last = detector_->SceneEnd(open.scene.first);
            if (!last) break;
            open.scene.last = *last;
            open.frames_to_read = open.scene.Frames();
        }
        if (open.frames_in < open.frames_to_read) break;
        finished.push_back({open.scene, HistogramOfCells(layout_, open.totals)});
        // Read before the erase, which destroys the scene that `open` refers to.
        next_first_ = open.scene.last + 1;
        open_.erase(at);
    }
    return finished;
}

bool SceneMeasuring::Complete() const { return next_first_ == frame_count_; }
