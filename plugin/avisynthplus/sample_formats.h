// AviSynth+'s formats as the computation sees them, and the refusals of the
// formats a function does not take, in AviSynth+'s own names.
#pragma once

#include <avisynth.h>

#include <array>

#include "plugin/creator_host.h"
#include "plugin/sample_format.h"

namespace avsplus {

// The format of a clip that one of the functions may take: planar YUV (4:2:0,
// 4:2:2 or 4:4:4, with or without alpha) or planar RGB (with or without
// alpha) of 8 to 16 bits, or RGB32. Alpha planes are never read or changed.
// Raises "<function> requires ...; this clip is YUY2." through `host` when
// `function` does not take the clip.
SampleFormat RequireFormat(const char* function, FormatsTaken taken, const VideoInfo& vi, CreatorHost* host);

// The planes of channels 0, 1, 2 of a planar layout: Y, U, V; or blue,
// green, red, the order of the bytes of an RGB32 pixel, so that RGB files of
// every depth and layout read alike.
std::array<int, 3> ChannelPlanes(SampleLayout layout);

}  // namespace avsplus
