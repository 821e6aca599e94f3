/*
 * Builds message text and hands it to the environment's ThrowError as one C string.
 */
#include "frameserver/environment/messages.h"

using namespace avs25;

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

void Raise(IScriptEnvironment* env, std::string_view function, const std::string& text) {
    env->ThrowError((std::string(function) + ": " + text).c_str());
}
