// The planes of a host frame as plane views, for handing to the computation.
// A view lives no longer than the frame handle it came from.
#pragma once

#include "core/plane_view.h"
#include "plugin/host_interface.h"

inline PlaneView ReadPlane(const VideoFrame& frame, int plane = PLANAR_Y) {
    return {frame.GetReadPtr(plane), frame.GetPitch(plane), frame.GetRowSize(plane), frame.GetHeight(plane)};
}

// Call it on a frame made writable.
inline WritablePlaneView WritePlane(VideoFrame& frame, int plane = PLANAR_Y) {
    return {frame.GetWritePtr(plane), frame.GetPitch(plane), frame.GetRowSize(plane), frame.GetHeight(plane)};
}
