#include <array>
#include <cstddef>
#include <utility>

#include "VapourSynth4.h"
#include "plugin/function_descriptions.h"
#include "plugin/vapoursynth/core_state.h"
#include "plugin/vapoursynth/creator.h"

namespace {

// Every call hands the core's state to the creator, once tied to the core.
template <FunctionId id>
void VS_CC InCore(const VSMap* in, VSMap* out, void* state, VSCore* core, const VSAPI* vsapi) {
    static_cast<vapoursynth::CoreState*>(state)->AdoptCore(core, vsapi);
    vapoursynth::CreateFunction(id, in, out, state, core, vsapi);
}

// In the order of the descriptions.
constexpr auto kCreators = []<std::size_t... i>(std::index_sequence<i...>) {
    return std::array<VSPublicFunction, sizeof...(i)>{InCore<static_cast<FunctionId>(i)>...};
}
(std::make_index_sequence<kFunctionDescriptions.size()>());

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
