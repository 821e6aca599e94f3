#include <array>
#include <string_view>

#include "VapourSynth4.h"
#include "plugin/function_signatures.h"
#include "plugin/vapoursynth/core_state.h"
#include "plugin/vapoursynth/creators.h"

namespace {

// Every call hands the core's state to the creator, once tied to the core.
template <VSPublicFunction create>
void VS_CC InCore(const VSMap* in, VSMap* out, void* state, VSCore* core, const VSAPI* vsapi) {
    static_cast<vapoursynth::CoreState*>(state)->AdoptCore(core, vsapi);
    create(in, out, state, core, vsapi);
}

struct VSFunctionEntry {
    const char* name;
    const char* arguments;
    const char* returns;
    VSPublicFunction create;
};

// The plug-in's functions in their registered order. Argument names are what
// a Python caller writes; the optional ones keep the plug-in's own names.
constexpr const char* kClip = "clip:vnode;";
constexpr std::array<VSFunctionEntry, 8> kVSFunctions{{
    {"WriteHistogram", "clip:vnode;path:data;every:int:opt;", kClip,
     InCore<vapoursynth::CreateWriteHistogram>},
    {"WritePolarHistogram", "clip:vnode;path:data;every:int:opt;", kClip,
     InCore<vapoursynth::CreateWritePolarHistogram>},
    {"CopyPolarHistogram", "source:data;path:data;", "", InCore<vapoursynth::CreateCopyPolarHistogram>},
    {"WriteHuemimicCurve", "path:data;source:data;target:data;", "",
     InCore<vapoursynth::CreateWriteHuemimicCurve>},
    {"Huemimic",
     "clip:vnode;source:data;target:data;affectfirst:int:opt;affectsecond:int:opt;affectthird:int:opt;",
     kClip, InCore<vapoursynth::CreateHuemimic>},
    {"PolarHuemimic",
     "clip:vnode;source:data;target:data;affectfirst:int:opt;affectsecond:int:opt;affectthird:int:opt;",
     kClip, InCore<vapoursynth::CreatePolarHuemimic>},
    {"ApplyAMP", "clip:vnode;path:data;", kClip, InCore<vapoursynth::CreateApplyAMP>},
    {"SaturationGamma", "clip:vnode;gamma:float;fixed:float:opt;", kClip,
     InCore<vapoursynth::CreateSaturationGamma>},
}};

constexpr bool NamesFollowTheSignatures() {
    for (std::size_t i = 0; i < kVSFunctions.size(); ++i) {
        if (std::string_view(kVSFunctions[i].name) != kFunctionSignatures[i].name) return false;
    }
    return true;
}
static_assert(kVSFunctions.size() == kFunctionSignatures.size() && NamesFollowTheSignatures(),
              "VapourSynth registers the plug-in's functions, in their order");

}  // namespace

VS_EXTERNAL_API(void) VapourSynthPluginInit2(VSPlugin* plugin, const VSPLUGINAPI* vspapi) {
    vspapi->configPlugin("org.huemimic.huemimic", "huemimic", kPluginName,
                         VS_MAKE_VERSION(HUEMIMIC_VERSION_MAJOR, HUEMIMIC_VERSION_MINOR),
                         VAPOURSYNTH_API_VERSION, 0, plugin);
    // VapourSynth loads the plug-in once per core: this state is the core's.
    auto* state = new vapoursynth::CoreState;
    for (const VSFunctionEntry& entry : kVSFunctions) {
        vspapi->registerFunction(entry.name, entry.arguments, entry.returns, entry.create, state, plugin);
    }
}
