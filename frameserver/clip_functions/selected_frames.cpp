/*
 * Answers each request by translating the frame number through the map and asking the child clip,
 * so pictures, parity and interlacing tags all follow the same ClampedSource.
 */
#include "frameserver/clip_functions/selected_frames.h"

#include <algorithm>
#include <memory>
#include <utility>

using namespace avs25;

namespace {

// The inner clamp keeps n within the result before the map sees it, the outer one keeps the map's
// answer within the clip. The max with 0 keeps the bounds in order when either has no frames.
int ClampedSource(const FrameMap& map, int frames, int source_frames, int n) {
    return std::clamp(map(std::clamp(n, 0, std::max(frames - 1, 0))), 0, std::max(source_frames - 1, 0));
}

}  // namespace

VideoDescription RemappedDescription(const VideoDescription& description,
                                     std::function<int(int)> source_frame) {
    VideoDescription remapped = description;
    // Without tags of its own for each frame, the description holds for any order and is copied as
    // it is.
    if (description.frame_interlacing) {
        remapped.frame_interlacing = std::make_shared<const FrameInterlacing>(
            [tags = description.frame_interlacing, source_frame = std::move(source_frame)](int n) {
                return tags->Get(source_frame(n));
            });
    }
    return remapped;
}

SelectedFrames::SelectedFrames(PClip clip, const VideoInfo& vi, FrameMap map)
    : GenericVideoFilter(std::move(clip)),
      map_(std::move(map)),
      source_frames_(child->GetVideoInfo().num_frames) {
    // The parameter hides the inherited member of the same name, which the base class filled from
    // the child.
    this->vi = vi;
    // The tags are read through a copy of the map, so they outlive no part of this clip.
    const int frames = vi.num_frames;
    const int source_frames = source_frames_;
    description_ = RemappedDescription(DescriptionOf(*child), [map = map_, frames, source_frames](int n) {
        return ClampedSource(map, frames, source_frames, n);
    });
}

int SelectedFrames::SourceFrame(int n) const { return ClampedSource(map_, vi.num_frames, source_frames_, n); }

PVideoFrame SelectedFrames::GetFrame(int n, IScriptEnvironment* env) {
    return child->GetFrame(SourceFrame(n), env);
}

bool SelectedFrames::GetParity(int n) { return child->GetParity(SourceFrame(n)); }
