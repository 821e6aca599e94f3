// The sample layouts of YUV4MPEG2 streams (the C tag) that the frame server
// reads and writes, as ffmpeg 5.1 names them. Samples above 8 bits are
// little-endian 16-bit words, as in our frames.
#pragma once

#include <string>
#include <string_view>

// The pixel type of a C tag's value ("" when the tag is absent, which means
// 4:2:0); CS_UNKNOWN for a layout that is not taken.
int Y4MPixelType(std::string_view colorspace);

// The C tag's value for a pixel type, empty when Y4M cannot hold it. 8-bit
// 4:2:0 takes its chroma siting from `siting_420` ("420jpeg" when empty).
std::string Y4MColorspace(int pixel_type, std::string_view siting_420 = {});

// The layouts taken, for messages: "C420jpeg, C420mpeg2, ...".
std::string Y4MLayoutsTaken();

// An ffmpeg -pix_fmt that converts a layout not taken to one that is.
std::string Y4MConversionFor(std::string_view colorspace);
