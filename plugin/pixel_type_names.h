// The names of our interface's pixel types, as AviSynth+ spells them: one
// table for the names scripts give (frameserver/environment/pixel_types) and the names
// messages give a clip's format (plugin/clip_formats).
#pragma once

#include <string_view>

#include "plugin/host_interface.h"

namespace pixel_type_names {

struct NamedType {
    std::string_view name;
    int pixel_type;
};

// The first entry of a type is its name; later ones are other spellings.
constexpr NamedType kNames[] = {
    {"YV12", avs25::VideoInfo::CS_YV12},
    {"I420", avs25::VideoInfo::CS_I420},
    {"YV16", avs25::VideoInfo::CS_YV16},
    {"YV24", avs25::VideoInfo::CS_YV24},
    {"YUV420P10", avs25::VideoInfo::CS_YUV420P10},
    {"YUV420P12", avs25::VideoInfo::CS_YUV420P12},
    {"YUV420P14", avs25::VideoInfo::CS_YUV420P14},
    {"YUV420P16", avs25::VideoInfo::CS_YUV420P16},
    {"YUV422P10", avs25::VideoInfo::CS_YUV422P10},
    {"YUV422P12", avs25::VideoInfo::CS_YUV422P12},
    {"YUV422P14", avs25::VideoInfo::CS_YUV422P14},
    {"YUV422P16", avs25::VideoInfo::CS_YUV422P16},
    {"YUV444P10", avs25::VideoInfo::CS_YUV444P10},
    {"YUV444P12", avs25::VideoInfo::CS_YUV444P12},
    {"YUV444P14", avs25::VideoInfo::CS_YUV444P14},
    {"YUV444P16", avs25::VideoInfo::CS_YUV444P16},
    {"RGBP8", avs25::VideoInfo::CS_RGBP8},
    {"RGBP10", avs25::VideoInfo::CS_RGBP10},
    {"RGBP12", avs25::VideoInfo::CS_RGBP12},
    {"RGBP14", avs25::VideoInfo::CS_RGBP14},
    {"RGBP16", avs25::VideoInfo::CS_RGBP16},
    {"Y8", avs25::VideoInfo::CS_Y8},
    {"Y10", avs25::VideoInfo::CS_Y10},
    {"Y12", avs25::VideoInfo::CS_Y12},
    {"Y14", avs25::VideoInfo::CS_Y14},
    {"Y16", avs25::VideoInfo::CS_Y16},
    {"RGB32", avs25::VideoInfo::CS_BGR32},
    {"RGB24", avs25::VideoInfo::CS_BGR24},
    {"YUY2", avs25::VideoInfo::CS_YUY2},
    {"YUV420P8", avs25::VideoInfo::CS_YV12},
    {"YUV422P8", avs25::VideoInfo::CS_YV16},
    {"YUV444P8", avs25::VideoInfo::CS_YV24},
    {"RGBP", avs25::VideoInfo::CS_RGBP8},
};

// The name of a pixel type; empty for one without a name.
constexpr std::string_view NameOf(int pixel_type) {
    for (const NamedType& entry : kNames) {
        if (entry.pixel_type == pixel_type) return entry.name;
    }
    return {};
}

}  // namespace pixel_type_names
