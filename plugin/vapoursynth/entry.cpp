#include <array>
#include <cstddef>
#include <iterator>

#include "VapourSynth4.h"
#include "plugin/function_descriptions.h"
#include "plugin/vapoursynth/core_state.h"
#include "plugin/vapoursynth/creators.h"

namespace {

// Every call hands the core's state to the creator, once tied to the core.
template <VSPublicFunction create>
void VS_CC InCore(const VSMap* in, VSMap* out, void* state, VSCore* core, const VSAPI* vsapi) {
    static_cast<vapoursynth::CoreState*>(state)->AdoptCore(core, vsapi);
    create(in, out, state, core, vsapi);
}

// In the order of the descriptions.
constexpr VSPublicFunction kCreators[] = {
    InCore<vapoursynth::CreateWriteHistogram>,     InCore<vapoursynth::CreateWritePolarHistogram>,
    InCore<vapoursynth::CreateCopyPolarHistogram>, InCore<vapoursynth::CreateWriteHuemimicCurve>,
    InCore<vapoursynth::CreateHuemimic>,           InCore<vapoursynth::CreatePolarHuemimic>,
    InCore<vapoursynth::CreateApplyAMP>,           InCore<vapoursynth::CreateSaturationGamma>};
static_assert(std::size(kCreators) == kFunctionDescriptions.size());

// Return types, made once for the registration.
constexpr auto kReturns = [] {
    std::array<SignatureText, kFunctionDescriptions.size()> returns{};
    for (std::size_t i = 0; i < returns.size(); ++i)
        returns[i].Append(VapourSynthReturns(kFunctionDescriptions[i]));
    return returns;
}();

}  // namespace

VS_EXTERNAL_API(void) VapourSynthPluginInit2(VSPlugin* plugin, const VSPLUGINAPI* vspapi) {
    vspapi->configPlugin("org.huemimic.huemimic", "huemimic", kPluginName,
                         VS_MAKE_VERSION(HUEMIMIC_VERSION_MAJOR, HUEMIMIC_VERSION_MINOR),
                         VAPOURSYNTH_API_VERSION, 0, plugin);
    // VapourSynth loads the plug-in once per core: this state is the core's.
    auto* state = new vapoursynth::CoreState;
    for (std::size_t i = 0; i < kFunctionDescriptions.size(); ++i) {
        vspapi->registerFunction(kFunctionDescriptions[i].name.data(), kVapourSynthArguments[i].c_str(),
                                 kReturns[i].c_str(), kCreators[i], state, plugin);
    }
}
