/*
 * Passes the three paths, the output's first, to the shared file function.
 */
#include "plugin/file_functions.h"
#include "plugin/function_table.h"

using namespace avs25;

AVSValue CreateWriteHuemimicCurve(AVSValue args, void*, IScriptEnvironment* env) {
    WriteHuemimicCurveFile(args[0].AsString(""), args[1].AsString(""), args[2].AsString(""), env);
    return 0;
}
