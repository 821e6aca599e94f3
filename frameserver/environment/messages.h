// Pieces of the host's error messages, worded the same everywhere.
#pragma once

#include <string>
#include <string_view>

#include "plugin/host_interface.h"

// A file or stream name as messages show it: 'name'.
std::string Quoted(const std::string& name);

// Raises through env with the function's name first: "RawSource: text".
[[noreturn]] void Raise(avs25::IScriptEnvironment* env, std::string_view function, const std::string& text);
