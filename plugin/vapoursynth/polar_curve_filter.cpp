/*
 * Builds the filter object, answers VapourSynth's frame requests with it and deletes it at the
 * end. Create moves the clip and tables into a heap object, which comes back as the instance
 * pointer of GetFrame and Free. GetFrame reads it only through a const reference, so calls running
 * at once share no changing state.
 */
#include "plugin/vapoursynth/polar_curve_filter.h"

#include <memory>
#include <string>
#include <utility>

#include "plugin/vapoursynth/frames.h"
#include "plugin/vapoursynth/parallel_filter.h"

namespace vapoursynth {

PolarCurveFilter::PolarCurveFilter(NodeRef clip, const Curve& luma, ChromaLookupTable chroma,
                                   PolarFlags flags, KernelLevel level)
    : clip_(std::move(clip)), luma_(luma), chroma_(std::move(chroma)), flags_(flags), loops_(level) {}

void PolarCurveFilter::Create(const char* name, NodeRef clip, const Curve& luma, ChromaLookupTable chroma,
                              PolarFlags flags, VSMap* out, VSCore* core, const VSAPI* vsapi,
                              CreatorHost* env, FilesInUse files, KernelLevel level) {
    const VSVideoInfo vi = *vsapi->getVideoInfo(clip.get());
    // Taken before `clip` is moved into the filter, because the registration still needs the node
    // afterwards.
    VSNode* source = clip.get();
    auto filter = std::unique_ptr<PolarCurveFilter>(
        new PolarCurveFilter(std::move(clip), luma, std::move(chroma), flags, level));
    RegisterParallelFilter(name, vi, source, std::move(filter), GetFrame, Free, out, core, vsapi, env,
                           std::move(files));
}

const VSFrame* VS_CC PolarCurveFilter::GetFrame(int n, int reason, void* instance, void**,
                                                VSFrameContext* context, VSCore* core, const VSAPI* vsapi) {
    const auto& self = *static_cast<const PolarCurveFilter*>(instance);
    const VSFrame* source = ClipFrameWhenReady(n, reason, self.clip_.get(), context, vsapi);
    if (source == nullptr) return nullptr;
    // With neither flag set the clip's own frame is the result, and its reference goes to the
    // caller, so it is not freed here.
    if (!self.flags_.luma && !self.flags_.chroma) return source;
    VSFrame* frame =
        NewFrameChanging(source, {self.flags_.luma, self.flags_.chroma, self.flags_.chroma}, core, vsapi);
    if (self.flags_.luma) {
        self.loops_.MapPlane(ReadPlane(source, 0, vsapi), WritePlane(frame, 0, vsapi), self.luma_);
    }
    if (self.flags_.chroma) {
        self.loops_.MapChromaPlanes(ReadPlane(source, 1, vsapi), ReadPlane(source, 2, vsapi),
                                    WritePlane(frame, 1, vsapi), WritePlane(frame, 2, vsapi), self.chroma_);
    }
    // The loops read from the source until this point. Its reference ends here, while that of the
    // new frame goes to VapourSynth.
    vsapi->freeFrame(source);
    return frame;
}

void VS_CC PolarCurveFilter::Free(void* instance, VSCore*, const VSAPI*) {
    delete static_cast<PolarCurveFilter*>(instance);
}

}  // namespace vapoursynth
