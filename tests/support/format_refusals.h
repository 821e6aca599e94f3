// The messages of a function given a clip of a format it does not take, in
// the words of our frame server and of AviSynth+: "<function> requires
// <what it takes>; this clip is <format>."
#pragma once

#include <string>

inline constexpr const char* kTakesYUVOrRGB =
    "planar YUV (4:2:0, 4:2:2 or 4:4:4) or planar RGB of 8 to 16 bits, or RGB32: YV12, I420, YV16, YV24, "
    "YUV420P10 to YUV444P16, RGBP8 to RGBP16, RGB32";
inline constexpr const char* kTakesYUV =
    "planar YUV (4:2:0, 4:2:2 or 4:4:4) of 8 to 16 bits: YV12, I420, YV16, YV24, YUV420P10 to YUV444P16";
inline constexpr const char* kTakesEightBitYUVOrRGB =
    "planar YUV (4:2:0, 4:2:2 or 4:4:4) or planar RGB of 8 bits, or RGB32: YV12, I420, YV16, YV24, RGBP8, "
    "RGB32";
inline constexpr const char* kTakesRGB = "planar RGB of 8 to 16 bits, or RGB32: RGBP8 to RGBP16, RGB32";

inline std::string RefusalOf(const std::string& function, const char* taken, const std::string& format) {
    return function + " requires " + taken + "; this clip is " + format + ".";
}

// What ApplyAMP says of a clip deeper than its curve.
inline std::string ApplyAMPDepthRefusalOf(int bits) {
    return "ApplyAMP requires an 8-bit clip: its curve map holds 256 entries, and this clip is " +
           std::to_string(bits) + "-bit.";
}
