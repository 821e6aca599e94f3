// The one AviSynth+ creator of every function, registered by the entry.
#pragma once

#include <avisynth.h>

#include "plugin/function_descriptions.h"

namespace avsplus {

// Reads the call's arguments by the function's description, runs its plan
// with the environment's error and records, and wraps what the plan
// leaves: 0, the measured clip, or the frame job filter.
AVSValue CreateFunction(FunctionId id, AVSValue args, IScriptEnvironment* env);

template <FunctionId id>
AVSValue __cdecl CreatorOf(AVSValue args, void*, IScriptEnvironment* env) {
    return CreateFunction(id, args, env);
}

}  // namespace avsplus
