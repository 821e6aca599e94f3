#include "plugin/function_table.h"
#include "plugin/not_available.h"

AVSValue CreateSaturationGamma(AVSValue args, void*, IScriptEnvironment* env) {
    const VideoInfo& vi = args[0].AsClip()->GetVideoInfo();
    if (!vi.IsYV12()) env->ThrowError("SaturationGamma requires YV12.");
    RaiseNotAvailable(env, "SaturationGamma");
}
