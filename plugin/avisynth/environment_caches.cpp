#include "plugin/avisynth/environment_caches.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <system_error>

namespace avsplus {

namespace {

// AviSynth+ keeps nothing of a plug-in's per environment but variables and
// AtExit callbacks: the maps' address is kept, as text, in a global variable
// whose name no script can write (a script's names have no space), and the
// maps are deleted by AtExit, which runs before the environment is taken apart.
constexpr const char* kVariable = "huemimic saturation maps";

void __cdecl DeleteSaturationMaps(void* maps, IScriptEnvironment*) {
    delete static_cast<SaturationMaps*>(maps);
}

SaturationMaps* Held(IScriptEnvironment* env) {
    AVSValue held;
    if (!env->GetVarTry(kVariable, &held) || !held.IsString()) return nullptr;
    const char* text = held.AsString();
    std::uintptr_t address = 0;
    const auto [end, error] = std::from_chars(text, text + std::strlen(text), address, 16);
    if (error != std::errc() || *end != '\0') return nullptr;
    return reinterpret_cast<SaturationMaps*>(address);
}

}  // namespace

SaturationMaps& EnvironmentSaturationMaps(IScriptEnvironment* env) {
    if (SaturationMaps* maps = Held(env)) return *maps;
    auto maps = std::make_unique<SaturationMaps>();
    char text[2 * sizeof(std::uintptr_t) + 1] = {};
    std::to_chars(text, text + sizeof text - 1, reinterpret_cast<std::uintptr_t>(maps.get()), 16);
    env->AtExit(DeleteSaturationMaps, maps.get());
    env->SetGlobalVar(env->SaveString(kVariable), AVSValue(env->SaveString(text)));
    return *maps.release();
}

}  // namespace avsplus
