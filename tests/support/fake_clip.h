// What every clip a test or benchmark makes up shares: it describes itself
// with the VideoInfo it was given, has no sound and no field order, and
// ignores cache hints. A fake clip says only how it makes its frames.
#pragma once

#include <cstdint>

#include "plugin/host_interface.h"

class FakeClip : public avs25::IClip {
public:
    explicit FakeClip(const avs25::VideoInfo& vi) : vi_(vi) {}

    bool GetParity(int) override { return false; }
    void GetAudio(void*, std::int64_t, std::int64_t, avs25::IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override {}
    const avs25::VideoInfo& GetVideoInfo() override { return vi_; }

protected:
    const avs25::VideoInfo vi_;
};
