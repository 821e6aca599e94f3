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

// A YV12 clip's frames as the shared measuring counts them (plugin/planar_measuring.h).
struct YV12MeasuredFrames {
    avs25::PClip clip;
    avs25::IScriptEnvironment* env;

    avs25::PVideoFrame Get(int n) const { return clip->GetFrame(n, env); }
    PlaneView Plane(const avs25::PVideoFrame& frame, int channel) const {
        static constexpr int kPlanes[3] = {avs25::PLANAR_Y, avs25::PLANAR_U, avs25::PLANAR_V};
        return ReadPlane(*frame, kPlanes[channel]);
    }
};
