#include "plugin/function_table.h"
#include "plugin/not_available.h"

AVSValue CreateWritePolarHistogram(AVSValue args, void*, IScriptEnvironment* env) {
    const VideoInfo& vi = args[0].AsClip()->GetVideoInfo();
    if (!vi.IsYV12()) env->ThrowError("WritePolarHistogram requires YV12.");
    RaiseNotAvailable(env, "WritePolarHistogram");
}
