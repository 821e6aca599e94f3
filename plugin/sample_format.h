// A clip's samples as the computation sees them in the real frame servers,
// which hand the plug-in planar YUV and planar RGB of 8 to 16 bits (and, in
// AviSynth+, packed RGB32). Each adapter tells its host's formats apart and
// words its refusals in its host's names; what each function takes is shared.
#pragma once

#include <optional>
#include <string>

enum class SampleLayout {
    kPlanarYUV,    // Y, U, V planes; U and V of any subsampling
    kPlanarRGB,    // one plane per colour
    kPackedRGB32,  // one plane of B, G, R, A bytes, 8 bits
};

struct SampleFormat {
    SampleLayout layout = SampleLayout::kPlanarYUV;
    int bits = 8;  // per sample, 8 to 16

    bool IsRGB() const { return layout != SampleLayout::kPlanarYUV; }
    // Samples held in 16-bit words rather than bytes.
    bool IsDeep() const { return bits > 8; }
};

// What a function takes: the channel functions take YUV and RGB; the polar
// ones, which work on chroma pairs, take YUV only; ApplyAMP's 256-entry
// curve takes 8-bit clips only; the joint histogram, of red, green and blue
// together, takes RGB only.
enum class FormatsTaken { kYUVOrRGB, kYUV, kEightBitYUVOrRGB, kRGB };

inline bool Takes(FormatsTaken taken, const SampleFormat& format) {
    switch (taken) {
        case FormatsTaken::kYUVOrRGB:
            return true;
        case FormatsTaken::kYUV:
            return format.layout == SampleLayout::kPlanarYUV;
        case FormatsTaken::kEightBitYUVOrRGB:
            return format.bits == 8;
        case FormatsTaken::kRGB:
            return format.IsRGB();
    }
    return false;
}

// Empty when `function` takes the clip, whose format is `format` (nothing
// for one that no function takes) and whose name is `format_name`; else its
// refusal, in the names of AviSynth+'s pixel types, which our frame
// server's carry too: "Huemimic requires <what is taken>; this clip is
// <format>." and the advice (a sentence that turns the clip into one taken),
// or ApplyAMP's refusal of a deeper clip. A YUV clip refused for RGB is told
// how to convert it.
std::string AvisynthFormatRefusal(const char* function, FormatsTaken taken,
                                  const std::optional<SampleFormat>& format, const std::string& format_name,
                                  const std::string& advice = "");

// Every channel's plane holds at least one sample (a 4:2:0 clip one pixel
// wide has chroma planes of none); `chroma` is the host's U plane.
template <typename VideoInfo>
bool HasSamples(const VideoInfo& vi, const SampleFormat& format, int chroma) {
    if (!vi.HasVideo()) return false;
    if (format.layout != SampleLayout::kPlanarYUV) return true;
    return (vi.width >> vi.GetPlaneWidthSubsampling(chroma)) > 0 &&
           (vi.height >> vi.GetPlaneHeightSubsampling(chroma)) > 0;
}
