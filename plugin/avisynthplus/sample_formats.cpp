/*
 * Reduces a clip's properties to the layout and bit depth that the computation works with, or
 * refuses the clip with a message. The recognised format, the format's name and any advice go
 * together into AvisynthFormatRefusal, and a non-empty answer is raised through the host. The
 * layout obtained this way then selects the plane constants by channel.
 */
#include "plugin/avisynthplus/sample_formats.h"

#include <optional>
#include <string>

#include "plugin/avisynthplus/format_names.h"

namespace avsplus {

namespace {

std::optional<SampleFormat> Recognise(const VideoInfo& vi) {
    // Has to precede the planar test, which would turn packed RGB32 away.
    if (vi.IsRGB32()) return SampleFormat{SampleLayout::kPackedRGB32, 8};
    const int bits = vi.BitsPerComponent();
    if (!vi.IsPlanar() || bits < 8 || bits > 16) return std::nullopt;
    if (vi.IsPlanarRGB() || vi.IsPlanarRGBA()) return SampleFormat{SampleLayout::kPlanarRGB, bits};
    // Y-only clips and subsamplings such as 4:1:1 fall through to the empty result.
    if (IsPlanarYUV(vi) && !vi.IsY() && (vi.Is420() || vi.Is422() || vi.Is444()))
        return SampleFormat{SampleLayout::kPlanarYUV, bits};
    return std::nullopt;
}

// What turns a refused clip into one that is taken, where a filter of
// AviSynth+'s own does it without loss.
std::string Advice(const VideoInfo& vi, FormatsTaken taken) {
    if (IsFloat(vi)) return " Convert it with ConvertBits(16) first.";
    // Withheld from YUV-only functions, which would refuse the converted clip too.
    if (taken != FormatsTaken::kYUV && (vi.IsRGB24() || vi.IsRGB48() || vi.IsRGB64()))
        return " Convert it with ConvertToPlanarRGB() first.";
    if (vi.IsYUY2()) return " Convert it with ConvertToYV16() first.";
    return "";
}

}  // namespace

SampleFormat RequireFormat(const char* function, FormatsTaken taken, const VideoInfo& vi, CreatorHost* host) {
    const std::optional<SampleFormat> format = Recognise(vi);
    const std::string refusal =
        AvisynthFormatRefusal(function, taken, format, FormatName(vi), Advice(vi, taken));
    // ThrowError must not return: the dereference below needs a recognised format.
    if (!refusal.empty()) host->ThrowError(refusal.c_str());
    return *format;
}

std::array<int, 3> ChannelPlanes(SampleLayout layout) {
    if (layout == SampleLayout::kPlanarRGB) return {PLANAR_B, PLANAR_G, PLANAR_R};
    return {PLANAR_Y, PLANAR_U, PLANAR_V};
}

}  // namespace avsplus
