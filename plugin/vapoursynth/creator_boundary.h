// The one place where errors of a VapourSynth creator are turned into the
// map's error: nothing may unwind into VapourSynth, which is C.
#pragma once

#include <exception>
#include <new>
#include <string>

#include "VapourSynth4.h"
#include "plugin/vapoursynth/core_state.h"
#include "plugin/vapoursynth/creator_errors.h"

namespace vapoursynth {

// Runs body(env) with a CreatorHost whose errors it catches. Messages of
// ours name the function already; anything else is given its name.
// `state` is the core's CoreState, which every function is given.
template <typename Body>
void RunCreator(const char* function, VSMap* out, void* state, const VSAPI* vsapi, Body body) noexcept {
    try {
        CreatorErrors env(&static_cast<CoreState*>(state)->Files());
        body(&env);
    } catch (const CreatorError& error) {
        vsapi->mapSetError(out, error.what());
    } catch (const std::bad_alloc&) {
        vsapi->mapSetError(out, (std::string(function) + ": out of memory.").c_str());
    } catch (const std::exception& error) {
        vsapi->mapSetError(out, (std::string(function) + ": " + error.what()).c_str());
    } catch (...) {
        vsapi->mapSetError(out, (std::string(function) + ": unknown error.").c_str());
    }
}

}  // namespace vapoursynth
