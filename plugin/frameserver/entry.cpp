/*
 * Registers each entry of the function table with the host, then returns the plugin's name.
 */
#include "plugin/function_table.h"

extern "C" const char* AvisynthPluginInit2(avs25::IScriptEnvironment* env) {
    for (const FunctionEntry& entry : kFunctionTable) {
        env->AddFunction(entry.name, entry.signature, entry.create, nullptr);
    }
    return kPluginName;
}
