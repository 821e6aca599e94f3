/*
 * Translates pixel types to and from their names through one shared table, and words the refusals
 * for 9-bit names and for sizes that the chroma subsampling does not divide.
 */
#include "frameserver/environment/pixel_types.h"

#include <cctype>

#include "frameserver/environment/names.h"
#include "plugin/host_interface.h"
#include "plugin/pixel_type_names.h"

using namespace avs25;

int PixelTypeFromName(std::string_view name) {
    for (const pixel_type_names::NamedType& entry : pixel_type_names::kNames) {
        if (EqualsIgnoreCase(name, entry.name)) return entry.pixel_type;
    }
    return VideoInfo::CS_UNKNOWN;
}

std::string PixelTypeName(int pixel_type) {
    const std::string_view name = pixel_type_names::NameOf(pixel_type);
    return name.empty() ? "unknown" : std::string(name);
}

// The character before the final 9 must not be a digit: "YUV420P9" gets the hint, a name ending in
// "19" does not.
std::string UnknownPixelTypeHint(std::string_view name) {
    // AviSynth+ has 9-bit types (YUV420P9, ...); they are not taken here.
    const bool nine_bits = name.size() > 1 && name.back() == '9' &&
                           !std::isdigit(static_cast<unsigned char>(name[name.size() - 2]));
    if (!nine_bits) return "";
    return " (9-bit types are not taken; the depths are 8, 10, 12, 14 and 16 bits)";
}

bool SubsamplingDividesSize(const VideoInfo& vi) {
    const PixelFormat format = vi.Format();
    // A shift of 1 asks for a multiple of 2, so a width of 33 fails (33 % 2 is 1); a shift of 0
    // takes any size.
    return vi.width % (1 << format.width_shift) == 0 && vi.height % (1 << format.height_shift) == 0;
}

std::string OddSizeRefusal(const VideoInfo& vi) {
    if (SubsamplingDividesSize(vi)) return "";
    const PixelFormat format = vi.Format();
    return PixelTypeName(vi.pixel_type) + " needs an even width" +
           (format.height_shift != 0 ? " and height" : "") + ", not " + std::to_string(vi.width) + "x" +
           std::to_string(vi.height);
}
