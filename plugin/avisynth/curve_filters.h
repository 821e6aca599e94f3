// The filters of Huemimic, PolarHuemimic, ApplyAMP and SaturationGamma in
// AviSynth+: thin GetFrame wrappers over the plane loops, stateless after
// construction, so AviSynth+ may call them from any number of threads at once
// (MT_NICE_FILTER).
#pragma once

#include <avisynth.h>

#include "filters/channel_curve_pixels.h"
#include "filters/channel_curve_planes.h"
#include "filters/channel_flags.h"
#include "filters/polar_curve_planes.h"
#include "matching/curve.h"
#include "matching/polar_curve_set.h"

namespace avsplus {

class NiceFilter : public GenericVideoFilter {
public:
    using GenericVideoFilter::GenericVideoFilter;
    int __stdcall SetCacheHints(int cachehints, int frame_range) override;
};

// Every sample of the Y, U and V planes of YV12 (or I420) frames through the
// first, second and third curve.
class YV12ApplyCurves final : public NiceFilter {
public:
    YV12ApplyCurves(PClip clip, const ChannelCurveSet& curves, ChannelFlags flags, IScriptEnvironment* env);
    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override;

private:
    ChannelCurvePlanes planes_;
};

// Bytes 0, 1 and 2 (blue, green, red) of every RGB32 pixel through the
// first, second and third curve; alpha passes unchanged.
class RGBApplyCurves final : public NiceFilter {
public:
    RGBApplyCurves(PClip clip, const ChannelCurveSet& curves, ChannelFlags flags, IScriptEnvironment* env);
    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override;

private:
    ChannelCurvePixels pixels_;
};

// The luma curve on Y, the chroma map jointly on each co-sited (U, V) pair.
class YV12ApplyPolarCurves final : public NiceFilter {
public:
    YV12ApplyPolarCurves(PClip clip, const PolarCurveSet& curves, PolarFlags flags, IScriptEnvironment* env);
    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override;

private:
    PolarCurvePlanes planes_;
};

}  // namespace avsplus
