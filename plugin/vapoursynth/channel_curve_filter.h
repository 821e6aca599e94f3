// The VapourSynth filter of Huemimic and ApplyAMP on 8-bit clips: maps planes
// of YUV or RGB frames through a channel curve set, curve k to the plane that
// holds channel k. Immutable after creation, so VapourSynth may run it on
// many frames at once.
#pragma once

#include <array>

#include "VapourSynth4.h"
#include "core/kernel_level.h"
#include "kernels/channel_flags.h"
#include "matching/curve.h"
#include "plugin/creator_host.h"
#include "plugin/vapoursynth/handles.h"
#include "plugin/vapoursynth/parallel_filter.h"
#include "plugin/vapoursynth/plane_loops.h"

namespace vapoursynth {

class ChannelCurveFilter : public HoldsFiles {
public:
    // Sets the new clip as "clip" of `out`; the filter keeps the clip. The
    // clip must be 8-bit YUV or RGB (the creators have tested it). The
    // kernel level defaults to the processor's, as HUEMIMIC_NO_SIMD allows.
    static void Create(const char* name, NodeRef clip, const ChannelCurveSet& curves, ChannelFlags flags,
                       VSMap* out, VSCore* core, const VSAPI* vsapi, CreatorHost* env, FilesInUse files,
                       KernelLevel level = ChooseKernelLevel());

private:
    ChannelCurveFilter(NodeRef clip, bool rgb, const ChannelCurveSet& curves, ChannelFlags flags,
                       KernelLevel level);

    static const VSFrame* VS_CC GetFrame(int n, int reason, void* instance, void** frame_data,
                                         VSFrameContext* context, VSCore* core, const VSAPI* vsapi);
    static void VS_CC Free(void* instance, VSCore* core, const VSAPI* vsapi);

    NodeRef clip_;
    std::array<int, 3> planes_;    // the plane of channel k
    std::array<bool, 3> changed_;  // by plane number
    ChannelCurveSet curves_;
    ChannelFlags flags_;
    CopyingPlaneLoops loops_;
};

}  // namespace vapoursynth
