#include "plugin/clip_formats.h"

#include <optional>
#include <string>

using namespace avs25;

namespace {

std::optional<SampleFormat> Recognise(const VideoInfo& vi) {
    if (vi.IsRGB32()) return SampleFormat{SampleLayout::kPackedRGB32, 8};
    if (!vi.IsPlanar() || vi.IsY()) return std::nullopt;
    const int bits = vi.BitsPerComponent();
    if (vi.IsPlanarRGB()) return SampleFormat{SampleLayout::kPlanarRGB, bits};
    if (vi.IsYUV() && (vi.Is420() || vi.Is422() || vi.Is444()))
        return SampleFormat{SampleLayout::kPlanarYUV, bits};
    return std::nullopt;
}

std::string Subsampling(const VideoInfo& vi) {
    if (vi.Is420()) return "420";
    if (vi.Is422()) return "422";
    return "444";
}

// "YV12", "YUV422P10", "RGBP16", "Y8", "YUY2": the names scripts give them.
std::string FormatName(const VideoInfo& vi) {
    if (vi.IsYUY2()) return "YUY2";
    if (vi.IsRGB24()) return "RGB24";
    if (vi.IsRGB32()) return "RGB32";
    const std::string bits = std::to_string(vi.BitsPerComponent());
    if (vi.IsY()) return "Y" + bits;
    if (vi.IsPlanarRGB()) return "RGBP" + bits;
    if (vi.IsYUV() && vi.IsPlanar()) {
        if (vi.BitsPerComponent() > 8) return "YUV" + Subsampling(vi) + "P" + bits;
        if (vi.Is420()) return vi.IsI420() ? "I420" : "YV12";
        return vi.Is422() ? "YV16" : "YV24";
    }
    return "pixel type " + std::to_string(vi.pixel_type);
}

}  // namespace

SampleFormat RequireFormat(const char* function, FormatsTaken taken, const VideoInfo& vi,
                           IScriptEnvironment* env) {
    const std::optional<SampleFormat> format = Recognise(vi);
    const std::string refusal = AvisynthFormatRefusal(function, taken, format, FormatName(vi));
    if (!refusal.empty()) env->ThrowError(refusal.c_str());
    return *format;
}

std::array<int, 3> ChannelPlanes(SampleLayout layout) {
    if (layout == SampleLayout::kPlanarRGB) return {PLANAR_B, PLANAR_G, PLANAR_R};
    return {PLANAR_Y, PLANAR_U, PLANAR_V};
}
