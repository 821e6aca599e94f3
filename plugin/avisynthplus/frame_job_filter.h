// AviSynth+'s one filter class: runs a plan's frame job on each frame of its
// clip, in place when the frame is writable, else from the clip's frame into
// a new one, whose other planes (alpha among them) are copied. Stateless
// after construction, so AviSynth+ may call it from any number of threads at
// once (MT_NICE_FILTER).
#pragma once

#include <avisynth.h>

#include <array>
#include <vector>

#include "io/script_files.h"
#include "plugin/frame_job.h"

namespace avsplus {

class FrameJobFilter final : public GenericVideoFilter {
public:
    // The files the filter was built from stay in use, so that no output of
    // the environment replaces them, while it lives.
    FrameJobFilter(PClip clip, FrameJob job, std::vector<FileUse> files_in_use);

    int __stdcall SetCacheHints(int cachehints, int frame_range) override;
    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override;

private:
    // The planes of `source` to map into `frame`, copying the others into it
    // when it is another frame.
    JobPlanes Planes(const PVideoFrame& source, const PVideoFrame& frame, IScriptEnvironment* env) const;

    FrameJob job_;
    std::vector<int> planes_;        // the frame's planes: by channel first, then alpha
    std::array<bool, 4> written_{};  // by entry of planes_
    std::vector<FileUse> files_in_use_;
};

}  // namespace avsplus
