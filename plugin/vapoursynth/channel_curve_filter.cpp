/*
 * Maps 8-bit planes through per-channel curves. Create reads the clip's colour family, builds the
 * filter and registers it with its GetFrame and Free callbacks. The constructor works out once
 * which plane holds each channel and which planes change, and GetFrame only reads that state.
 */
#include "plugin/vapoursynth/channel_curve_filter.h"

#include <memory>
#include <utility>

#include "plugin/vapoursynth/frames.h"
#include "plugin/vapoursynth/parallel_filter.h"

namespace vapoursynth {

ChannelCurveFilter::ChannelCurveFilter(NodeRef clip, bool rgb, const ChannelCurveSet& curves,
                                       ChannelFlags flags, KernelLevel level)
    : clip_(std::move(clip)),
      planes_(PlaneOfChannel(rgb)),
      changed_(ChangedPlanes(flags, rgb)),
      curves_(curves),
      flags_(flags),
      loops_(level) {}

void ChannelCurveFilter::Create(const char* name, NodeRef clip, const ChannelCurveSet& curves,
                                ChannelFlags flags, VSMap* out, VSCore* core, const VSAPI* vsapi,
                                CreatorHost* env, FilesInUse files, KernelLevel level) {
    const VSVideoInfo vi = *vsapi->getVideoInfo(clip.get());
    const bool rgb = vi.format.colorFamily == cfRGB;
    // Taken before `clip` is moved from; the pointer stays valid because the filter now holds the
    // reference.
    VSNode* source = clip.get();
    auto filter = std::unique_ptr<ChannelCurveFilter>(
        new ChannelCurveFilter(std::move(clip), rgb, curves, flags, level));
    RegisterParallelFilter(name, vi, source, std::move(filter), GetFrame, Free, out, core, vsapi, env,
                           std::move(files));
}

const VSFrame* VS_CC ChannelCurveFilter::GetFrame(int n, int reason, void* instance, void**,
                                                  VSFrameContext* context, VSCore* core, const VSAPI* vsapi) {
    const auto& self = *static_cast<const ChannelCurveFilter*>(instance);
    const VSFrame* source = ClipFrameWhenReady(n, reason, self.clip_.get(), context, vsapi);
    // No frame yet on the pass that only requests it; VapourSynth calls again once it is ready.
    if (source == nullptr) return nullptr;
    // Nothing to change: hand the clip's frame on without a copy.
    if (self.changed_ == std::array<bool, 3>{}) return source;
    // `changed_` goes by plane, `affect` by channel. Both come from the same flags, so the loop
    // writes each plane the new frame leaves to be filled.
    VSFrame* frame = NewFrameChanging(source, self.changed_, core, vsapi);
    const bool affect[3] = {self.flags_.first, self.flags_.second, self.flags_.third};
    for (int k = 0; k < 3; ++k) {
        if (!affect[k]) continue;
        const int plane = self.planes_[static_cast<std::size_t>(k)];
        self.loops_.MapPlane(ReadPlane(source, plane, vsapi), WritePlane(frame, plane, vsapi),
                             self.curves_[k]);
    }
    // Our reference to the source ends here; the early return above hands it to VapourSynth
    // instead.
    vsapi->freeFrame(source);
    return frame;
}

void VS_CC ChannelCurveFilter::Free(void* instance, VSCore*, const VSAPI*) {
    delete static_cast<ChannelCurveFilter*>(instance);
}

}  // namespace vapoursynth
