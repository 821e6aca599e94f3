// YUV4MPEG2 output: the stream header, then a FRAME header and the Y, U and
// V planes (the Y plane of grey) of each frame, deep samples little-endian.
#pragma once

#include <string>
#include <string_view>

#include "frameserver/environment/clip_description.h"
#include "plugin/host_interface.h"

inline constexpr std::string_view kY4MFrameHeader = "FRAME\n";

// Empty when the clip can be written as Y4M, else the reason, with the way out.
std::string Y4MRefusal(const avs25::VideoInfo& vi);

// "YUV4MPEG2 W<w> H<h> F<num>:<den> I<i> A<n>:<d> C<layout>[ XCOLORRANGE=<range>]\n",
// with what the description knows; what it does not know is written as
// progressive, square pixels and, for 8-bit 4:2:0, JPEG siting (how readers
// take plain yuv420p), with no range.
std::string FormatY4MStreamHeader(const avs25::VideoInfo& vi, const VideoDescription& description = {});

// "FRAME\n", or with mixed interlacing "FRAME I<xyz>\n" when frame n's is known.
std::string FormatY4MFrameHeader(const VideoDescription& description, int n);
