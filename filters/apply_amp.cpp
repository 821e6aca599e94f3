#include "plugin/function_table.h"
#include "plugin/not_available.h"

AVSValue CreateApplyAMP(AVSValue args, void*, IScriptEnvironment* env) {
    const VideoInfo& vi = args[0].AsClip()->GetVideoInfo();
    if (!vi.IsYV12() && !vi.IsRGB32()) env->ThrowError("ApplyAMP requires YV12 or RGB32.");
    RaiseNotAvailable(env, "ApplyAMP");
}
