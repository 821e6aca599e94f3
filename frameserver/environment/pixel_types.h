// The names scripts and messages give the pixel types, as AviSynth+ spells them.
#pragma once

#include <string>
#include <string_view>

#include "plugin/host_interface.h"

// "YV12", "I420", "YV16", "YV24", "YUV420P10" ... "YUV444P16", "RGBP8" ...
// "RGBP16", "Y8" ... "Y16", "RGB32", "RGB24", "YUY2" and AviSynth+'s other
// spellings of the 8-bit planar types ("YUV420P8", "RGBP", ...), in any case;
// CS_UNKNOWN otherwise.
int PixelTypeFromName(std::string_view name);
// The name of a pixel type, "unknown" for one without a name.
std::string PixelTypeName(int pixel_type);
// Why a name is not a pixel type, for a message that has already named it:
// a 9-bit name gets the depths that are taken, any other name nothing.
std::string UnknownPixelTypeHint(std::string_view name);

// The pixel types of frames that sources make and outputs write, for messages.
inline constexpr const char* kFramePixelTypes =
    "YV12, I420, YV16, YV24, YUV420P10 ... YUV444P16, RGBP8 ... RGBP16, Y8 ... Y16, RGB32";

// True when the layout's chroma subsampling divides the clip's width and height.
bool SubsamplingDividesSize(const avs25::VideoInfo& vi);

// Empty when the layout's subsampling divides the clip's size; else
// "YV12 needs an even width and height, not 33x7" (or "an even width" for 4:2:2).
std::string OddSizeRefusal(const avs25::VideoInfo& vi);
