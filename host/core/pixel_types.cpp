/*
 * Translates between pixel type names and their constants, and words the refusals for names and
 * sizes that do not fit. Both directions scan one table from the top, so its order decides which
 * spelling a message shows. The size check works from the format's subsampling shifts instead of
 * the table, and the refusal text is built only after that check fails.
 */
#include "host/core/pixel_types.h"

#include <cctype>

#include "host/core/names.h"
#include "plugin/host_interface.h"

using namespace avs25;

namespace {

struct NamedType {
    const char* name;
    int pixel_type;
};

// The first entry of a type is its name; later ones are other spellings.
constexpr NamedType kNames[] = {
    {"YV12", VideoInfo::CS_YV12},
    {"I420", VideoInfo::CS_I420},
    {"YV16", VideoInfo::CS_YV16},
    {"YV24", VideoInfo::CS_YV24},
    {"YUV420P10", VideoInfo::CS_YUV420P10},
    {"YUV420P12", VideoInfo::CS_YUV420P12},
    {"YUV420P14", VideoInfo::CS_YUV420P14},
    {"YUV420P16", VideoInfo::CS_YUV420P16},
    {"YUV422P10", VideoInfo::CS_YUV422P10},
    {"YUV422P12", VideoInfo::CS_YUV422P12},
    {"YUV422P14", VideoInfo::CS_YUV422P14},
    {"YUV422P16", VideoInfo::CS_YUV422P16},
    {"YUV444P10", VideoInfo::CS_YUV444P10},
    {"YUV444P12", VideoInfo::CS_YUV444P12},
    {"YUV444P14", VideoInfo::CS_YUV444P14},
    {"YUV444P16", VideoInfo::CS_YUV444P16},
    {"RGBP8", VideoInfo::CS_RGBP8},
    {"RGBP10", VideoInfo::CS_RGBP10},
    {"RGBP12", VideoInfo::CS_RGBP12},
    {"RGBP14", VideoInfo::CS_RGBP14},
    {"RGBP16", VideoInfo::CS_RGBP16},
    {"Y8", VideoInfo::CS_Y8},
    {"Y10", VideoInfo::CS_Y10},
    {"Y12", VideoInfo::CS_Y12},
    {"Y14", VideoInfo::CS_Y14},
    {"Y16", VideoInfo::CS_Y16},
    {"RGB32", VideoInfo::CS_BGR32},
    {"RGB24", VideoInfo::CS_BGR24},
    {"YUY2", VideoInfo::CS_YUY2},
    {"YUV420P8", VideoInfo::CS_YV12},
    {"YUV422P8", VideoInfo::CS_YV16},
    {"YUV444P8", VideoInfo::CS_YV24},
    {"RGBP", VideoInfo::CS_RGBP8},
};

}  // namespace

int PixelTypeFromName(std::string_view name) {
    for (const NamedType& entry : kNames) {
        if (EqualsIgnoreCase(name, entry.name)) return entry.pixel_type;
    }
    return VideoInfo::CS_UNKNOWN;
}

std::string PixelTypeName(int pixel_type) {
    // The scan stops at the first match, so CS_YV12 gives "YV12" and not "YUV420P8"; an alias
    // placed above the main name would change the messages.
    for (const NamedType& entry : kNames) {
        if (entry.pixel_type == pixel_type) return entry.name;
    }
    return "unknown";
}

// The 9 must not end a longer number: "YUV420P9" and "Y9" get the hint, "Y19" and a lone "9" do
// not.
std::string UnknownPixelTypeHint(std::string_view name) {
    // AviSynth+ has 9-bit types (YUV420P9, ...); they are not taken here.
    const bool nine_bits = name.size() > 1 && name.back() == '9' &&
                           !std::isdigit(static_cast<unsigned char>(name[name.size() - 2]));
    if (!nine_bits) return "";
    return " (9-bit types are not taken; the depths are 8, 10, 12, 14 and 16 bits)";
}

bool SubsamplingDividesSize(const VideoInfo& vi) {
    const PixelFormat format = vi.Format();
    // A shift of 1 asks for a multiple of 2; a shift of 0 asks for a multiple of 1, which any size
    // is.
    return vi.width % (1 << format.width_shift) == 0 && vi.height % (1 << format.height_shift) == 0;
}

std::string OddSizeRefusal(const VideoInfo& vi) {
    // An empty string means the size fits. A 5x4 clip in YV16 gives "YV16 needs an even width, not
    // 5x4"; YV12 adds "and height".
    if (SubsamplingDividesSize(vi)) return "";
    const PixelFormat format = vi.Format();
    return PixelTypeName(vi.pixel_type) + " needs an even width" +
           (format.height_shift != 0 ? " and height" : "") + ", not " + std::to_string(vi.width) + "x" +
           std::to_string(vi.height);
}
