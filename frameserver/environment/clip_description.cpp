/*
 * Attaches video descriptions to clips and reads them back, finding out by a run-time cast whether
 * a clip has one. A result without its own description is wrapped in a clip that forwards
 * everything and answers with a copy of the argument's. Per-frame interlacing tags are packed into
 * single atomic words, so one thread can store a tag while another reads it without a lock.
 */
#include "frameserver/environment/clip_description.h"

#include <algorithm>

using namespace avs25;

namespace {

// Passes everything through to the clip it wraps; only adds a description.
class DescriptionCarrier final : public GenericVideoFilter, public DescribedClip {
public:
    DescriptionCarrier(PClip clip, VideoDescription description)
        : GenericVideoFilter(std::move(clip)), description_(std::move(description)) {}
    const VideoDescription& Description() const override { return description_; }

private:
    const VideoDescription description_;
};

// IClip and DescribedClip are unrelated bases, so only a dynamic_cast can cross from one to the
// other; it gives null for a clip without a description.
const DescribedClip* Described(IClip& clip) { return dynamic_cast<const DescribedClip*>(&clip); }

}  // namespace

void FrameInterlacing::Set(int n, const std::string& tag) {
    if (n < 0 || static_cast<std::size_t>(n) >= tags_.size()) return;
    const std::size_t length = std::min<std::size_t>(tag.size(), 3);
    // The length goes in the low byte and the characters above it: "abc" is stored as 0x63626103.
    std::uint32_t packed = static_cast<std::uint32_t>(length);
    for (std::size_t i = 0; i < length; ++i)
        packed |= static_cast<std::uint32_t>(static_cast<unsigned char>(tag[i])) << (8 * (i + 1));
    tags_[static_cast<std::size_t>(n)].store(packed, std::memory_order_release);
}

std::string FrameInterlacing::Get(int n) const {
    if (tag_of_) return tag_of_(n);
    if (n < 0 || static_cast<std::size_t>(n) >= tags_.size()) return "";
    // Pairs with the release store in Set. A word never set is 0, so its length is 0 and the tag
    // is empty.
    const std::uint32_t packed = tags_[static_cast<std::size_t>(n)].load(std::memory_order_acquire);
    std::string tag;
    for (std::uint32_t i = 0; i < (packed & 0xFF); ++i)
        tag += static_cast<char>((packed >> (8 * (i + 1))) & 0xFF);
    return tag;
}

VideoDescription DescriptionOf(IClip& clip) {
    const DescribedClip* described = Described(clip);
    return described ? described->Description() : VideoDescription{};
}

PClip CarryDescription(PClip result, const AVSValue::Array& args) {
    if (!result || Described(*result)) return result;
    for (const AVSValue& arg : args) {
        if (!arg.IsClip()) continue;
        const PClip clip = arg.AsClip();
        // Only the first clip argument counts: if it is null or has no description, later clips
        // are not tried.
        if (!clip) return result;
        const DescribedClip* described = Described(*clip);
        if (!described) return result;
        const VideoInfo& from = clip->GetVideoInfo();
        const VideoInfo& to = result->GetVideoInfo();
        // A clip of another size or layout has other rows, fields and chroma.
        if (from.width != to.width || from.height != to.height || !from.IsSameColorspace(to)) return result;
        return PClip(new DescriptionCarrier(result, described->Description()));
    }
    return result;
}
