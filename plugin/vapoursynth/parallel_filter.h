// Hands a filter over one clip to VapourSynth: a parallel filter whose
// frames depend on the same frames of its clip. The new clip becomes "clip"
// of `out`, and VapourSynth owns the filter from then on (it frees it
// through `free`).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "VapourSynth4.h"
#include "io/script_files.h"
#include "plugin/creator_host.h"

namespace vapoursynth {

// The files a filter was built from stay in use, so that no output of the
// core replaces them, while it lives.
using FilesInUse = std::vector<FileUse>;
struct HoldsFiles {
    FilesInUse files_in_use;
};

template <class Filter>
void RegisterParallelFilter(const char* name, const VSVideoInfo& vi, VSNode* source,
                            std::unique_ptr<Filter> filter, VSFilterGetFrame get_frame, VSFilterFree free,
                            VSMap* out, VSCore* core, const VSAPI* vsapi, CreatorHost* env,
                            FilesInUse files) {
    filter->files_in_use = std::move(files);
    const VSFilterDependency dependency{source, rpStrictSpatial};
    VSNode* node =
        vsapi->createVideoFilter2(name, &vi, get_frame, free, fmParallel, &dependency, 1, filter.get(), core);
    if (node == nullptr) env->ThrowError((std::string(name) + ": VapourSynth refused the filter.").c_str());
    filter.release();
    vsapi->mapConsumeNode(out, "clip", node, maReplace);
}

// In a filter's GetFrame: frame n of its clip, once VapourSynth has it ready
// (it is asked for on arInitial); null until then, and on any other reason.
inline const VSFrame* ClipFrameWhenReady(int n, int reason, VSNode* clip, VSFrameContext* context,
                                         const VSAPI* vsapi) {
    if (reason == arInitial) {
        vsapi->requestFrameFilter(n, clip, context);
        return nullptr;
    }
    if (reason != arAllFramesReady) return nullptr;
    return vsapi->getFrameFilter(n, clip, context);
}

}  // namespace vapoursynth
