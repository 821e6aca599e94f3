// The host's built-in functions that need no file: BlankClip, for tests and scripts.
#pragma once

#include <utility>

#include "plugin/host_interface.h"

class ScriptEnvironment;

// A clip that serves one frame for every frame number.
class BlankClip final : public avs25::IClip {
public:
    BlankClip(const avs25::VideoInfo& vi, avs25::PVideoFrame frame) : vi_(vi), frame_(std::move(frame)) {}

    avs25::PVideoFrame GetFrame(int, avs25::IScriptEnvironment*) override { return frame_; }
    bool GetParity(int) override { return false; }
    void GetAudio(void*, std::int64_t, std::int64_t, avs25::IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override {}
    const avs25::VideoInfo& GetVideoInfo() override { return vi_; }

private:
    avs25::VideoInfo vi_;
    avs25::PVideoFrame frame_;
};

void RegisterBuiltins(ScriptEnvironment& env);
