// AviSynth+ loads the library through this entry (it looks for it before
// AvisynthPluginInit2, which our own frame server calls).
#include <avisynth.h>

#include <array>
#include <cstddef>
#include <utility>

#include "plugin/avisynthplus/creator.h"
#include "plugin/function_descriptions.h"

namespace {

using Creator = AVSValue(__cdecl*)(AVSValue, void*, IScriptEnvironment*);

// In the order of the descriptions.
constexpr auto kCreators = []<std::size_t... i>(std::index_sequence<i...>) {
    return std::array<Creator, sizeof...(i)>{avsplus::CreatorOf<static_cast<FunctionId>(i)>...};
}
(std::make_index_sequence<kFunctionDescriptions.size()>());

}  // namespace

extern "C" __attribute__((visibility("default")))
const char* __stdcall AvisynthPluginInit3(IScriptEnvironment* env, const AVS_Linkage* const vectors) {
    AVS_linkage = vectors;
    for (std::size_t i = 0; i < kFunctionDescriptions.size(); ++i)
        env->AddFunction(kFunctionDescriptions[i].name.data(), kAvisynthSignatures[i].c_str(), kCreators[i],
                         nullptr);
    return kPluginName;
}
