// The VapourSynth filter of PolarHuemimic and SaturationGamma on 8-bit clips:
// the luma curve to the Y plane of YUV frames, the chroma map jointly to each co-sited
// (U, V) pair. Immutable after creation, so VapourSynth may run it on many
// frames at once.
#pragma once

#include "VapourSynth4.h"
#include "core/kernel_level.h"
#include "kernels/polar_kernels.h"
#include "matching/curve.h"
#include "matching/polar_curve_set.h"
#include "plugin/creator_host.h"
#include "plugin/vapoursynth/handles.h"
#include "plugin/vapoursynth/parallel_filter.h"
#include "plugin/vapoursynth/plane_loops.h"

namespace vapoursynth {

class PolarCurveFilter : public HoldsFiles {
public:
    // Sets the new clip as "clip" of `out`; the filter keeps the clip, which
    // must be 8-bit YUV (the creators have tested it). The kernel level
    // defaults to the processor's, as HUEMIMIC_NO_SIMD allows.
    // `chroma` is shared with its other holders.
    static void Create(const char* name, NodeRef clip, const Curve& luma, ChromaLookupTable chroma,
                       PolarFlags flags, VSMap* out, VSCore* core, const VSAPI* vsapi, CreatorHost* env,
                       FilesInUse files, KernelLevel level = ChooseKernelLevel());

private:
    PolarCurveFilter(NodeRef clip, const Curve& luma, ChromaLookupTable chroma, PolarFlags flags,
                     KernelLevel level);

    static const VSFrame* VS_CC GetFrame(int n, int reason, void* instance, void** frame_data,
                                         VSFrameContext* context, VSCore* core, const VSAPI* vsapi);
    static void VS_CC Free(void* instance, VSCore* core, const VSAPI* vsapi);

    NodeRef clip_;
    Curve luma_;
    ChromaLookupTable chroma_;  // the chroma map as the kernels read it
    PolarFlags flags_;
    CopyingPlaneLoops loops_;
};

}  // namespace vapoursynth
