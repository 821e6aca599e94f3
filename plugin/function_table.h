// The script functions of the plug-in in our own frame server, registered in
// this order.
#pragma once

#include <array>
#include <cstddef>

#include "plugin/function_signatures.h"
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

inline constexpr std::array<FunctionEntry, kFunctionSignatures.size()> kFunctionTable = [] {
    // In the order of kFunctionSignatures.
    constexpr ApplyFunc creators[] = {
        CreateWriteHistogram, CreateWritePolarHistogram, CreateCopyPolarHistogram, CreateWriteHuemimicCurve,
        CreateHuemimic,       CreatePolarHuemimic,       CreateApplyAMP,           CreateSaturationGamma};
    static_assert(std::size(creators) == kFunctionSignatures.size());
    std::array<FunctionEntry, kFunctionSignatures.size()> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = {kFunctionSignatures[i].name, kFunctionSignatures[i].signature, creators[i]};
    return table;
}();
