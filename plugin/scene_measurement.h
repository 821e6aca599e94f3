// What WriteSceneList, WriteSceneHistograms and WritePolarSceneHistograms do
// with a clip in every frame server: each frame read is counted once, through
// the host's CountFrames, into cells that feed both the cut detector and the
// scene's histogram (scenes/scene_measuring.h), and each scene's block is
// written as soon as its scene is complete. The frames are those of `Frames`
// (plugin/measurement.h); a worker counts with a counter of its own and locks
// only to hand its cells over.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "plugin/creator_host.h"
#include "plugin/function_plans.h"
#include "scenes/scene_counts.h"
#include "scenes/scene_cut_detector.h"
#include "scenes/scene_histogram_file.h"
#include "scenes/scene_list.h"
#include "scenes/scene_measuring.h"

// Bytes 0, 1 and 2 of each RGB32 pixel into the levels of channels 0, 1, 2
// (the file's channel order), as the RGB32 histogram counts them.
void CountPackedRGB32(const PlaneView& plane, SceneCells& cells);

SceneCountsLayout SceneLayoutOf(const Measurement& measurement);

// The comment at the head of a scene list WriteSceneList writes.
std::vector<std::string> SceneListComments(const Measurement& measurement);

// One worker's frame counted into `cells` by the clip's layout.
template <typename Frames>
void CountSceneFrame(const Frames& clip, const SampleFormat& format, SceneFrameCounter& counter, int n,
                     SceneCells& cells) {
    const auto frame = clip.Get(n);
    if (format.layout == SampleLayout::kPackedRGB32) {
        CountPackedRGB32(clip.PackedPlane(frame), cells);
    } else if (format.IsDeep()) {
        counter.Count({clip.DeepPlane(frame, 0), clip.DeepPlane(frame, 1), clip.DeepPlane(frame, 2)}, cells);
    } else {
        counter.Count({clip.Plane(frame, 0), clip.Plane(frame, 1), clip.Plane(frame, 2)}, cells);
    }
}

// `frames[item]` is the frame of each item; `add(n, cells)` is called under
// the lock with each frame's counts.
template <typename Frames, typename Add>
void CountSceneFrames(CreatorHost& host, const Frames& clip, const SampleFormat& format,
                      const SceneCountsLayout& layout, const std::vector<int>& frames, int step,
                      std::mutex& lock, Add add, std::vector<SceneCells>* spare = nullptr) {
    class Counting final : public FrameCounting {
    public:
        Counting(const Frames& clip, const SampleFormat& format, const SceneCountsLayout& layout,
                 const std::vector<int>& frames, std::mutex& lock, Add& add, std::vector<SceneCells>* spare)
            : clip_(clip),
              format_(format),
              layout_(layout),
              frames_(frames),
              lock_(lock),
              add_(add),
              spare_(spare) {}
        void Prepare(int workers) override {
            counters_.assign(static_cast<std::size_t>(workers), SceneFrameCounter(layout_));
        }
        void Count(int worker, int item) override {
            const int n = frames_[static_cast<std::size_t>(item)];
            SceneCells cells;
            if (spare_ != nullptr) {
                const std::lock_guard<std::mutex> held(lock_);
                if (!spare_->empty()) {
                    cells = std::move(spare_->back());
                    spare_->pop_back();
                }
            }
            CountSceneFrame(clip_, format_, counters_[static_cast<std::size_t>(worker)], n, cells);
            const std::lock_guard<std::mutex> held(lock_);
            add_(n, std::move(cells));
        }

    private:
        const Frames& clip_;
        const SampleFormat& format_;
        const SceneCountsLayout& layout_;
        const std::vector<int>& frames_;
        std::mutex& lock_;
        Add& add_;
        std::vector<SceneCells>* spare_;
        std::vector<SceneFrameCounter> counters_;
    };
    Counting counting(clip, format, layout, frames, lock, add, spare);
    host.CountFrames(static_cast<int>(frames.size()), step, counting);
}

template <typename Frames>
void RunSceneMeasurement(Measurement& measurement, CreatorHost& host, const Frames& clip) {
    std::ostream& out = measurement.output->Stream();
    const SceneCountsLayout layout = SceneLayoutOf(measurement);
    std::mutex lock;
    if (measurement.kind == Measurement::Kind::kSceneList) {
        SceneCutDetector detector(measurement.frames, measurement.cut_settings);
        std::vector<int> frames(static_cast<std::size_t>(measurement.frames));
        for (int n = 0; n < measurement.frames; ++n) frames[static_cast<std::size_t>(n)] = n;
        CountSceneFrames(
            host, clip, measurement.format, layout, frames, 1, lock,
            [&](int n, SceneCells&& cells) { detector.AddFrame(n, DetectorCounts(layout, cells)); });
        WriteSceneList(out, detector.Scenes(), SceneListComments(measurement));
        measurement.output->Commit();
        return;
    }

    const bool detect = !measurement.scenes.has_value();
    SceneMeasuring measuring =
        detect ? SceneMeasuring(layout, measurement.frames, measurement.every, measurement.cut_settings)
               : SceneMeasuring(layout, measurement.frames, measurement.every, *measurement.scenes);
    SceneHistogramWriter writer(out);
    std::vector<SceneCells> spare;
    // Cuts given: frames are read every `every` inside each scene, no
    // further apart than that.
    CountSceneFrames(
        host, clip, measurement.format, layout, measuring.FramesToRead(), detect ? 1 : measurement.every,
        lock,
        [&](int n, SceneCells&& cells) {
            measuring.AddFrame(n, std::move(cells));
            for (const SceneHistogram& block : measuring.TakeFinishedScenes()) writer.Write(block);
            SceneCells free = measuring.SpareCells();
            if (!free.levels.empty()) spare.push_back(std::move(free));
        },
        &spare);
    measurement.output->Commit();
}
