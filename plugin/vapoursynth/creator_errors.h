// The shared creator steps (files, histogram readers) raise their errors
// through a CreatorHost. In VapourSynth this one throws CreatorError, which
// the creator's boundary turns into the map's error; VapourSynth keeps no
// record of a run's files.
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
protected:
    void RaiseError(const char* message) override { throw CreatorError(message); }
};

}  // namespace vapoursynth
