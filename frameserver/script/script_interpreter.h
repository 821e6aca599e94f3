// Runs parsed scripts against a script environment: variables, the implicit
// clip `last`, function and method calls, and positions on every error.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frameserver/environment/script_environment.h"
#include "frameserver/script/script_parser.h"

struct ScriptOptions {
    // Set before the first statement runs (the command's -a key=value).
    std::vector<NamedArgument> variables;
    // Put around every clip that a call taking no clip returns, that is
    // around every source; null for none.
    std::function<avs25::PClip(avs25::PClip)> wrap_source;
};

// Longest chain of filters, each fed by the one before, that a script may
// build on a source (which is no filter of the chain). A frame is made by one nested call per filter of its
// chain, on the stack of whichever thread asks for it; longer chains are refused when made.
inline constexpr int kMaxFilterChainDepth = 10000;

// The value of the last statement, or `last` when the last statement is an
// assignment (void when nothing set it). Every error, of the script or raised
// by a function, arrives as a ScriptError at the position of the call.
avs25::AVSValue RunScript(ScriptEnvironment& env, const Script& script, const ScriptOptions& options = {});
avs25::AVSValue RunScriptText(ScriptEnvironment& env, std::string_view name, std::string_view text,
                              const ScriptOptions& options = {});

// Largest script file read.
inline constexpr std::size_t kMaxScriptFileSize = 16u << 20;

// Reads a script file whole; raises AvisynthError "cannot read script '<path>': <reason>".
std::string ReadScriptFile(const std::string& path);
