// The plug-in's script functions, each described once: its name, its
// parameters (type, whether optional, default, and each host's spelling) and
// what it returns. Every host registers them from here, in this order: the
// AviSynth signatures (ours and AviSynth+'s) and VapourSynth's argument
// strings are generated from these descriptions, and each host reads a
// call's arguments by them.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

enum class ParameterType { kClip, kText, kInt, kBool, kFloat };

struct ParameterDescription {
    ParameterType type = ParameterType::kClip;
    // What VapourSynth's callers write (every parameter there has a name).
    std::string_view vapoursynth_name;
    // AviSynth names optional arguments only; a required one is positional.
    bool optional = false;
    // The value of an absent optional argument: a number's (a bool's is 0 or
    // 1), or a text's (a literal, so data() ends in a NUL).
    double default_value = 0.0;
    std::string_view default_text = "";

    constexpr std::string_view AvisynthName() const {
        return optional ? vapoursynth_name : std::string_view();
    }
};

enum class Returns {
    kInputClip,  // the clip it was given, after measuring it
    kNewClip,    // a filter over the clip
    kNothing,    // the int 0 in AviSynth; nothing in VapourSynth
};

inline constexpr std::size_t kMostParameters = 7;

struct FunctionDescription {
    std::string_view name;  // a literal, so data() ends in a NUL
    std::array<ParameterDescription, kMostParameters> parameters{};
    std::size_t parameter_count = 0;
    Returns returns = Returns::kNothing;

    constexpr const ParameterDescription& At(std::size_t k) const { return parameters[k]; }
    // A clip comes first where there is one.
    constexpr bool TakesClip() const {
        return parameter_count > 0 && parameters[0].type == ParameterType::kClip;
    }
};

// The functions in registration order; FunctionId indexes the table.
enum class FunctionId {
    kWriteHistogram,
    kWritePolarHistogram,
    kCopyPolarHistogram,
    kWriteHuemimicCurve,
    kHuemimic,
    kPolarHuemimic,
    kApplyAMP,
    kSaturationGamma,
    kWriteJointHistogram,
    kWriteTransferCube,
    kWriteCurveCube,
    kApplyCube,
    kColorTransfer,
    kWriteSceneList,
    kWriteSceneHistograms,
    kWritePolarSceneHistograms,
    kSceneHuemimic,
    kScenePolarHuemimic,
};

namespace function_description_parts {

constexpr ParameterDescription Required(ParameterType type, std::string_view name) {
    return {type, name, false, 0.0, ""};
}
constexpr ParameterDescription Optional(ParameterType type, std::string_view name, double value) {
    return {type, name, true, value, ""};
}
constexpr ParameterDescription OptionalText(std::string_view name, std::string_view value) {
    return {ParameterType::kText, name, true, 0.0, value};
}

constexpr ParameterDescription kClip = Required(ParameterType::kClip, "clip");
constexpr ParameterDescription kEvery = Optional(ParameterType::kInt, "every", 1);
constexpr ParameterDescription kAffectFirst = Optional(ParameterType::kBool, "affectfirst", 1);
constexpr ParameterDescription kAffectSecond = Optional(ParameterType::kBool, "affectsecond", 1);
constexpr ParameterDescription kAffectThird = Optional(ParameterType::kBool, "affectthird", 1);

constexpr ParameterDescription Text(std::string_view name) { return Required(ParameterType::kText, name); }

// The cut detector's settings (scenes/scene_cut_detector.h): threshold 0 is
// its adaptive one.
constexpr ParameterDescription kThreshold = Optional(ParameterType::kFloat, "threshold", 0.0);
constexpr ParameterDescription kMinScene = Optional(ParameterType::kInt, "min_scene", 12);
constexpr ParameterDescription kStrength = Optional(ParameterType::kFloat, "strength", 1.0);

}  // namespace function_description_parts

inline constexpr std::array<FunctionDescription, 18> kFunctionDescriptions = [] {
    using namespace function_description_parts;
    return std::array<FunctionDescription, 18>{{
        {"WriteHistogram", {kClip, Text("path"), kEvery}, 3, Returns::kInputClip},
        {"WritePolarHistogram", {kClip, Text("path"), kEvery}, 3, Returns::kInputClip},
        {"CopyPolarHistogram", {Text("source"), Text("path")}, 2, Returns::kNothing},
        {"WriteHuemimicCurve", {Text("path"), Text("source"), Text("target")}, 3, Returns::kNothing},
        {"Huemimic",
         {kClip, Text("source"), Text("target"), kAffectFirst, kAffectSecond, kAffectThird},
         6,
         Returns::kNewClip},
        // affectthird is taken for the signature's sake and has no effect.
        {"PolarHuemimic",
         {kClip, Text("source"), Text("target"), kAffectFirst, kAffectSecond, kAffectThird},
         6,
         Returns::kNewClip},
        {"ApplyAMP", {kClip, Text("path")}, 2, Returns::kNewClip},
        {"SaturationGamma",
         {kClip, Required(ParameterType::kFloat, "gamma"), Optional(ParameterType::kFloat, "fixed", 127.0)},
         3,
         Returns::kNewClip},
        {"WriteJointHistogram", {kClip, Text("path"), kEvery}, 3, Returns::kInputClip},
        {"WriteTransferCube",
         {Text("path"), Text("source"), Text("target"), OptionalText("method", "idt"),
          Optional(ParameterType::kInt, "size", 33), Optional(ParameterType::kFloat, "strength", 1.0)},
         6,
         Returns::kNothing},
        {"WriteCurveCube", {Text("path"), Text("source"), Text("target")}, 3, Returns::kNothing},
        {"ApplyCube",
         {kClip, Text("path"), OptionalText("interpolation", "tetrahedral")},
         3,
         Returns::kNewClip},
        {"ColorTransfer",
         {kClip, Text("source"), Text("target"), OptionalText("method", "idt"),
          Optional(ParameterType::kInt, "size", 33), Optional(ParameterType::kFloat, "strength", 1.0)},
         6,
         Returns::kNewClip},
        {"WriteSceneList", {kClip, Text("path"), kThreshold, kMinScene}, 4, Returns::kInputClip},
        {"WriteSceneHistograms",
         {kClip, Text("path"), kEvery, OptionalText("cuts", ""), kThreshold, kMinScene},
         6,
         Returns::kInputClip},
        {"WritePolarSceneHistograms",
         {kClip, Text("path"), kEvery, OptionalText("cuts", ""), kThreshold, kMinScene},
         6,
         Returns::kInputClip},
        {"SceneHuemimic",
         {kClip, Text("source"), Text("target"), kAffectFirst, kAffectSecond, kAffectThird, kStrength},
         7,
         Returns::kNewClip},
        // affectthird has no effect, as in PolarHuemimic.
        {"ScenePolarHuemimic",
         {kClip, Text("source"), Text("target"), kAffectFirst, kAffectSecond, kAffectThird, kStrength},
         7,
         Returns::kNewClip},
    }};
}();

constexpr const FunctionDescription& DescriptionOf(FunctionId id) {
    return kFunctionDescriptions[static_cast<std::size_t>(id)];
}

inline constexpr const char* kPluginName = "Huemimic plugin";

// A registration string, made at compile time so that hosts that keep the
// pointer (rather than a copy) may.
struct SignatureText {
    std::array<char, 128> text{};
    std::size_t size = 0;

    constexpr void Append(std::string_view part) {
        for (const char c : part) text[size++] = c;
    }
    constexpr const char* c_str() const { return text.data(); }
    constexpr std::string_view View() const { return {text.data(), size}; }
};

// "css[affectfirst]b": a type letter per parameter, optional ones named in brackets.
constexpr SignatureText AvisynthSignature(const FunctionDescription& function) {
    SignatureText signature;
    for (std::size_t k = 0; k < function.parameter_count; ++k) {
        const ParameterDescription& parameter = function.At(k);
        if (parameter.optional) {
            signature.Append("[");
            signature.Append(parameter.AvisynthName());
            signature.Append("]");
        }
        constexpr std::string_view kLetters[] = {"c", "s", "i", "b", "f"};
        signature.Append(kLetters[static_cast<std::size_t>(parameter.type)]);
    }
    return signature;
}

// "clip:vnode;path:data;every:int:opt;": VapourSynth has no bool, so a bool is an int.
constexpr SignatureText VapourSynthArguments(const FunctionDescription& function) {
    SignatureText arguments;
    for (std::size_t k = 0; k < function.parameter_count; ++k) {
        const ParameterDescription& parameter = function.At(k);
        constexpr std::string_view kTypes[] = {":vnode", ":data", ":int", ":int", ":float"};
        arguments.Append(parameter.vapoursynth_name);
        arguments.Append(kTypes[static_cast<std::size_t>(parameter.type)]);
        if (parameter.optional) arguments.Append(":opt");
        arguments.Append(";");
    }
    return arguments;
}

constexpr std::string_view VapourSynthReturns(const FunctionDescription& function) {
    return function.returns == Returns::kNothing ? "" : "clip:vnode;";
}

// Ours and AviSynth+'s signatures, and VapourSynth's argument strings, in
// registration order.
inline constexpr std::array<SignatureText, kFunctionDescriptions.size()> kAvisynthSignatures = [] {
    std::array<SignatureText, kFunctionDescriptions.size()> signatures{};
    for (std::size_t i = 0; i < signatures.size(); ++i)
        signatures[i] = AvisynthSignature(kFunctionDescriptions[i]);
    return signatures;
}();
inline constexpr std::array<SignatureText, kFunctionDescriptions.size()> kVapourSynthArguments = [] {
    std::array<SignatureText, kFunctionDescriptions.size()> arguments{};
    for (std::size_t i = 0; i < arguments.size(); ++i)
        arguments[i] = VapourSynthArguments(kFunctionDescriptions[i]);
    return arguments;
}();
