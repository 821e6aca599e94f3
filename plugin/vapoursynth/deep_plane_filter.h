// The VapourSynth filter of Huemimic, PolarHuemimic and SaturationGamma on
// clips of 9 to 16 bits: the planes it changes are copied into the new frame
// and mapped there in place; the others are shared with the clip's frame.
// Immutable after creation, so VapourSynth may run it on many frames at once.
#pragma once

#include <array>
#include <functional>

#include "VapourSynth4.h"
#include "core/deep_plane_view.h"
#include "plugin/creator_host.h"
#include "plugin/vapoursynth/handles.h"
#include "plugin/vapoursynth/parallel_filter.h"

namespace vapoursynth {

class DeepPlaneFilter : public HoldsFiles {
public:
    // The frame's planes by VapourSynth's plane number; a plane not changed is empty.
    using Planes = std::array<WritableDeepPlaneView, 3>;
    // Maps the changed planes in place. Called on many frames at once.
    using Map = std::function<void(const Planes&)>;

    // Sets the new clip as "clip" of `out`; the filter keeps the clip, which
    // must be of 9 to 16 bits (the creators have tested it). With no plane
    // changed, the clip's frames are handed on as they are.
    static void Create(const char* name, NodeRef clip, const std::array<bool, 3>& changed, Map map,
                       VSMap* out, VSCore* core, const VSAPI* vsapi, CreatorHost* env, FilesInUse files);

private:
    DeepPlaneFilter(NodeRef clip, const std::array<bool, 3>& changed, Map map);

    static const VSFrame* VS_CC GetFrame(int n, int reason, void* instance, void** frame_data,
                                         VSFrameContext* context, VSCore* core, const VSAPI* vsapi);
    static void VS_CC Free(void* instance, VSCore* core, const VSAPI* vsapi);

    NodeRef clip_;
    std::array<bool, 3> changed_;  // by plane number
    Map map_;
};

}  // namespace vapoursynth
