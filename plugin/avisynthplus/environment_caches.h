// What the plug-in keeps in an AviSynth+ script environment between calls.
#pragma once

#include <avisynth.h>

#include "io/script_files.h"
#include "plugin/saturation_maps.h"

namespace avsplus {

// The environment's SaturationMaps, made on first use and freed when the
// environment is destroyed.
SaturationMaps& EnvironmentSaturationMaps(IScriptEnvironment* env);

// The environment's record of what our functions read and wrote, made and
// freed alike; filters still alive then hold the record itself. An editor
// measures again and again in one environment: a file may be written again
// unless a live filter was built from it.
ScriptFiles& EnvironmentFiles(IScriptEnvironment* env);

}  // namespace avsplus
