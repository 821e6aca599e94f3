#include "plugin/function_table.h"
#include "plugin/not_available.h"

AVSValue CreateWriteHuemimicCurve(AVSValue args, void*, IScriptEnvironment* env) {
    (void)args;
    RaiseNotAvailable(env, "WriteHuemimicCurve");
}
