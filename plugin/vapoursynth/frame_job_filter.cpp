/*
 * Binds a frame job to a clip as a VapourSynth filter. The constructor works out once which plane
 * holds each channel and which planes the job writes. GetFrame uses both arrays to make the new
 * frame and to give the job, in channel order, what it reads and where it writes. The job
 * therefore never deals with plane numbers.
 */
#include "plugin/vapoursynth/frame_job_filter.h"

#include <memory>
#include <utility>

#include "plugin/vapoursynth/frames.h"

namespace vapoursynth {

// Members are initialised in the order of their declaration, and planes_ asks job_ for its format,
// so job_ must stay declared before planes_. The parameter `job` has been moved from by then.
FrameJobFilter::FrameJobFilter(NodeRef clip, FrameJob job)
    : clip_(std::move(clip)),
      job_(std::move(job)),
      planes_(PlaneOfChannel(job_.Format().IsRGB())),
      changed_{} {
    // Turns flags by channel into flags by plane. In RGB planes_ is {2, 1, 0}, so a job that
    // writes only channel 0 sets changed_[2].
    for (std::size_t c = 0; c < 3; ++c)
        changed_[static_cast<std::size_t>(planes_[c])] = job_.WrittenChannels()[c];
}

void FrameJobFilter::Create(const char* name, NodeRef clip, FrameJob job, VSMap* out, VSCore* core,
                            const VSAPI* vsapi, CreatorHost* env, FilesInUse files) {
    const VSVideoInfo vi = *vsapi->getVideoInfo(clip.get());
    VSNode* source = clip.get();
    auto filter = std::unique_ptr<FrameJobFilter>(new FrameJobFilter(std::move(clip), std::move(job)));
    RegisterParallelFilter(name, vi, source, std::move(filter), GetFrame, Free, out, core, vsapi, env,
                           std::move(files));
}

const VSFrame* VS_CC FrameJobFilter::GetFrame(int n, int reason, void* instance, void**,
                                              VSFrameContext* context, VSCore* core, const VSAPI* vsapi) {
    const auto& self = *static_cast<const FrameJobFilter*>(instance);
    const VSFrame* source = ClipFrameWhenReady(n, reason, self.clip_.get(), context, vsapi);
    if (source == nullptr) return nullptr;
    // Nothing to change: hand the clip's frame on without a copy.
    if (!self.job_.ChangesAnything()) return source;
    VSFrame* frame = NewFrameChanging(source, self.changed_, core, vsapi);
    JobPlanes planes{};
    // Every plane is read from the source (steps may read planes they do not
    // write); only the written ones are the new frame's own.
    for (std::size_t c = 0; c < 3; ++c) {
        const int plane = self.planes_[c];
        const bool written = self.job_.WrittenChannels()[c];
        // An unwritten channel gets a null destination, since asking for its write pointer would
        // make VapourSynth copy the shared plane. The row length is in bytes: 1920 samples of 2
        // bytes give 3840.
        planes[c] = {vsapi->getReadPtr(source, plane),
                     static_cast<int>(vsapi->getStride(source, plane)),
                     written ? vsapi->getWritePtr(frame, plane) : nullptr,
                     written ? static_cast<int>(vsapi->getStride(frame, plane)) : 0,
                     vsapi->getFrameWidth(source, plane) * self.job_.BytesPerSample(),
                     vsapi->getFrameHeight(source, plane)};
    }
    self.job_.Run(n, planes);
    // Freed only after the job has run, because the read pointers in `planes` point into this
    // frame.
    vsapi->freeFrame(source);
    return frame;
}

void VS_CC FrameJobFilter::Free(void* instance, VSCore*, const VSAPI*) {
    delete static_cast<FrameJobFilter*>(instance);
}

}  // namespace vapoursynth
