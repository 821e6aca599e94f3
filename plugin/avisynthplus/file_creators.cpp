// CopyPolarHistogram and WriteHuemimicCurve take no clip: they read and
// write files and return 0.
#include "plugin/avisynthplus/creators.h"
#include "plugin/avisynthplus/host_errors.h"
#include "plugin/file_functions.h"

namespace avsplus {

AVSValue __cdecl CreateCopyPolarHistogram(AVSValue args, void*, IScriptEnvironment* env) {
    HostErrors errors(env);
    CopyPolarHistogramFile(args[0].AsString(""), args[1].AsString(""), &errors);
    return 0;
}

AVSValue __cdecl CreateWriteHuemimicCurve(AVSValue args, void*, IScriptEnvironment* env) {
    HostErrors errors(env);
    WriteHuemimicCurveFile(args[0].AsString(""), args[1].AsString(""), args[2].AsString(""), &errors);
    return 0;
}

}  // namespace avsplus
