// The names scripts and messages give the pixel types, as AviSynth+ spells them.
#pragma once

#include <string>
#include <string_view>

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
