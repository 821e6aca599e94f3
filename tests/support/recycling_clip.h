// A clip for benchmarks of filters that map in place: it hands out the one
// frame it holds and takes it back after the filter is done, so the filter
// always meets an unshared frame, as it does behind a source that makes a new
// frame per request.
#pragma once

#include <utility>

#include "tests/support/fake_clip.h"

class RecyclingClip final : public FakeClip {
public:
    RecyclingClip(const avs25::VideoInfo& vi, avs25::PVideoFrame frame)
        : FakeClip(vi), frame_(std::move(frame)) {}

    avs25::PVideoFrame GetFrame(int, avs25::IScriptEnvironment*) override {
        return std::exchange(frame_, avs25::PVideoFrame());
    }

    void GiveBack(avs25::PVideoFrame frame) { frame_ = std::move(frame); }

private:
    avs25::PVideoFrame frame_;
};
