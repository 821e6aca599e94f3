// Our frame server's one filter class: runs a plan's frame job on each frame
// of its clip, in place (the host copies a frame only when it is shared).
// RGBApplyCurves, YV12ApplyCurves and YV12ApplyPolarCurves are this filter
// over the job of their tables.
#pragma once

#include <array>

#include "plugin/frame_job.h"
#include "plugin/host_interface.h"

class FrameJobFilter : public avs25::GenericVideoFilter {
public:
    // Raises "Huemimic: FrameJobFilter requires a clip of its job's format."
    // for a clip of another layout or depth than the job's.
    FrameJobFilter(avs25::PClip clip, FrameJob job, avs25::IScriptEnvironment* env);

    avs25::PVideoFrame GetFrame(int n, avs25::IScriptEnvironment* env) override;

private:
    FrameJob job_;
    std::array<int, 3> plane_ids_;  // by channel
};
