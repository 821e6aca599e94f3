#include "frameserver/clip_functions/crop.h"

#include <utility>

#include "frameserver/environment/frame_allocation.h"

using namespace avs25;

CropGrid CropGridOf(const VideoInfo& vi) {
    // Grey and RGB have no U plane to ask about.
    if (!vi.IsYUV() || vi.IsY()) return {};
    return {1 << vi.GetPlaneWidthSubsampling(PLANAR_U), 1 << vi.GetPlaneHeightSubsampling(PLANAR_U)};
}

Crop::Crop(PClip clip, const CropArea& area) : GenericVideoFilter(std::move(clip)), area_(area) {
    vi.width = area.width;
    vi.height = area.height;
    description_ = DescriptionOf(*child);
}

PVideoFrame Crop::GetFrame(int n, IScriptEnvironment* env) {
    const PVideoFrame frame = child->GetFrame(n, env);
    // Every plane moves by its own subsampled left and top; a sample of an
    // interleaved plane is a whole pixel (YUY2's pair is cut only at its edge).
    PlaneLayout layouts[3]{};
    const FramePlanes planes = PlanesOf(vi);
    for (int p = 0; p < planes.count; ++p) {
        const int plane = planes.ids[p];
        const bool chroma = plane == PLANAR_U || plane == PLANAR_V;
        const int across = chroma ? vi.GetPlaneWidthSubsampling(plane) : 0;
        const int down = chroma ? vi.GetPlaneHeightSubsampling(plane) : 0;
        PlaneLayout layout = frame->Layout(plane);
        layout.offset +=
            static_cast<std::size_t>(area_.top >> down) * static_cast<std::size_t>(layout.pitch) +
            static_cast<std::size_t>(area_.left >> across) * static_cast<std::size_t>(vi.BytesPerPixel());
        layout.row_size = vi.RowSize(plane);
        layout.height = vi.PlaneHeight(plane);
        layouts[p] = layout;
    }
    return PVideoFrame(new VideoFrame(frame->Buffer(), layouts[0], layouts[1], layouts[2]));
}
