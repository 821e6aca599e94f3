// VapourSynth's one filter class: runs a plan's frame job on each frame of
// its clip, from the clip's frame into a new one whose written planes are
// new memory and whose others are shared with the clip's frame. Immutable
// after creation, so VapourSynth may run it on many frames at once.
#pragma once

#include <array>

#include "VapourSynth4.h"
#include "plugin/creator_host.h"
#include "plugin/frame_job.h"
#include "plugin/vapoursynth/handles.h"
#include "plugin/vapoursynth/parallel_filter.h"

namespace vapoursynth {

class FrameJobFilter : public HoldsFiles {
public:
    // Sets the new clip as "clip" of `out`; the filter keeps the clip, whose
    // format is the job's (the plan has tested it).
    static void Create(const char* name, NodeRef clip, FrameJob job, VSMap* out, VSCore* core,
                       const VSAPI* vsapi, CreatorHost* env, FilesInUse files);

private:
    FrameJobFilter(NodeRef clip, FrameJob job);

    static const VSFrame* VS_CC GetFrame(int n, int reason, void* instance, void** frame_data,
                                         VSFrameContext* context, VSCore* core, const VSAPI* vsapi);
    static void VS_CC Free(void* instance, VSCore* core, const VSAPI* vsapi);

    NodeRef clip_;
    FrameJob job_;
    std::array<int, 3> planes_;    // the plane of channel k
    std::array<bool, 3> changed_;  // by plane number
};

}  // namespace vapoursynth
