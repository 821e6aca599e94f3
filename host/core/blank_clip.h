// The host's built-in functions that need no file: BlankClip, for tests and scripts.
#pragma once

#include <utility>

#include "plugin/host_interface.h"

class ScriptEnvironment;

// A clip that serves one frame for every frame number.
class BlankClip final : public IClip {
public:
    BlankClip(const VideoInfo& vi, PVideoFrame frame) : vi_(vi), frame_(std::move(frame)) {}

    PVideoFrame GetFrame(int, IScriptEnvironment*) override { return frame_; }
    bool GetParity(int) override { return false; }
    void GetAudio(void*, std::int64_t, std::int64_t, IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override {}
    const VideoInfo& GetVideoInfo() override { return vi_; }

private:
    VideoInfo vi_;
    PVideoFrame frame_;
};

void RegisterBuiltins(ScriptEnvironment& env);
