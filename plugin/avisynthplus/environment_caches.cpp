#include "plugin/avisynthplus/environment_caches.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <system_error>

namespace avsplus {

namespace {

// AviSynth+ keeps nothing of a plug-in's per environment but variables and
// AtExit callbacks: the address of what is kept is held, as text, in a global
// variable whose name no script can write (a script's names have no space),
// and it is deleted by AtExit, which runs before the environment is taken apart.
constexpr const char* kVariable = "huemimic environment state";

struct Kept {
    SaturationMaps saturation;
    std::shared_ptr<ScriptFiles> files = ScriptFiles::Make(ScriptFiles::Rewrites::kAllowedUnlessInUse);
};

void __cdecl DeleteKept(void* kept, IScriptEnvironment*) { delete static_cast<Kept*>(kept); }

Kept* Held(IScriptEnvironment* env) {
    AVSValue held;
    if (!env->GetVarTry(kVariable, &held) || !held.IsString()) return nullptr;
    const char* text = held.AsString();
    std::uintptr_t address = 0;
    const auto [end, error] = std::from_chars(text, text + std::strlen(text), address, 16);
    if (error != std::errc() || *end != '\0') return nullptr;
    return reinterpret_cast<Kept*>(address);
}

Kept& EnvironmentKept(IScriptEnvironment* env) {
    if (Kept* kept = Held(env)) return *kept;
    auto kept = std::make_unique<Kept>();
    char text[2 * sizeof(std::uintptr_t) + 1] = {};
    std::to_chars(text, text + sizeof text - 1, reinterpret_cast<std::uintptr_t>(kept.get()), 16);
    env->AtExit(DeleteKept, kept.get());
    env->SetGlobalVar(env->SaveString(kVariable), AVSValue(env->SaveString(text)));
    return *kept.release();
}

}  // namespace

SaturationMaps& EnvironmentSaturationMaps(IScriptEnvironment* env) { return EnvironmentKept(env).saturation; }

ScriptFiles& EnvironmentFiles(IScriptEnvironment* env) { return *EnvironmentKept(env).files; }

}  // namespace avsplus
