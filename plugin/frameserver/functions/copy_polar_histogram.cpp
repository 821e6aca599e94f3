/*
 * Passes both paths to the shared file function and returns the int 0.
 */
#include "plugin/file_functions.h"
#include "plugin/function_table.h"

using namespace avs25;

AVSValue CreateCopyPolarHistogram(AVSValue args, void*, IScriptEnvironment* env) {
    CopyPolarHistogramFile(args[0].AsString(""), args[1].AsString(""), env);
    return 0;
}
