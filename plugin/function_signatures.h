// The plug-in's script functions as every frame server registers them: names
// and parameter signatures in the AviSynth notation, in registration order.
// Each host's adapter pairs them with its own creators, in this order.
#pragma once

#include <array>

struct FunctionSignature {
    const char* name;
    const char* signature;
};

inline constexpr std::array<FunctionSignature, 8> kFunctionSignatures{{
    {"WriteHistogram", "cs[every]i"},
    {"WritePolarHistogram", "cs[every]i"},
    {"CopyPolarHistogram", "ss"},
    {"WriteHuemimicCurve", "sss"},
    {"Huemimic", "css[affectfirst]b[affectsecond]b[affectthird]b"},
    {"PolarHuemimic", "css[affectfirst]b[affectsecond]b[affectthird]b"},
    {"ApplyAMP", "cs"},
    {"SaturationGamma", "cf[fixed]f"},
}};

inline constexpr const char* kPluginName = "Huemimic plugin";
