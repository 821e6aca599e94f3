// The script lexer, parser and interpreter on arbitrary text. The script runs
// against an environment that holds only functions that touch no file
// (BlankClip, kept small, and the plug-in's SaturationGamma), so a fuzzed
// script can never read or write outside the process. Every failure must be
// a positioned ScriptError; a clip that comes out is asked for frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/conversions/conversion_functions.h"
#include "host/core/script_environment.h"
#include "host/script/script_interpreter.h"
#include "host/script/script_lexer.h"
#include "host/script/script_parser.h"
#include "plugin/function_table.h"

using namespace avs25;

namespace {

constexpr const char* kScriptName = "fuzz.avs";
// Frames of at most BlankClip's default size, so that a script of many
// BlankClips stays within the fuzzer's memory limit.
constexpr long long kMaxSamples = 640 * 480;

ApplyFunc blank_clip = nullptr;

AVSValue SmallBlankClip(AVSValue args, void* user_data, IScriptEnvironment* env) {
    const long long width = args[0].AsInt(640), height = args[1].AsInt(480);
    if (width > 0 && height > 0 && width * height > kMaxSamples)
        env->ThrowError("BlankClip: too large for the fuzzer");
    return blank_clip(args, user_data, env);
}

void Register(ScriptEnvironment& env) {
    const RegisteredFunction* builtin = env.Find("BlankClip");
    if (!builtin) std::abort();
    blank_clip = builtin->apply;
    const std::string signature = builtin->signature_text;
    env.AddFunction("BlankClip", signature.c_str(), SmallBlankClip, nullptr);
    for (const FunctionEntry& entry : kFunctionTable) {
        if (std::string_view(entry.name) == "SaturationGamma")
            env.AddFunction(entry.name, entry.signature, entry.create, nullptr);
    }
    // The conversions touch no file either.
    RegisterConversions(env);
}

// "fuzz.avs:<line>:<column>: ..." with both numbers from 1.
void CheckPosition(const ScriptError& error) {
    if (error.Position().line < 1 || error.Position().column < 1) std::abort();
    const std::string prefix = std::string(kScriptName) + ":" + std::to_string(error.Position().line) + ":" +
                               std::to_string(error.Position().column) + ": ";
    if (std::string(error.what()).rfind(prefix, 0) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        TokenizeScript(kScriptName, text);
    } catch (const ScriptError& error) {
        CheckPosition(error);
    }

    Script script;
    try {
        script = ParseScript(kScriptName, text);
    } catch (const ScriptError& error) {
        CheckPosition(error);
        return 0;
    }

    ScriptEnvironment env;
    Register(env);
    try {
        const AVSValue result = RunScript(env, script);
        if (result.IsClip()) {
            const PClip clip = result.AsClip();
            const int frames = clip->GetVideoInfo().num_frames;
            if (frames > 0) {
                clip->GetFrame(0, &env);
                clip->GetFrame(frames - 1, &env);
            }
        }
    } catch (const ScriptError& error) {
        CheckPosition(error);
    }
    return 0;
}
