// Our frame server's clip formats as the computation sees them, and the
// refusals of the formats a function does not take, worded as in AviSynth+
// (whose names our pixel types carry).
#pragma once

#include <array>
#include <optional>

#include "plugin/host_interface.h"
#include "plugin/sample_format.h"

// The format of a clip that one of the functions takes, or nothing.
std::optional<SampleFormat> SampleFormatOf(const avs25::VideoInfo& vi);

// The format of a clip that `function` takes: planar YUV (4:2:0, 4:2:2 or
// 4:4:4) or planar RGB of 8 to 16 bits, or RGB32. Raises "<function>
// requires ...; this clip is YUY2." through `host` for any other; ApplyAMP
// says of a deeper clip that its curve has 256 entries.
SampleFormat RequireFormat(const char* function, FormatsTaken taken, const avs25::VideoInfo& vi,
                           CreatorHost* host);

// The planes of channels 0, 1, 2 of a planar layout: Y, U, V; or blue,
// green, red, the order of the bytes of an RGB32 pixel, so that RGB files of
// every depth and layout read alike.
std::array<int, 3> ChannelPlanes(SampleLayout layout);
