#include "frameserver/environment/y4m_layouts.h"

#include <bit>

#include "plugin/host_interface.h"

using namespace avs25;

// Deep samples go between frames and files as their bytes.
static_assert(std::endian::native == std::endian::little, "Y4M's deep samples are little-endian");

namespace {

struct Layout {
    std::string_view colorspace;
    int pixel_type;
};

// The first entry of a pixel type is the tag written for it. ffmpeg 5.1
// neither writes nor reads 14-bit grey (it takes "mono14" for 8-bit grey),
// so Y14 has no entry.
constexpr Layout kLayouts[] = {
    {"420jpeg", VideoInfo::CS_YV12},
    {"420mpeg2", VideoInfo::CS_YV12},
    {"420paldv", VideoInfo::CS_YV12},
    {"420", VideoInfo::CS_YV12},
    {"", VideoInfo::CS_YV12},
    {"422", VideoInfo::CS_YV16},
    {"444", VideoInfo::CS_YV24},
    {"420p10", VideoInfo::CS_YUV420P10},
    {"420p12", VideoInfo::CS_YUV420P12},
    {"420p14", VideoInfo::CS_YUV420P14},
    {"420p16", VideoInfo::CS_YUV420P16},
    {"422p10", VideoInfo::CS_YUV422P10},
    {"422p12", VideoInfo::CS_YUV422P12},
    {"422p14", VideoInfo::CS_YUV422P14},
    {"422p16", VideoInfo::CS_YUV422P16},
    {"444p10", VideoInfo::CS_YUV444P10},
    {"444p12", VideoInfo::CS_YUV444P12},
    {"444p14", VideoInfo::CS_YUV444P14},
    {"444p16", VideoInfo::CS_YUV444P16},
    {"mono", VideoInfo::CS_Y8},
    {"mono10", VideoInfo::CS_Y10},
    {"mono12", VideoInfo::CS_Y12},
    {"mono16", VideoInfo::CS_Y16},
};

bool IsSiting420(std::string_view colorspace) {
    return colorspace == "420jpeg" || colorspace == "420mpeg2" || colorspace == "420paldv" ||
           colorspace == "420";
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

int Y4MPixelType(std::string_view colorspace) {
    for (const Layout& layout : kLayouts) {
        if (layout.colorspace == colorspace) return layout.pixel_type;
    }
    return VideoInfo::CS_UNKNOWN;
}

std::string Y4MColorspace(int pixel_type, std::string_view siting_420) {
    if (pixel_type == VideoInfo::CS_YV12 || pixel_type == VideoInfo::CS_I420)
        return IsSiting420(siting_420) ? std::string(siting_420) : "420jpeg";
    for (const Layout& layout : kLayouts) {
        if (layout.pixel_type == pixel_type) return std::string(layout.colorspace);
    }
    return "";
}

std::string Y4MLayoutsTaken() {
    return "C420jpeg, C420mpeg2, C420paldv, C420, C422, C444, C420p10 ... C444p16 (10, 12, 14 and 16 bits), "
           "Cmono, Cmono10, Cmono12 and Cmono16";
}

std::string Y4MConversionFor(std::string_view colorspace) {
    const std::string_view chroma = colorspace.substr(0, 3);
    const bool subsampled = chroma == "420" || chroma == "422" || chroma == "444";
    // Nine bits: the same layout one bit deeper loses nothing.
    if (EndsWith(colorspace, "p9") && subsampled) return "yuv" + std::string(chroma) + "p10le";
    if (colorspace == "mono9") return "gray10le";
    if (colorspace.substr(0, 4) == "mono") return "gray16le";
    if (subsampled) return "yuv" + std::string(chroma) + "p";  // with alpha: the alpha goes
    if (colorspace == "411") return "yuv422p";
    return "yuv444p";
}
