/*
 * Translates the frame server's pixel types into the layout and depth used by the computation, and
 * words the refusal of other clips. SampleFormatOf can be asked without raising anything, while
 * RequireFormat builds on it and raises an error through the host.
 */
#include "plugin/clip_formats.h"

#include <optional>
#include <string>

#include "plugin/pixel_type_names.h"

using namespace avs25;

std::optional<SampleFormat> SampleFormatOf(const VideoInfo& vi) {
    if (vi.IsRGB32()) return SampleFormat{SampleLayout::kPackedRGB32, 8};
    // Y-only clips are planar but have no second and third channel, so they are turned away along
    // with the packed formats.
    if (!vi.IsPlanar() || vi.IsY()) return std::nullopt;
    const int bits = vi.BitsPerComponent();
    if (vi.IsPlanarRGB()) return SampleFormat{SampleLayout::kPlanarRGB, bits};
    if (vi.IsYUV() && (vi.Is420() || vi.Is422() || vi.Is444()))
        return SampleFormat{SampleLayout::kPlanarYUV, bits};
    return std::nullopt;
}

namespace {

// "YV12", "YUV422P10", "RGBP16", "Y8", "YUY2": the names scripts give them.
std::string FormatName(const VideoInfo& vi) {
    const std::string_view name = pixel_type_names::NameOf(vi.pixel_type);
    // A type without a name is still reported, by its number.
    if (name.empty()) return "pixel type " + std::to_string(vi.pixel_type);
    return std::string(name);
}

}  // namespace

SampleFormat RequireFormat(const char* function, FormatsTaken taken, const VideoInfo& vi, CreatorHost* host) {
    const std::optional<SampleFormat> format = SampleFormatOf(vi);
    const std::string refusal = AvisynthFormatRefusal(function, taken, format, FormatName(vi));
    // An empty refusal means the clip is taken, so the optional must then hold a value.
    if (!refusal.empty()) host->ThrowError(refusal.c_str());
    return *format;
}

std::array<int, 3> ChannelPlanes(SampleLayout layout) {
    if (layout == SampleLayout::kPlanarRGB) return {PLANAR_B, PLANAR_G, PLANAR_R};
    return {PLANAR_Y, PLANAR_U, PLANAR_V};
}
