// Frames as bare bytes: the planes of YUV in the order Y, U, V (YV12 and I420
// both as what ffmpeg calls yuv420p), planar RGB as G, B, R (ffmpeg's gbrp,
// as vspipe writes it), deep samples little-endian, interleaved layouts as
// rows top to bottom (RGB32 is ffmpeg's bgra). Only the row-size bytes of
// each row, never the pitch gaps.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/host_interface.h"

// Empty when frames of this layout can be written raw, else the reason.
std::string RawRefusal(const avs25::VideoInfo& vi);

// Appends the visible bytes of each row of the frame, in output order, as
// spans into the frame; the frame's planes must have the clip's shape.
void AppendRawFrameSpans(const avs25::VideoFrame& frame, const avs25::VideoInfo& vi,
                         std::vector<iovec>* spans);

// True when every plane of the frame has the row size and height the clip describes.
bool FrameMatches(const avs25::VideoFrame& frame, const avs25::VideoInfo& vi);
