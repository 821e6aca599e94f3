// Frames of samples over a depth's whole range, for tests that compare
// conversions: a ramp across each row with noise on it, different in every
// frame, plane and place, so that rounding meets steps of every size.
#pragma once

#include "frameserver/environment/clip_description.h"
#include "plugin/host_interface.h"
#include "tests/support/test_support.h"

// Frame `frame`'s samples of a clip of vi's layout (both bytes of deep samples).
SampleFunction NoisyRamp(const avs25::VideoInfo& vi, int frame);

// A clip whose frame n is NoisyRamp(vi, n), made afresh on every request;
// any number of threads may ask at once. It says what `description` says,
// as a Y4M source would.
avs25::PClip NoisyRampClip(avs25::IScriptEnvironment* env, const avs25::VideoInfo& vi,
                           const VideoDescription& description = {});
