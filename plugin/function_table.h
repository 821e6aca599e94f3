// The script functions of the plug-in in our own frame server, registered in
// the order of their descriptions, each with its generated signature.
#pragma once

#include <array>
#include <cstddef>

#include "plugin/function_descriptions.h"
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

inline constexpr std::array<FunctionEntry, kFunctionDescriptions.size()> kFunctionTable = [] {
    // In the order of the descriptions.
    constexpr avs25::ApplyFunc creators[] = {
        CreateWriteHistogram, CreateWritePolarHistogram, CreateCopyPolarHistogram, CreateWriteHuemimicCurve,
        CreateHuemimic,       CreatePolarHuemimic,       CreateApplyAMP,           CreateSaturationGamma};
    static_assert(std::size(creators) == kFunctionDescriptions.size());
    std::array<FunctionEntry, kFunctionDescriptions.size()> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = {kFunctionDescriptions[i].name.data(), kAvisynthSignatures[i].c_str(), creators[i]};
    return table;
}();
