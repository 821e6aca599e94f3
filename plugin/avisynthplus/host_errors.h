// The shared creator steps raise through AviSynth+'s own error, so that a
// script sees them exactly as it sees the host's.
#pragma once

#include <avisynth.h>

#include "plugin/avisynthplus/environment_caches.h"
#include "plugin/creator_host.h"

namespace avsplus {

class HostErrors final : public CreatorHost {
public:
    explicit HostErrors(IScriptEnvironment* env) : env_(env) {}
    ScriptFiles* FunctionFiles() override { return &EnvironmentFiles(env_); }

protected:
    // The message is text, never a format.
    void RaiseError(const char* message) override { env_->ThrowError("%s", message); }

private:
    IScriptEnvironment* env_;
};

}  // namespace avsplus
