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
    avs25::ApplyFunc create;
};

avs25::AVSValue CreateWriteHistogram(avs25::AVSValue args, void* user_data, avs25::IScriptEnvironment* env);
avs25::AVSValue CreateWritePolarHistogram(avs25::AVSValue args, void* user_data,
                                          avs25::IScriptEnvironment* env);
avs25::AVSValue CreateCopyPolarHistogram(avs25::AVSValue args, void* user_data,
                                         avs25::IScriptEnvironment* env);
avs25::AVSValue CreateWriteHuemimicCurve(avs25::AVSValue args, void* user_data,
                                         avs25::IScriptEnvironment* env);
avs25::AVSValue CreateHuemimic(avs25::AVSValue args, void* user_data, avs25::IScriptEnvironment* env);
avs25::AVSValue CreatePolarHuemimic(avs25::AVSValue args, void* user_data, avs25::IScriptEnvironment* env);
avs25::AVSValue CreateApplyAMP(avs25::AVSValue args, void* user_data, avs25::IScriptEnvironment* env);
avs25::AVSValue CreateSaturationGamma(avs25::AVSValue args, void* user_data, avs25::IScriptEnvironment* env);

class SaturationMaps;
// The SaturationMaps that the environment keeps for SaturationGamma.
SaturationMaps& EnvironmentSaturationMaps(avs25::IScriptEnvironment* env);

inline constexpr std::array<FunctionEntry, kFunctionSignatures.size()> kFunctionTable = [] {
    // In the order of kFunctionSignatures.
    constexpr avs25::ApplyFunc creators[] = {
        CreateWriteHistogram, CreateWritePolarHistogram, CreateCopyPolarHistogram, CreateWriteHuemimicCurve,
        CreateHuemimic,       CreatePolarHuemimic,       CreateApplyAMP,           CreateSaturationGamma};
    static_assert(std::size(creators) == kFunctionSignatures.size());
    std::array<FunctionEntry, kFunctionSignatures.size()> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = {kFunctionSignatures[i].name, kFunctionSignatures[i].signature, creators[i]};
    return table;
}();
