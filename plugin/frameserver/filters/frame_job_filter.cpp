/*
 * Runs a frame job on each frame of a clip. The constructor ties the job to the clip's layout and
 * depth, so GetFrame can build the job's planes from the layout alone.
 */
#include "plugin/frameserver/filters/frame_job_filter.h"

#include <optional>
#include <utility>

#include "plugin/avisynth_job_planes.h"
#include "plugin/clip_formats.h"

FrameJobFilter::FrameJobFilter(avs25::PClip clip, FrameJob job, avs25::IScriptEnvironment* env)
    : avs25::GenericVideoFilter(std::move(clip)),
      job_(std::move(job)),
      plane_ids_(ChannelPlanes(job_.Format().layout)) {
    // The format is optional, so its absence is tested first; the later tests read through it.
    const std::optional<SampleFormat> format = SampleFormatOf(vi);
    if (!format || format->layout != job_.Format().layout || format->bits != job_.Format().bits)
        env->ThrowError("Huemimic: FrameJobFilter requires a clip of its job's format.");
}

avs25::PVideoFrame FrameJobFilter::GetFrame(int n, avs25::IScriptEnvironment* env) {
    avs25::PVideoFrame frame = child->GetFrame(n, env);
    // Nothing to change: hand the child's frame on without a copy.
    if (!job_.ChangesAnything()) return frame;
    // This must come before the plane pointers are taken, because it may replace the frame with a
    // copy.
    env->MakeWritable(&frame);
    const bool packed = job_.Format().layout == SampleLayout::kPackedRGB32;
    JobPlanes planes{};
    // A packed frame fills only channel 0; the other entries keep their null pointers and zero
    // sizes.
    for (std::size_t c = 0; c < (packed ? 1u : 3u); ++c)
        planes[c] = AvisynthJobPlane(frame, &frame, plane_ids_[c]);
    job_.Run(n, planes);
    return frame;
}
