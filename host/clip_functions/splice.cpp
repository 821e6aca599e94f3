/*
 * Plays several clips one after another as a single clip. The constructor records the frame at
 * which each clip starts and merges the clips' descriptions. Requests for a frame or its parity
 * then search those starts to turn a joined frame number into a clip and a frame of that clip, and
 * the merged per-frame interlacing tags use the same search.
 */
#include "host/clip_functions/splice.h"

#include <algorithm>
#include <memory>
#include <utility>

using namespace avs25;

namespace {

// The clip whose frames hold frame n: the last whose start is at or before it.
int ClipAt(const std::vector<int>& starts, int n) {
    // With starts 0, 100, 150 and n = 120, the first start above n is at index 2, so the clip is
    // 1; an n below the first start gives -1.
    const auto after = std::upper_bound(starts.begin(), starts.end(), n);
    return static_cast<int>(after - starts.begin()) - 1;
}

}  // namespace

VideoDescription JoinedDescription(const std::vector<VideoDescription>& descriptions,
                                   const std::vector<int>& starts) {
    VideoDescription joined = descriptions.front();
    std::vector<std::shared_ptr<const FrameInterlacing>> tags;
    for (const VideoDescription& d : descriptions) {
        // A property on which the clips differ falls to a neutral value and stays there, since any
        // later clip that differs sets that same value.
        if (d.interlacing != joined.interlacing) joined.interlacing = '?';
        if (d.range != joined.range) joined.range = ColourRange::kUnknown;
        if (d.chroma_siting != joined.chroma_siting) joined.chroma_siting.clear();
        if (d.aspect_numerator != joined.aspect_numerator ||
            d.aspect_denominator != joined.aspect_denominator)
            joined.aspect_numerator = joined.aspect_denominator = 0;
        tags.push_back(d.frame_interlacing);
    }
    // The tags copied from the first clip are numbered for that clip alone.
    joined.frame_interlacing.reset();
    const bool every_clip_has_tags =
        std::all_of(tags.begin(), tags.end(), [](const auto& clip_tags) { return clip_tags != nullptr; });
    if (joined.interlacing == 'm' && every_clip_has_tags) {
        joined.frame_interlacing =
            std::make_shared<const FrameInterlacing>([tags = std::move(tags), starts](int n) {
                const int clip = std::max(ClipAt(starts, n), 0);
                return tags[static_cast<std::size_t>(clip)]->Get(n - starts[static_cast<std::size_t>(clip)]);
            });
    }
    return joined;
}

Splice::Splice(std::vector<PClip> clips, const VideoInfo& vi) : clips_(std::move(clips)), vi_(vi) {
    int start = 0;
    std::vector<VideoDescription> descriptions;
    for (const PClip& clip : clips_) {
        starts_.push_back(start);
        start += clip->GetVideoInfo().num_frames;
        descriptions.push_back(DescriptionOf(*clip));
    }
    vi_.num_frames = start;
    description_ = JoinedDescription(descriptions, starts_);
}

Splice::Part Splice::PartOf(int n) const {
    // Numbers outside the clip land on its first or last frame; the inner max keeps the bounds in
    // order when there are no frames.
    n = std::clamp(n, 0, std::max(vi_.num_frames - 1, 0));
    // A clip of no frames starts where the next one does: the last of equal starts holds n.
    const int clip = std::max(ClipAt(starts_, n), 0);
    return {clip, n - starts_[static_cast<std::size_t>(clip)]};
}

PVideoFrame Splice::GetFrame(int n, IScriptEnvironment* env) {
    const Part part = PartOf(n);
    return clips_[static_cast<std::size_t>(part.clip)]->GetFrame(part.frame, env);
}

bool Splice::GetParity(int n) {
    const Part part = PartOf(n);
    return clips_[static_cast<std::size_t>(part.clip)]->GetParity(part.frame);
}
