// What a source knows of its frames beyond VideoInfo: interlacing, colour
// range, chroma siting, pixel aspect and, for streams of mixed interlacing,
// each frame's own interlacing. The plug-in's interface has no room for it,
// so the host keeps it beside the clips: a source implements DescribedClip,
// and a function's result that has no description of its own is wrapped to
// carry its first clip argument's (filters leave these properties as they
// found them). The Y4M writer reads it from the clip it writes.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugin/host_interface.h"

enum class ColourRange { kUnknown, kLimited, kFull };

// The interlacing tags ("Ixyz" without the I) of each frame of a stream of
// mixed interlacing, filled by the source as it reads frames and read by the
// writer after it was handed the frame.
// A clip that serves other clips' frames under other numbers (Trim, Splice,
// ...) reads the tags through a function of the frame number instead.
class FrameInterlacing {
public:
    explicit FrameInterlacing(int frames) : tags_(static_cast<std::size_t>(frames > 0 ? frames : 0)) {}
    explicit FrameInterlacing(std::function<std::string(int)> tag_of) : tag_of_(std::move(tag_of)) {}
    // Keeps up to the first three bytes of `tag`; ignored by one that reads through a function.
    void Set(int n, const std::string& tag);
    // Empty when unknown.
    std::string Get(int n) const;

private:
    std::vector<std::atomic<std::uint32_t>> tags_;  // three bytes and a length, 0 when unknown
    std::function<std::string(int)> tag_of_;
};

struct VideoDescription {
    char interlacing = '?';  // 'p', 't', 'b', 'm' (mixed, frame by frame), '?' unknown
    ColourRange range = ColourRange::kUnknown;
    std::string chroma_siting;      // of 8-bit 4:2:0, as the Y4M C tag says it ("420jpeg", "420mpeg2", ...);
                                    // empty: unknown
    unsigned aspect_numerator = 0;  // 0:0 unknown
    unsigned aspect_denominator = 0;
    std::shared_ptr<const FrameInterlacing> frame_interlacing;  // set for 'm'
};

// Implemented beside IClip by the host's clips that know their description.
class DescribedClip {
public:
    virtual const VideoDescription& Description() const = 0;

protected:
    ~DescribedClip() = default;
};

// The clip's description; an unknown one for a clip that has none.
VideoDescription DescriptionOf(avs25::IClip& clip);

// `result`, or when it has no description while its first clip argument has
// one and it keeps that argument's size and layout, `result` wrapped to
// carry that description.
avs25::PClip CarryDescription(avs25::PClip result, const avs25::AVSValue::Array& args);
