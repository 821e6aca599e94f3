// The filters of Huemimic, PolarHuemimic and SaturationGamma on clips of 9 to
// 16 bits in AviSynth+, beside the 8-bit ones and alike: thin GetFrame
// wrappers, stateless after construction (MT_NICE_FILTER).
#pragma once

#include <avisynth.h>

#include <array>

#include "kernels/channel_flags.h"
#include "kernels/deep_curve_planes.h"
#include "matching/deep_curve.h"
#include "matching/deep_polar_matching.h"
#include "plugin/avisynthplus/curve_filters.h"
#include "plugin/sample_format.h"

namespace avsplus {

// The planes of channels 0, 1 and 2 (Y, U, V; or blue, green, red) through
// the first, second and third curve; an alpha plane passes unchanged.
class DeepApplyCurves final : public NiceFilter {
public:
    DeepApplyCurves(PClip clip, DeepChannelCurveSet curves, ChannelFlags flags, SampleLayout layout,
                    IScriptEnvironment* env);
    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override;

private:
    DeepChannelCurvePlanes planes_;
    std::array<int, 3> plane_ids_;
};

// The luma curve on Y; each co-sited (U, V) pair scaled as the matching
// scales its radius.
class DeepApplyPolarCurves final : public NiceFilter {
public:
    DeepApplyPolarCurves(PClip clip, const DeepPolarCurveSet& curves, PolarFlags flags,
                         IScriptEnvironment* env);
    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override;

private:
    DeepPolarCurvePlanes planes_;
};

// Each co-sited (U, V) pair scaled by the saturation gamma; Y is untouched.
class DeepSaturationGamma final : public NiceFilter {
public:
    DeepSaturationGamma(PClip clip, double gamma, double fixed, IScriptEnvironment* env);
    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override;

private:
    DeepSaturationPlanes planes_;
};

}  // namespace avsplus
