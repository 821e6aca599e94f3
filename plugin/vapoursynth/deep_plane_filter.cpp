/*
 * Runs a mapping function over chosen planes of a clip's frames. Create moves the clip and the
 * function into a heap instance and registers it with GetFrame and Free as its callbacks. GetFrame
 * fetches the clip's frame, makes a new frame that shares the unchanged planes, copies the changed
 * ones into it and lets the function rewrite those copies. GetFrame reads the instance as const,
 * so frames computed at the same time share it without a lock.
 */
#include "plugin/vapoursynth/deep_plane_filter.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>

#include "plugin/vapoursynth/frames.h"
#include "plugin/vapoursynth/parallel_filter.h"

namespace vapoursynth {

namespace {

// Goes row by row because the strides of the two frames may differ. The size is taken from `from`
// alone, so `to` must be at least as large.
void CopyPlane(const DeepPlaneView& from, const WritableDeepPlaneView& to) {
    if (from.IsEmpty()) return;
    const auto bytes = static_cast<std::size_t>(from.width) * sizeof(std::uint16_t);
    for (int y = 0; y < from.height; ++y) std::memcpy(to.Row(y), from.Row(y), bytes);
}

}  // namespace

DeepPlaneFilter::DeepPlaneFilter(NodeRef clip, const std::array<bool, 3>& changed, Map map)
    : clip_(std::move(clip)), changed_(changed), map_(std::move(map)) {}

void DeepPlaneFilter::Create(const char* name, NodeRef clip, const std::array<bool, 3>& changed, Map map,
                             VSMap* out, VSCore* core, const VSAPI* vsapi, CreatorHost* env,
                             FilesInUse files) {
    const VSVideoInfo vi = *vsapi->getVideoInfo(clip.get());
    // Taken before the move below, which leaves `clip` empty; the filter's own handle keeps the
    // node alive.
    VSNode* source = clip.get();
    auto filter =
        std::unique_ptr<DeepPlaneFilter>(new DeepPlaneFilter(std::move(clip), changed, std::move(map)));
    RegisterParallelFilter(name, vi, source, std::move(filter), GetFrame, Free, out, core, vsapi, env,
                           std::move(files));
}

const VSFrame* VS_CC DeepPlaneFilter::GetFrame(int n, int reason, void* instance, void**,
                                               VSFrameContext* context, VSCore* core, const VSAPI* vsapi) {
    const auto& self = *static_cast<const DeepPlaneFilter*>(instance);
    const VSFrame* source = ClipFrameWhenReady(n, reason, self.clip_.get(), context, vsapi);
    if (source == nullptr) return nullptr;
    // The reference to the clip's frame passes to the caller with the return, so it is not freed
    // here.
    if (self.changed_ == std::array<bool, 3>{}) return source;
    VSFrame* frame = NewFrameChanging(source, self.changed_, core, vsapi);
    Planes planes{};
    for (int p = 0; p < 3; ++p) {
        if (!self.changed_[static_cast<std::size_t>(p)]) continue;
        planes[static_cast<std::size_t>(p)] = WriteDeepPlane(frame, p, vsapi);
        CopyPlane(ReadDeepPlane(source, p, vsapi), planes[static_cast<std::size_t>(p)]);
    }
    // The copies are done, and the map touches only the new frame.
    vsapi->freeFrame(source);
    self.map_(planes);
    return frame;
}

void VS_CC DeepPlaneFilter::Free(void* instance, VSCore*, const VSAPI*) {
    delete static_cast<DeepPlaneFilter*>(instance);
}

}  // namespace vapoursynth
