#include "frameserver/clip_functions/splice.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

using namespace avs25;

namespace {

// The clip whose frames hold frame n: the last whose start is at or before it.
int ClipAt(const std::vector<int>& starts, int n) {
    const auto after = std::upper_bound(starts.begin(), starts.end(), n);
    return static_cast<int>(after - starts.begin()) - 1;
}

// The FRAME tag ("Ixyz" without the I) of a frame of a stream of one interlacing:
// presentation, temporal and chroma sampling, as YUV4MPEG2 spells them.
const char* FrameTag(char interlacing) {
    switch (interlacing) {
        case 'p':
            return "1pp";
        case 't':
            return "tii";
        case 'b':
            return "bii";
        default:
            return nullptr;
    }
}

}  // namespace

VideoDescription JoinedDescription(const std::vector<VideoDescription>& descriptions,
                                   const std::vector<int>& starts) {
    VideoDescription joined = descriptions.front();
    bool every_frame_tagged = true;  // each clip's frames have a tag of their own or of the clip
    for (const VideoDescription& d : descriptions) {
        if (d.interlacing != joined.interlacing) joined.interlacing = 'm';
        if (d.range != joined.range) joined.range = ColourRange::kUnknown;
        if (d.chroma_siting != joined.chroma_siting) joined.chroma_siting.clear();
        if (d.aspect_numerator != joined.aspect_numerator ||
            d.aspect_denominator != joined.aspect_denominator)
            joined.aspect_numerator = joined.aspect_denominator = 0;
        const bool tagged =
            d.interlacing == 'm' ? d.frame_interlacing != nullptr : FrameTag(d.interlacing) != nullptr;
        every_frame_tagged = every_frame_tagged && tagged;
    }
    joined.frame_interlacing.reset();
    if (joined.interlacing != 'm') return joined;
    // Clips that differ in interlacing make a stream of mixed interlacing,
    // each frame tagged as its clip says; where one is unknown, so is the whole.
    if (!every_frame_tagged) {
        joined.interlacing = '?';
        return joined;
    }
    joined.frame_interlacing = std::make_shared<const FrameInterlacing>([descriptions, starts](int n) {
        const std::size_t clip = static_cast<std::size_t>(std::max(ClipAt(starts, n), 0));
        const VideoDescription& d = descriptions[clip];
        return d.interlacing == 'm' ? d.frame_interlacing->Get(n - starts[clip])
                                    : std::string(FrameTag(d.interlacing));
    });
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
