// AviSynth+ loads the library through this entry (it looks for it before
// AvisynthPluginInit2, which our own frame server calls).
#include <avisynth.h>

#include <cstddef>
#include <iterator>

#include "plugin/avisynthplus/creators.h"
#include "plugin/function_descriptions.h"

namespace {

using Creator = AVSValue(__cdecl*)(AVSValue, void*, IScriptEnvironment*);

// In the order of the descriptions.
constexpr Creator kCreators[] = {avsplus::CreateWriteHistogram,     avsplus::CreateWritePolarHistogram,
                                 avsplus::CreateCopyPolarHistogram, avsplus::CreateWriteHuemimicCurve,
                                 avsplus::CreateHuemimic,           avsplus::CreatePolarHuemimic,
                                 avsplus::CreateApplyAMP,           avsplus::CreateSaturationGamma};
static_assert(std::size(kCreators) == kFunctionDescriptions.size());

}  // namespace

extern "C" __attribute__((visibility("default")))
const char* __stdcall AvisynthPluginInit3(IScriptEnvironment* env, const AVS_Linkage* const vectors) {
    AVS_linkage = vectors;
    for (std::size_t i = 0; i < kFunctionDescriptions.size(); ++i)
        env->AddFunction(kFunctionDescriptions[i].name.data(), kAvisynthSignatures[i].c_str(), kCreators[i],
                         nullptr);
    return kPluginName;
}
