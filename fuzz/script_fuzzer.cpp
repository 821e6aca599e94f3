// The script lexer, parser and interpreter on arbitrary text. The script runs
// against an environment that holds only functions that touch no file
// (BlankClip, kept small, the clip functions, the conversions and the
// plug-in's SaturationGamma), so a fuzzed script can never read or write
// outside the process. Every failure must be a positioned ScriptError; a
// clip that comes out is asked for frames. A script of valid statements, in
// forms the input picks, must run and give the clip it describes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "frameserver/clip_functions/clip_functions.h"
#include "frameserver/conversions/conversion_functions.h"
#include "frameserver/environment/script_environment.h"
#include "frameserver/script/script_interpreter.h"
#include "frameserver/script/script_lexer.h"
#include "frameserver/script/script_parser.h"
#include "input_choices.h"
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
    RegisterClipFunctions(env);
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

// An integer as a literal (decimal or $hexadecimal), in brackets, negated
// twice, or as a name set before.
std::string Integer(InputChoices& choose, int value, std::string& script, const std::string& name) {
    switch (choose.Below(5)) {
        case 0:
            return std::to_string(value);
        case 1: {
            char hex[16];
            std::snprintf(hex, sizeof hex, choose.Either() ? "$%X" : "$%x", static_cast<unsigned>(value));
            return hex;
        }
        case 2:
            return "(" + std::to_string(value) + ")";
        case 3:
            return "-(-" + std::to_string(value) + ")";
        default:
            script += name + " = " + std::to_string(value) + "\n";
            return name;
    }
}

// BlankClip called with every kind of value, its named arguments in any
// order, after a comment and assignments, as the input picks; the clip that
// comes out has the size and length given. (SaturationGamma is left out:
// making it costs more than most inputs do.)
void RequireValidScriptRuns(std::string_view bytes) {
    InputChoices choose(bytes);
    const int width = 2 * (1 + choose.Below(16)), height = 2 * (1 + choose.Below(8)),
              length = 1 + choose.Below(4);
    const char* const types[] = {"YV12", "I420", "RGB32", "RGB24", "YUY2"};
    const std::string type = choose.OneOf(types);
    std::string script;
    if (choose.Either()) script += "# " + choose.Word("a comment (, \" #", 12) + "\n";
    // The named arguments in any order.
    std::vector<std::string> arguments = {
        "width=" + Integer(choose, width, script, "w"), "height=" + Integer(choose, height, script, "h"),
        "length=" + Integer(choose, length, script, "frames"),
        "pixel_type=" + (choose.Either() ? "\"" + type + "\"" : "\"\"\"" + type + "\"\"\"")};
    const char* const rates[] = {"25", "29.97", "2.5e1", "2.4E+1", "23.976"};
    if (choose.Either()) arguments.push_back(std::string("fps=") + choose.OneOf(rates));
    const char* const colours[] = {"color=$FF8000", "color_yuv=$204060", "color=0"};
    if (choose.Either()) arguments.push_back(choose.OneOf(colours));
    std::string call = "BlankClip(";
    while (!arguments.empty()) {
        const auto next = arguments.begin() + choose.Below(static_cast<int>(arguments.size()));
        call += *next + (arguments.size() > 1 ? (choose.Either() ? ", " : ",") : "");
        arguments.erase(next);
    }
    call += ")";
    switch (choose.Below(4)) {
        case 0:
            script += call + "\n";
            break;
        case 1:
            script += call + "\nlast\n";
            break;
        case 2:
            script += "c = " + call + "\nc\n";
            break;
        default:
            script += "c = " + call + "\nreturn c\n";
    }

    ScriptEnvironment env;
    Register(env);
    try {
        const AVSValue result = RunScript(env, ParseScript(kScriptName, script));
        if (!result.IsClip()) std::abort();
        const VideoInfo& vi = result.AsClip()->GetVideoInfo();
        if (vi.width != width || vi.height != height || vi.num_frames != length) std::abort();
    } catch (const ScriptError&) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RequireValidScriptRuns(text);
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
