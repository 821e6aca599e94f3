// The shared creator steps (files, histogram readers) raise their errors
// through a CreatorHost. In VapourSynth this one throws CreatorError, which
// the creator's boundary turns into the map's error. The record of what the
// functions did with files is the core's (core_state.h).
#pragma once

#include <stdexcept>

#include "plugin/creator_host.h"

namespace vapoursynth {

// An error of a creator, whose message names the function already.
class CreatorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CreatorErrors final : public CreatorHost {
public:
    explicit CreatorErrors(ScriptFiles* files) : files_(files) {}
    ScriptFiles* FunctionFiles() override { return files_; }

protected:
    void RaiseError(const char* message) override { throw CreatorError(message); }

private:
    ScriptFiles* files_;
};

}  // namespace vapoursynth
