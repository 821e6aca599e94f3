#include "plugin/avisynthplus/frame_job_filter.h"

#include <utility>

#include "plugin/avisynth_job_planes.h"
#include "plugin/avisynthplus/sample_formats.h"

namespace avsplus {

FrameJobFilter::FrameJobFilter(PClip clip, FrameJob job, std::vector<FileUse> files_in_use)
    : GenericVideoFilter(clip), job_(std::move(job)), files_in_use_(std::move(files_in_use)) {
    if (job_.Format().layout == SampleLayout::kPackedRGB32) {
        planes_ = {0};
    } else {
        const std::array<int, 3> channels = ChannelPlanes(job_.Format().layout);
        planes_.assign(channels.begin(), channels.end());
        if (vi.NumComponents() == 4) planes_.push_back(PLANAR_A);
    }
    for (std::size_t c = 0; c < 3 && c < planes_.size(); ++c) written_[c] = job_.WrittenChannels()[c];
}

int __stdcall FrameJobFilter::SetCacheHints(int cachehints, int) {
    return cachehints == CACHE_GET_MTMODE ? MT_NICE_FILTER : 0;
}

PVideoFrame __stdcall FrameJobFilter::GetFrame(int n, IScriptEnvironment* env) {
    PVideoFrame source = child->GetFrame(n, env);
    // Nothing to change: hand the child's frame on without a copy.
    if (!job_.ChangesAnything()) return source;
    // In place when no one else holds the frame (a second handle to it would
    // make it read-only); else the written planes go straight into a new
    // frame and the others are copied.
    if (source->IsWritable()) {
        job_.Run(n, Planes(source, source, env));
        return source;
    }
    PVideoFrame frame = env->NewVideoFrameP(vi, &source);
    job_.Run(n, Planes(source, frame, env));
    return frame;
}

JobPlanes FrameJobFilter::Planes(const PVideoFrame& source, const PVideoFrame& frame,
                                 IScriptEnvironment* env) const {
    JobPlanes planes{};
    for (std::size_t k = 0; k < planes_.size(); ++k) {
        const int plane = planes_[k];
        // Every channel's plane is read from the source; steps may read planes they do not write.
        if (k < planes.size()) planes[k] = AvisynthJobPlane(source, written_[k] ? &frame : nullptr, plane);
        if (!written_[k] && &source != &frame) {
            env->BitBlt(frame->GetWritePtr(plane), frame->GetPitch(plane), source->GetReadPtr(plane),
                        source->GetPitch(plane), source->GetRowSize(plane), source->GetHeight(plane));
        }
    }
    return planes;
}

}  // namespace avsplus
