// Creators whose function is not built yet end with this, after their format test.
#pragma once

#include <string>

#include "plugin/host_interface.h"

[[noreturn]] inline void RaiseNotAvailable(IScriptEnvironment* env, const char* function) {
    const std::string message = std::string(function) + " is not available yet.";
    env->ThrowError(message.c_str());
}
