// The filter behind Trim, SelectEvery, Reverse and Loop: each frame of the
// result is one frame of the clip, picked by a map of frame numbers that the
// function builds once. No frame is copied, and requests of any order, from
// any thread, are answered the same.
#pragma once

#include <functional>

#include "frameserver/environment/clip_description.h"
#include "plugin/host_interface.h"

// The clip's frame for each frame of the result, 0 <= n < frames of the result.
using FrameMap = std::function<int(int)>;

class SelectedFrames final : public avs25::GenericVideoFilter, public DescribedClip {
public:
    // `vi` is the result's; the map must be free of state, since workers call it at once.
    SelectedFrames(avs25::PClip clip, const avs25::VideoInfo& vi, FrameMap map);

    avs25::PVideoFrame GetFrame(int n, avs25::IScriptEnvironment* env) override;
    bool GetParity(int n) override;
    const VideoDescription& Description() const override { return description_; }

    // The clip's frame behind frame n of the result. Out-of-range numbers
    // are clamped on both sides, as AviSynth+'s frame caches clamp them.
    int SourceFrame(int n) const;

private:
    FrameMap map_;
    int source_frames_;
    VideoDescription description_;
};

// The clip's description for a clip that shows its frames in another order:
// a stream of mixed interlacing keeps each frame's own tag.
VideoDescription RemappedDescription(const VideoDescription& description,
                                     std::function<int(int)> source_frame);
