/*
 * Finds scene cuts from the level counts of frames that may arrive in any order, each once.
 * AddFrame computes the distance to whichever neighbours are already in and keeps a frame's counts
 * only while a neighbour still needs them. Decide then walks forward from the first undecided
 * frame as far as the known distances allow, and IsCut judges each candidate by a fixed threshold
 * or against the distances around it. The queries read only the starts found and how far the
 * decisions have come, so parts of the scene list can be had before the last frame is in.
 */
#include "scenes/scene_cut_detector.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "scenes/new_frame_check.h"

namespace {

// The MAD of normally distributed values times this is their standard
// deviation.
constexpr double kMadToDeviation = 1.4826;

// Works on its own copy, since nth_element reorders the values, and needs at least one value. For
// {4, 1, 3, 2} the middle is 2, the upper value 3 and the lower 2, which gives 2.5.
double Median(std::vector<double> values) {
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1) return upper;
    // nth_element leaves nothing larger than `upper` in front of the middle, so the largest value
    // there is its lower neighbour.
    const double lower =
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2;
}

bool StandsOut(double distance, const std::vector<double>& around) {
    if (distance <= SceneCutDetector::kAdaptiveFloor) return false;
    if (around.empty()) return true;
    const double median = Median(around);
    std::vector<double> deviations;
    deviations.reserve(around.size());
    for (const double value : around) deviations.push_back(std::fabs(value - median));
    const double spread = kMadToDeviation * Median(std::move(deviations));
    // Both tests are needed. Around {1, 1, 1, 9} the median is 1 and the deviations {0, 0, 0, 8}
    // have a median of 0, so the spread is 0 and the first test alone would pass any distance
    // above 1.
    return distance > median + SceneCutDetector::kMadMultiplier * spread &&
           distance > SceneCutDetector::kMedianRatio * median;
}

}  // namespace

std::array<std::uint64_t, 256> ReduceLevels(std::span<const std::uint64_t> counts, int bits) {
    if (bits < 8 || bits > 16) {
        throw std::invalid_argument("ReduceLevels: depth " + std::to_string(bits) + " is not 8 to 16 bits");
    }
    if (counts.size() != std::size_t{1} << bits) {
        throw std::invalid_argument("ReduceLevels: " + std::to_string(counts.size()) +
                                    " counts for a depth of " + std::to_string(bits) + " bits");
    }
    std::array<std::uint64_t, 256> reduced{};
    const int shift = bits - 8;
    for (std::size_t level = 0; level < counts.size(); ++level) reduced[level >> shift] += counts[level];
    return reduced;
}

double SceneFrameDistance(const SceneFrameCounts& a, const SceneFrameCounts& b) {
    double distance = 0.0;
    for (std::size_t p = 0; p < a.planes.size(); ++p) {
        std::uint64_t total_a = 0, total_b = 0;
        for (int level = 0; level < 256; ++level) {
            total_a += a.planes[p][level];
            total_b += b.planes[p][level];
        }
        if (total_a == 0 || total_b == 0) {
            throw std::invalid_argument("SceneFrameDistance: plane " + std::to_string(p) + " has no samples");
        }
        // The earth mover's distance of two distributions on a line is the
        // area between their cumulative distributions.
        std::uint64_t below_a = 0, below_b = 0;
        // Level 255 is left out because both cumulative shares are 1 there and add nothing.
        for (int level = 0; level < 255; ++level) {
            below_a += a.planes[p][level];
            below_b += b.planes[p][level];
            // Dividing by each plane's own total makes the result independent of the number of
            // samples. If all samples of a plane lie at level 10 in one frame and at 13 in the
            // other, the shares differ by 1 at levels 10, 11 and 12, which adds 3.
            distance += std::fabs(static_cast<double>(below_a) / static_cast<double>(total_a) -
                                  static_cast<double>(below_b) / static_cast<double>(total_b));
        }
    }
    return distance;
}

// Gives the last frame whose distance IsCut reads for n: n itself with a fixed threshold,
// otherwise the end of the window after it, held to the clip's last frame.
int CutDecisionNeeds(int n, int frames, SceneCutSettings settings) {
    if (settings.threshold > 0) return n;
    return std::min(frames - 1, n + SceneCutDetector::kWindow);
}

bool IsCut(std::span<const double> distances, int n, int start, SceneCutSettings settings) {
    const int frames = static_cast<int>(distances.size());
    // Frame 0 has no frame before it to differ from. The other tests keep the scene that would end
    // before n, and what is left from n on, at min_scene frames or more.
    if (n < 1 || n >= frames || frames - n < settings.min_scene || n - start < settings.min_scene)
        return false;
    const double distance = distances[static_cast<std::size_t>(n)];
    if (settings.threshold > 0) return distance > settings.threshold;
    // The scene's distances before n (not the cut that opened it), and those
    // after n.
    std::vector<double> around;
    for (int k = std::max(start + 1, n - SceneCutDetector::kWindow); k < n; ++k) {
        around.push_back(distances[static_cast<std::size_t>(k)]);
    }
    for (int k = n + 1; k < std::min(frames, n + 1 + SceneCutDetector::kWindow); ++k) {
        around.push_back(distances[static_cast<std::size_t>(k)]);
    }
    return StandsOut(distance, around);
}

SceneCutDetector::SceneCutDetector(int frame_count, SceneCutSettings settings)
    : frame_count_(frame_count), settings_(settings) {
    if (frame_count < 1) {
        throw std::invalid_argument("SceneCutDetector: a clip of " + std::to_string(frame_count) + " frames");
    }
    // The negated comparison also refuses NaN, for which `>= 0` is false.
    if (!(settings.threshold >= 0) || !std::isfinite(settings.threshold)) {
        throw std::invalid_argument(
            "SceneCutDetector: threshold must be 0 (adaptive) or a positive number, not " +
            std::to_string(settings.threshold));
    }
    if (settings.min_scene < 1) {
        throw std::invalid_argument("SceneCutDetector: min_scene must be at least 1 frame, not " +
                                    std::to_string(settings.min_scene));
    }
    seen_.assign(static_cast<std::size_t>(frame_count), false);
    distances_.assign(static_cast<std::size_t>(frame_count), 0.0);
}

void SceneCutDetector::AddFrame(int frame, const SceneFrameCounts& counts) {
    CheckNewFrame("SceneCutDetector", frame, frame_count_, seen_);
    const auto index = static_cast<std::size_t>(frame);
    // Both distances are computed before anything changes, so a frame with an
    // empty plane leaves the detector as it was.
    const bool before = frame > 0 && seen_[index - 1];
    const bool after = frame + 1 < frame_count_ && seen_[index + 1];
    const double from_before = before ? SceneFrameDistance(waiting_.at(frame - 1), counts) : 0.0;
    const double to_after = after ? SceneFrameDistance(counts, waiting_.at(frame + 1)) : 0.0;
    if (!before && !after) SceneFrameDistance(counts, counts);  // checks its planes
    // Entry k holds the distance from frame k - 1 to frame k, and whichever of the two arrives
    // later fills it.
    if (before) distances_[index] = from_before;
    if (after) distances_[index + 1] = to_after;
    seen_[index] = true;
    ++frames_in_;

    // Tells whether a neighbour of frame k inside the clip is still to come. It reads seen_, so it
    // must run after this frame's flag is set.
    const auto needed = [&](int k) {
        const auto at = static_cast<std::size_t>(k);
        return (k > 0 && !seen_[at - 1]) || (k + 1 < frame_count_ && !seen_[at + 1]);
    };
    if (needed(frame)) waiting_.emplace(frame, counts);
    // The new frame may have been the last one its neighbours waited for. When frames come in
    // order, only the newest one's counts are kept.
    if (before && !needed(frame - 1)) waiting_.erase(frame - 1);
    if (after && !needed(frame + 1)) waiting_.erase(frame + 1);
    Decide();
}

void SceneCutDetector::Decide() {
    while (contiguous_ < frame_count_ && seen_[static_cast<std::size_t>(contiguous_)]) ++contiguous_;
    // Frames from min_scene before the end on are never cut: the last scene
    // keeps at least min_scene frames.
    const int last_decision = frame_count_ - settings_.min_scene;
    // With 100 frames and a min_scene of 10 the last possible cut is frame 90, which leaves frames
    // 90 to 99. Once the walk reaches 91 the rest is decided at once, even if some of those frames
    // are not in yet.
    while (decided_ < frame_count_) {
        const int n = decided_;
        if (n > last_decision) {
            decided_ = frame_count_;
            break;
        }
        if (n > 0 && n - starts_.back() >= settings_.min_scene) {
            // A distance is known when its frame and the one before are in, which holds for
            // indices below contiguous_. Stopping here leaves decided_ unchanged, so the same
            // frame is tried again after the next AddFrame.
            if (CutDecisionNeeds(n, frame_count_, settings_) >= contiguous_) break;
            if (IsCut(distances_, n, starts_.back(), settings_)) starts_.push_back(n);
        }
        ++decided_;
    }
}

int SceneCutDetector::SceneStart(int frame) const {
    if (frame < 0 || frame >= decided_) {
        throw std::logic_error("SceneCutDetector: the scene of frame " + std::to_string(frame) +
                               " is not decided");
    }
    // upper_bound finds the first start after the frame, and the one before it opens the frame's
    // scene. With starts 0, 40 and 90, frame 40 finds 90 and steps back to 40.
    return *(std::upper_bound(starts_.begin(), starts_.end(), frame) - 1);
}

std::optional<int> SceneCutDetector::SceneEnd(int first) const {
    const auto next = std::upper_bound(starts_.begin(), starts_.end(), first);
    if (next != starts_.end()) return *next - 1;
    // With no later start the scene runs to the clip's end, but only once no further cut can come;
    // until then its end is unknown.
    if (decided_ == frame_count_) return frame_count_ - 1;
    return std::nullopt;
}

SceneList SceneCutDetector::DecidedScenes() const {
    SceneList scenes;
    // A scene is closed by the start of the next, so the last one is added only when all decisions
    // are made.
    for (std::size_t k = 0; k + 1 < starts_.size(); ++k) scenes.push_back({starts_[k], starts_[k + 1] - 1});
    if (decided_ == frame_count_) scenes.push_back({starts_.back(), frame_count_ - 1});
    return scenes;
}

SceneList SceneCutDetector::Scenes() const {
    if (!Complete()) {
        throw std::logic_error("SceneCutDetector: " + std::to_string(frame_count_ - frames_in_) + " of " +
                               std::to_string(frame_count_) + " frames are not in");
    }
    return DecidedScenes();
}
