/*
 * Crops by moving plane offsets: each request fetches the child's frame and wraps its buffer in a
 * new frame with shorter rows and fewer of them, while the constructor announces the smaller size.
 */
#include "host/clip_functions/crop.h"

#include <utility>

using namespace avs25;

std::vector<PlaneGeometry> PlaneGeometries(const VideoInfo& vi) {
    if (vi.IsPlanar()) return {{PLANAR_Y, 0, 0, 1}, {PLANAR_U, 1, 1, 1}, {PLANAR_V, 1, 1, 1}};
    return {{PLANAR_Y, 0, 0, vi.BytesPerPixel()}};
}

CropGrid CropGridOf(const VideoInfo& vi) {
    if (vi.IsPlanar()) return {2, 2};
    if (vi.IsYUY2()) return {2, 1};
    return {};
}

Crop::Crop(PClip clip, const CropArea& area) : GenericVideoFilter(std::move(clip)), area_(area) {
    vi.width = area.width;
    vi.height = area.height;
    description_ = DescriptionOf(*child);
}

PVideoFrame Crop::GetFrame(int n, IScriptEnvironment* env) {
    const PVideoFrame frame = child->GetFrame(n, env);
    PlaneLayout layouts[3]{};
    int slot = 0;
    for (const PlaneGeometry& plane : PlaneGeometries(vi)) {
        PlaneLayout layout = frame->Layout(plane.plane);
        // The pitch stays the child's, and chroma moves by the subsampled distance: in YV12, left
        // 16 and top 8 move Y by 8 rows and 16 bytes, U and V by 4 rows and 8 bytes.
        layout.offset += static_cast<std::size_t>(area_.top >> plane.height_shift) *
                             static_cast<std::size_t>(layout.pitch) +
                         static_cast<std::size_t>(area_.left >> plane.width_shift) *
                             static_cast<std::size_t>(plane.bytes_per_pixel);
        layout.row_size = vi.RowSize(plane.plane);
        layout.height = vi.PlaneHeight(plane.plane);
        layouts[slot++] = layout;
    }
    return PVideoFrame(new VideoFrame(frame->Buffer(), layouts[0], layouts[1], layouts[2]));
}
