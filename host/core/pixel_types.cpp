/*
 * Translates between script names and the VideoInfo pixel-type constants, one function for each
 * direction. The RGB names stand for the BGR constants: "RGB32" becomes CS_BGR32, which is shown
 * as "RGB32" again. A type added to one function needs its line in the other too.
 */
#include "host/core/pixel_types.h"

#include "host/core/names.h"
#include "plugin/host_interface.h"

using namespace avs25;

int PixelTypeFromName(std::string_view name) {
    if (EqualsIgnoreCase(name, "YV12")) return VideoInfo::CS_YV12;
    if (EqualsIgnoreCase(name, "I420")) return VideoInfo::CS_I420;
    if (EqualsIgnoreCase(name, "RGB32")) return VideoInfo::CS_BGR32;
    if (EqualsIgnoreCase(name, "RGB24")) return VideoInfo::CS_BGR24;
    if (EqualsIgnoreCase(name, "YUY2")) return VideoInfo::CS_YUY2;
    return VideoInfo::CS_UNKNOWN;
}

std::string PixelTypeName(int pixel_type) {
    switch (pixel_type) {
        case VideoInfo::CS_YV12:
            return "YV12";
        case VideoInfo::CS_I420:
            return "I420";
        case VideoInfo::CS_BGR32:
            return "RGB32";
        case VideoInfo::CS_BGR24:
            return "RGB24";
        case VideoInfo::CS_YUY2:
            return "YUY2";
        default:
            return "unknown";
    }
}
