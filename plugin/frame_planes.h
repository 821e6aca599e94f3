// The planes of a host frame as plane views, for handing to the computation.
// A view lives no longer than the frame handle it came from.
#pragma once

#include "core/plane_view.h"
#include "plugin/host_interface.h"

inline PlaneView ReadPlane(const avs25::VideoFrame& frame, int plane = avs25::PLANAR_Y) {
    return {frame.GetReadPtr(plane), frame.GetPitch(plane), frame.GetRowSize(plane), frame.GetHeight(plane)};
}

// Call it on a frame made writable.
inline WritablePlaneView WritePlane(avs25::VideoFrame& frame, int plane = avs25::PLANAR_Y) {
    return {frame.GetWritePtr(plane), frame.GetPitch(plane), frame.GetRowSize(plane), frame.GetHeight(plane)};
}
