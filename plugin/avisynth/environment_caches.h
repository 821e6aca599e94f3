// What the plug-in keeps in an AviSynth+ script environment between calls.
#pragma once

#include <avisynth.h>

#include "plugin/saturation_maps.h"

namespace avsplus {

// The environment's SaturationMaps, made on first use and freed when the
// environment is destroyed.
SaturationMaps& EnvironmentSaturationMaps(IScriptEnvironment* env);

}  // namespace avsplus
