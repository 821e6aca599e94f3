#include "frameserver/output/raw_writer.h"

#include "frameserver/environment/frame_allocation.h"
#include "frameserver/environment/pixel_types.h"

using namespace avs25;

std::string RawRefusal(const VideoInfo& vi) {
    if (PixelTypeName(vi.pixel_type) == "unknown")
        return "raw output cannot write frames of an unknown pixel type";
    if (vi.width <= 0 || vi.height <= 0)
        return "the clip has no picture (" + std::to_string(vi.width) + "x" + std::to_string(vi.height) + ")";
    // Readers of yuv420p round the chroma size up; our planes round it down.
    if (!SubsamplingDividesSize(vi)) {
        const std::string size = std::to_string(vi.width) + "x" + std::to_string(vi.height);
        if (vi.Is420()) return "raw 4:2:0 output needs an even width and height, not " + size;
        if (vi.Is422()) return "raw 4:2:2 output needs an even width, not " + size;
    }
    return "";
}

bool FrameMatches(const VideoFrame& frame, const VideoInfo& vi) {
    const FramePlanes planes = PlanesOf(vi);
    for (int p = 0; p < planes.count; ++p) {
        const int plane = planes.ids[p];
        if (frame.GetRowSize(plane) != vi.RowSize(plane) || frame.GetHeight(plane) != vi.PlaneHeight(plane))
            return false;
    }
    return true;
}

void AppendRawFrameSpans(const VideoFrame& frame, const VideoInfo& vi, std::vector<iovec>* spans) {
    // The frame's plane order is the output's: Y, U, V (YV12 included) and G, B, R.
    const FramePlanes planes = PlanesOf(vi);
    for (int p = 0; p < planes.count; ++p) {
        const int plane = planes.ids[p];
        const std::size_t row_size = static_cast<std::size_t>(frame.GetRowSize(plane));
        const std::uint8_t* row = frame.GetReadPtr(plane);
        for (int y = 0; y < frame.GetHeight(plane); ++y, row += frame.GetPitch(plane)) {
            // writev only reads the spans; the iovec type is not const.
            spans->push_back({const_cast<std::uint8_t*>(row), row_size});
        }
    }
}
