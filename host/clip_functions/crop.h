// The filter behind Crop: each frame is a view of the clip's frame at an
// offset, sharing its memory; no sample is copied. Our kernels read rows at
// any address (unaligned loads, and their own tails), so a view needs no
// realignment, where AviSynth+ copies a frame whose rows would not start on
// its frame alignment.
#pragma once

#include <vector>

#include "host/core/clip_description.h"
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

// How a plane of a frame of `vi` keeps its samples.
struct PlaneGeometry {
    int plane;            // PLANAR_Y, ...
    int width_shift;      // log2 of the horizontal subsampling
    int height_shift;     // log2 of the vertical subsampling
    int bytes_per_pixel;  // bytes of one sample (of one whole pixel in an interleaved plane)
};

// The planes of the layout, in the frame's order.
std::vector<PlaneGeometry> PlaneGeometries(const avs25::VideoInfo& vi);

// The steps a crop of `vi` must keep to, so that no chroma sample is split:
// 2 across for 4:2:0, 4:2:2 and YUY2, 2 down for 4:2:0, 1 otherwise.
struct CropGrid {
    int across = 1;
    int down = 1;
};
CropGrid CropGridOf(const avs25::VideoInfo& vi);
