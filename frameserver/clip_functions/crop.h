// The filter behind Crop: each frame is a view of the clip's frame at an
// offset, sharing its memory; no sample is copied. Our kernels read rows at
// any address (unaligned loads, and their own tails), so a view needs no
// realignment, where AviSynth+ copies a frame whose rows would not start on
// its frame alignment.
#pragma once

#include "frameserver/environment/clip_description.h"
#include "plugin/host_interface.h"

struct CropArea {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

class Crop final : public avs25::GenericVideoFilter, public DescribedClip {
public:
    // The area must lie inside the clip and on its chroma grid (the creator checks).
    Crop(avs25::PClip clip, const CropArea& area);

    avs25::PVideoFrame GetFrame(int n, avs25::IScriptEnvironment* env) override;
    const VideoDescription& Description() const override { return description_; }

private:
    CropArea area_;
    VideoDescription description_;
};

// The steps a crop of `vi` must keep to, so that no chroma sample is split:
// the chroma subsampling of planar YUV and YUY2 (2 across for 4:2:0 and
// 4:2:2, 2 down for 4:2:0), 1 for every other layout.
struct CropGrid {
    int across = 1;
    int down = 1;
};
CropGrid CropGridOf(const avs25::VideoInfo& vi);
