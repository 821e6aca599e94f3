// The names scripts and messages give the pixel types.
#pragma once

#include <string>
#include <string_view>

// "YV12", "I420", "RGB32", "RGB24", "YUY2" (any case); CS_UNKNOWN otherwise.
int PixelTypeFromName(std::string_view name);
// The name of a pixel type, "unknown" for one without a name.
std::string PixelTypeName(int pixel_type);
