// The one VapourSynth creator of every function, registered by the entry.
// Its user data is the core's CoreState.
#pragma once

#include "VapourSynth4.h"
#include "plugin/function_descriptions.h"

namespace vapoursynth {

// Reads the call's arguments by the function's description (each by its
// name), runs its plan with the core's records, and sets what the plan
// leaves: nothing, the measured clip, or the frame job filter.
void CreateFunction(FunctionId id, const VSMap* in, VSMap* out, void* state, VSCore* core,
                    const VSAPI* vsapi);

}  // namespace vapoursynth
