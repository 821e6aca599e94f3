// The planes of a host frame as plane views, for handing to the computation.
// A view lives no longer than the frame handle it came from. Frames of more
// than 8 bits hold one 16-bit word per sample.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/deep_plane_view.h"
#include "core/plane_view.h"
#include "plugin/host_interface.h"

inline PlaneView ReadPlane(const avs25::VideoFrame& frame, int plane = avs25::PLANAR_Y) {
    return {frame.GetReadPtr(plane), frame.GetPitch(plane), frame.GetRowSize(plane), frame.GetHeight(plane)};
}

// Call it on a frame made writable.
inline WritablePlaneView WritePlane(avs25::VideoFrame& frame, int plane = avs25::PLANAR_Y) {
    return {frame.GetWritePtr(plane), frame.GetPitch(plane), frame.GetRowSize(plane), frame.GetHeight(plane)};
}

inline DeepPlaneView ReadDeepPlane(const avs25::VideoFrame& frame, int plane) {
    return {reinterpret_cast<const std::uint16_t*>(frame.GetReadPtr(plane)), frame.GetPitch(plane),
            frame.GetRowSize(plane) / 2, frame.GetHeight(plane)};
}

// Call it on a frame made writable.
inline WritableDeepPlaneView WriteDeepPlane(avs25::VideoFrame& frame, int plane) {
    return {reinterpret_cast<std::uint16_t*>(frame.GetWritePtr(plane)), frame.GetPitch(plane),
            frame.GetRowSize(plane) / 2, frame.GetHeight(plane)};
}

// A planar clip's frames as the shared measuring counts them
// (plugin/planar_measuring.h), `planes` the plane of each channel.
struct PlanarMeasuredFrames {
    avs25::PClip clip;
    std::array<int, 3> planes;
    avs25::IScriptEnvironment* env;

    avs25::PVideoFrame Get(int n) const { return clip->GetFrame(n, env); }
    PlaneView Plane(const avs25::PVideoFrame& frame, int channel) const {
        return ReadPlane(*frame, planes[static_cast<std::size_t>(channel)]);
    }
    DeepPlaneView DeepPlane(const avs25::PVideoFrame& frame, int channel) const {
        return ReadDeepPlane(*frame, planes[static_cast<std::size_t>(channel)]);
    }
};
