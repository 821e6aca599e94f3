// YUV4MPEG2 output: the stream header, then "FRAME\n" and the Y, U and V
// planes of each frame.
#pragma once

#include <string>
#include <string_view>

#include "plugin/host_interface.h"

inline constexpr std::string_view kY4MFrameHeader = "FRAME\n";

// Empty when the clip can be written as Y4M, else the reason, with the way out.
std::string Y4MRefusal(const VideoInfo& vi);

// "YUV4MPEG2 W<w> H<h> F<num>:<den> Ip A1:1 C420jpeg\n"; at most 66 bytes.
std::string Y4MStreamHeader(const VideoInfo& vi);
