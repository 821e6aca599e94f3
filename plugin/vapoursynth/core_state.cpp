/*
 * Makes a core's file record on first adoption and gives the state to a log handler, whose free
 * callback deletes it.
 */
#include "plugin/vapoursynth/core_state.h"

namespace vapoursynth {

namespace {

void VS_CC IgnoreMessage(int, const char*, void*) {}

void VS_CC DeleteState(void* state) { delete static_cast<CoreState*>(state); }

}  // namespace

void CoreState::AdoptCore(VSCore* core, const VSAPI* vsapi) {
    std::call_once(adopted_, [&] {
        files_ = ScriptFiles::Make(ScriptFiles::Rewrites::kAllowedUnlessInUse);
        vsapi->addLogHandler(IgnoreMessage, DeleteState, this, core);
    });
}

}  // namespace vapoursynth
