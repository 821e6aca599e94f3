// What the adapter needs of VapourSynth's clips and frames: the plane of each
// channel, frames fetched at once, and the planes of a frame as plane views.
#pragma once

#include <array>

#include "VapourSynth4.h"
#include "core/deep_plane_view.h"
#include "core/plane_view.h"
#include "plugin/creator_host.h"
#include "plugin/vapoursynth/handles.h"

namespace vapoursynth {

// The RGB plane (planes R, G, B) that holds byte k of an RGB32 pixel (blue,
// green, red), at every depth, so that channel k of a histogram or curve set
// is one colour in every frame server.
inline constexpr std::array<int, 3> kRGBPlaneOfChannel{2, 1, 0};
inline constexpr std::array<int, 3> kYUVPlaneOfChannel{0, 1, 2};
inline const std::array<int, 3>& PlaneOfChannel(bool rgb) {
    return rgb ? kRGBPlaneOfChannel : kYUVPlaneOfChannel;
}

// Frame n of the clip, fetched now (at script load, outside any filter's
// GetFrame); raises "<function>: cannot get frame <n>: <VapourSynth's reason>".
FrameRef GetFrameNow(VSNode* clip, int n, const char* function, const VSAPI* vsapi, CreatorHost* env);

// 8-bit planes only: a row holds width bytes.
PlaneView ReadPlane(const VSFrame* frame, int plane, const VSAPI* vsapi);
// Ask only for planes of the frame's own: VapourSynth copies a shared plane
// on the first write pointer.
WritablePlaneView WritePlane(VSFrame* frame, int plane, const VSAPI* vsapi);
// Planes of 9 to 16 bits: a row holds width 16-bit samples.
DeepPlaneView ReadDeepPlane(const VSFrame* frame, int plane, const VSAPI* vsapi);
WritableDeepPlaneView WriteDeepPlane(VSFrame* frame, int plane, const VSAPI* vsapi);

// A frame of the source's format, size and properties whose planes are new
// memory where `changed` says so and the source's elsewhere (shared, not
// copied).
VSFrame* NewFrameChanging(const VSFrame* source, const std::array<bool, 3>& changed, VSCore* core,
                          const VSAPI* vsapi);

}  // namespace vapoursynth
