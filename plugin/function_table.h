// The script functions of the plug-in, registered in this order.
#pragma once

#include <array>

#include "plugin/host_interface.h"

struct FunctionEntry {
    const char* name;
    const char* signature;
    ApplyFunc create;
};

AVSValue CreateWriteHistogram(AVSValue args, void* user_data, IScriptEnvironment* env);
AVSValue CreateWritePolarHistogram(AVSValue args, void* user_data, IScriptEnvironment* env);
AVSValue CreateCopyPolarHistogram(AVSValue args, void* user_data, IScriptEnvironment* env);
AVSValue CreateWriteHuemimicCurve(AVSValue args, void* user_data, IScriptEnvironment* env);
AVSValue CreateHuemimic(AVSValue args, void* user_data, IScriptEnvironment* env);
AVSValue CreatePolarHuemimic(AVSValue args, void* user_data, IScriptEnvironment* env);
AVSValue CreateApplyAMP(AVSValue args, void* user_data, IScriptEnvironment* env);
AVSValue CreateSaturationGamma(AVSValue args, void* user_data, IScriptEnvironment* env);

inline constexpr std::array<FunctionEntry, 8> kFunctionTable{{
    {"WriteHistogram", "cs[every]i", CreateWriteHistogram},
    {"WritePolarHistogram", "cs[every]i", CreateWritePolarHistogram},
    {"CopyPolarHistogram", "ss", CreateCopyPolarHistogram},
    {"WriteHuemimicCurve", "sss", CreateWriteHuemimicCurve},
    {"Huemimic", "css[affectfirst]b[affectsecond]b[affectthird]b", CreateHuemimic},
    {"PolarHuemimic", "css[affectfirst]b[affectsecond]b[affectthird]b", CreatePolarHuemimic},
    {"ApplyAMP", "cs", CreateApplyAMP},
    {"SaturationGamma", "cf[fixed]f", CreateSaturationGamma},
}};

inline constexpr const char* kPluginName = "Huemimic plugin";
