// What the plug-in keeps in one VapourSynth core between calls.
//
// VapourSynth loads a plug-in once per core, and hands each function the
// pointer it was registered with, so a CoreState is made when the plug-in is
// loaded and reaches every call in that core. The core frees nothing of a
// plug-in's when it goes; what it frees with itself are its log handlers. So
// the first call in a core hangs the state on a log handler that ignores every
// message, whose free deletes the state when the core is freed. Two costs:
// a core in which no function of the plug-in is ever called never frees its
// empty state (112 bytes), and the messages a core holds back until its first
// log handler is added go to this one, so a handler added later misses them.
#pragma once

#include <memory>
#include <mutex>

#include "VapourSynth4.h"
#include "io/script_files.h"
#include "plugin/saturation_maps.h"

namespace vapoursynth {

class CoreState {
public:
    // Ties the state's life to `core`'s, once; later calls do nothing.
    void AdoptCore(VSCore* core, const VSAPI* vsapi);

    SaturationMaps& Saturation() { return saturation_; }
    // What the core's functions read and wrote, made when the core is
    // adopted. A Python session measures again and again on one core: a file
    // may be written again unless a live filter was built from it. Filters
    // hold the record itself, so it outlives the state while they live.
    ScriptFiles& Files() { return *files_; }

private:
    std::once_flag adopted_;
    SaturationMaps saturation_;
    std::shared_ptr<ScriptFiles> files_;
};

}  // namespace vapoursynth
