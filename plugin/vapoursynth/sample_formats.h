// The VapourSynth formats the plug-in takes, and its refusals of the others
// in VapourSynth's names: integer YUV 4:2:0, 4:2:2 and 4:4:4 and RGB, of 8 to
// 16 bits per sample.
#pragma once

#include "VapourSynth4.h"
#include "plugin/creator_host.h"
#include "plugin/sample_format.h"

namespace vapoursynth {

// The clip's format when the function takes it; otherwise raises the
// function's refusal (ApplyAMP's depth refusal for a deeper clip of a layout
// it takes), or says that the clip's format varies between frames. A clip of
// variable size is taken: each frame has its own size.
SampleFormat TakeClipFormat(const char* function, FormatsTaken taken, const VSVideoInfo& vi,
                            const VSAPI* vsapi, CreatorHost* env);

}  // namespace vapoursynth
