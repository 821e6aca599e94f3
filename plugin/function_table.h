// The script functions of the plug-in in our own frame server, registered in
// the order of their descriptions, each with its generated signature.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "plugin/function_descriptions.h"
#include "plugin/host_interface.h"

// One script function as it is registered: name and signature point to the text of
// kFunctionSignatures, and create is the function this host calls for it.
struct FunctionEntry {
    const char* name;
    const char* signature;
    avs25::ApplyFunc create;
};

// The one creator of every function: reads the call's arguments by the
// function's description, runs its plan and wraps what the plan leaves.
avs25::AVSValue CreateFunction(FunctionId id, avs25::AVSValue args, avs25::IScriptEnvironment* env);

template <FunctionId id>
avs25::AVSValue CreatorOf(avs25::AVSValue args, void*, avs25::IScriptEnvironment* env) {
    return CreateFunction(id, std::move(args), env);
}

class SaturationMaps;
// The SaturationMaps that the environment keeps for SaturationGamma.
SaturationMaps& EnvironmentSaturationMaps(avs25::IScriptEnvironment* env);

inline constexpr std::array<FunctionEntry, kFunctionDescriptions.size()> kFunctionTable =
    []<std::size_t... i>(std::index_sequence<i...>) {
    return std::array<FunctionEntry, kFunctionDescriptions.size()>{
        {{kFunctionDescriptions[i].name.data(), kAvisynthSignatures[i].c_str(),
          CreatorOf<static_cast<FunctionId>(i)>}...}};
}
(std::make_index_sequence<kFunctionDescriptions.size()>());
