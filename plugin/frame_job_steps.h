// The steps of the frame jobs that the plans (and our frame server's named
// filter classes) build from their tables.
#pragma once

#include <vector>

#include "core/kernel_level.h"
#include "kernels/channel_flags.h"
#include "kernels/polar_kernels.h"
#include "matching/curve.h"
#include "matching/deep_curve.h"
#include "matching/deep_polar_matching.h"
#include "plugin/frame_job.h"
#include "plugin/sample_format.h"

// Curve k on channel k for the channels flagged: 8-bit curves (or, for
// RGB32, pixel curves) for 8-bit clips, curves of the clip's depth for deeper.
std::vector<PlaneStep> ChannelCurveSteps(const DeepChannelCurveSet& curves, ChannelFlags flags,
                                         const SampleFormat& format, KernelLevel level);
std::vector<PlaneStep> ChannelCurveSteps(const ChannelCurveSet& curves, ChannelFlags flags,
                                         const SampleFormat& format, KernelLevel level);

// An 8-bit luma curve on channel 0 and a chroma map on channels 1 and 2, as flagged.
std::vector<PlaneStep> PolarCurveSteps(const Curve& luma, ChromaLookupTable chroma, PolarFlags flags,
                                       KernelLevel level);

// The polar curves of an 8-bit clip as the luma curve and chroma map above;
// for a deeper clip, a luma curve of its depth and a chroma scale by radius.
std::vector<PlaneStep> PolarCurveSteps(const DeepPolarCurveSet& curves, PolarFlags flags,
                                       const SampleFormat& format, KernelLevel level);

// A job of one set of steps, for every frame.
FrameJob JobOf(const SampleFormat& format, KernelLevel level, std::vector<PlaneStep> steps);
