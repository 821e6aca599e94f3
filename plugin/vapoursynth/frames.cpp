/*
 * Wraps VapourSynth's frame calls for the filters and creators. GetFrameNow waits for a frame and
 * owns it through a handle, the four view functions gather a plane's pointer, stride and size, and
 * NewFrameChanging makes the frame a filter writes to. The views own nothing, so their frame must
 * outlive them.
 */
#include "plugin/vapoursynth/frames.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vapoursynth {

FrameRef GetFrameNow(VSNode* clip, int n, const char* function, const VSAPI* vsapi, CreatorHost* env) {
    // Zeroed, so the message below ends properly even if no reason is written.
    char reason[1024] = {};
    FrameRef frame(vsapi->getFrame(n, clip, reason, sizeof reason), {vsapi});
    if (!frame) {
        const std::string message =
            std::string(function) + ": cannot get frame " + std::to_string(n) + ": " + reason;
        env->ThrowError(message.c_str());
    }
    return frame;
}

PlaneView ReadPlane(const VSFrame* frame, int plane, const VSAPI* vsapi) {
    return {vsapi->getReadPtr(frame, plane), vsapi->getStride(frame, plane),
            vsapi->getFrameWidth(frame, plane), vsapi->getFrameHeight(frame, plane)};
}

WritablePlaneView WritePlane(VSFrame* frame, int plane, const VSAPI* vsapi) {
    return {vsapi->getWritePtr(frame, plane), vsapi->getStride(frame, plane),
            vsapi->getFrameWidth(frame, plane), vsapi->getFrameHeight(frame, plane)};
}

DeepPlaneView ReadDeepPlane(const VSFrame* frame, int plane, const VSAPI* vsapi) {
    // The stride stays in bytes while the width counts samples: a row 1920 wide holds 3840 bytes.
    return {reinterpret_cast<const std::uint16_t*>(vsapi->getReadPtr(frame, plane)),
            vsapi->getStride(frame, plane), vsapi->getFrameWidth(frame, plane),
            vsapi->getFrameHeight(frame, plane)};
}

WritableDeepPlaneView WriteDeepPlane(VSFrame* frame, int plane, const VSAPI* vsapi) {
    return {reinterpret_cast<std::uint16_t*>(vsapi->getWritePtr(frame, plane)),
            vsapi->getStride(frame, plane), vsapi->getFrameWidth(frame, plane),
            vsapi->getFrameHeight(frame, plane)};
}

VSFrame* NewFrameChanging(const VSFrame* source, const std::array<bool, 3>& changed, VSCore* core,
                          const VSAPI* vsapi) {
    // A null entry asks for new, uninitialised memory, so the caller must fill that plane. With
    // changed {false, true, true} the list is {source, null, null}.
    const VSFrame* sources[3] = {changed[0] ? nullptr : source, changed[1] ? nullptr : source,
                                 changed[2] ? nullptr : source};
    static constexpr int kPlanes[3] = {0, 1, 2};
    // Plane 0 gives the frame's size, from which VapourSynth derives that of subsampled planes;
    // the last `source` supplies the properties.
    return vsapi->newVideoFrame2(vsapi->getVideoFrameFormat(source), vsapi->getFrameWidth(source, 0),
                                 vsapi->getFrameHeight(source, 0), sources, kPlanes, source, core);
}

}  // namespace vapoursynth
