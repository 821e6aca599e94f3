// AviSynth+'s names of its formats, for messages: the plug-in's refusals and
// the test client's. Header-only, on avisynth.h alone, so that a program
// that is no plug-in can use it too.
#pragma once

#include <avisynth.h>

#include <string>

namespace avsplus {

inline bool IsFloat(const VideoInfo& vi) { return vi.BitsPerComponent() == 32; }

// AviSynth+ keeps YUV with alpha apart from YUV.
inline bool IsPlanarYUV(const VideoInfo& vi) { return vi.IsPlanar() && (vi.IsYUV() || vi.IsYUVA()); }

// "YV12", "YUV422P10", "RGBP16", "RGB64", "YUV420PS": how AviSynth+ names it.
inline std::string FormatName(const VideoInfo& vi) {
    if (vi.IsYUY2()) return "YUY2";
    if (vi.IsRGB24()) return "RGB24";
    if (vi.IsRGB32()) return "RGB32";
    if (vi.IsRGB48()) return "RGB48";
    if (vi.IsRGB64()) return "RGB64";
    const int bits = vi.BitsPerComponent();
    const std::string depth = IsFloat(vi) ? "S" : std::to_string(bits);
    if (vi.IsY()) return "Y" + (IsFloat(vi) ? std::string("32") : std::to_string(bits));
    if (vi.IsYV411()) return "YV411";
    if (vi.IsPlanarRGB()) return bits == 8 ? "RGBP" : "RGBP" + depth;
    if (vi.IsPlanarRGBA()) return bits == 8 ? "RGBAP" : "RGBAP" + depth;
    if (IsPlanarYUV(vi)) {
        const bool alpha = vi.IsYUVA();
        if (bits == 8 && !alpha) {
            if (vi.Is420()) return vi.pixel_type == VideoInfo::CS_I420 ? "I420" : "YV12";
            if (vi.Is422()) return "YV16";
            if (vi.Is444()) return "YV24";
        }
        const char* subsampling = vi.Is420() ? "420" : vi.Is422() ? "422" : vi.Is444() ? "444" : "";
        return std::string(alpha ? "YUVA" : "YUV") + subsampling + (bits == 8 ? "" : "P" + depth);
    }
    return "pixel type " + std::to_string(vi.pixel_type);
}

}  // namespace avsplus
