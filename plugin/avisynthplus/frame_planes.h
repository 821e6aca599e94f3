// The planes of an AviSynth+ frame as plane views. A view lives no longer
// than the frame handle it came from. An RGB32 frame is one plane whose first
// row in memory is the picture's bottom row; the computation never depends on
// row order. Frames of 9 to 16 bits hold one 16-bit word per sample.
#pragma once

#include <avisynth.h>

#include <cstdint>

#include "core/deep_plane_view.h"
#include "core/plane_view.h"

namespace avsplus {

inline PlaneView ReadPlane(const PVideoFrame& frame, int plane = 0) {
    return {frame->GetReadPtr(plane), frame->GetPitch(plane), frame->GetRowSize(plane),
            frame->GetHeight(plane)};
}

// Call it on a frame made writable.
inline WritablePlaneView WritePlane(const PVideoFrame& frame, int plane = 0) {
    return {frame->GetWritePtr(plane), frame->GetPitch(plane), frame->GetRowSize(plane),
            frame->GetHeight(plane)};
}

inline DeepPlaneView ReadDeepPlane(const PVideoFrame& frame, int plane) {
    return {reinterpret_cast<const std::uint16_t*>(frame->GetReadPtr(plane)), frame->GetPitch(plane),
            frame->GetRowSize(plane) / 2, frame->GetHeight(plane)};
}

// Call it on a frame made writable.
inline WritableDeepPlaneView WriteDeepPlane(const PVideoFrame& frame, int plane) {
    return {reinterpret_cast<std::uint16_t*>(frame->GetWritePtr(plane)), frame->GetPitch(plane),
            frame->GetRowSize(plane) / 2, frame->GetHeight(plane)};
}

}  // namespace avsplus
