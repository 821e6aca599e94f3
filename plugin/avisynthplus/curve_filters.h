// The filters of Huemimic, PolarHuemimic, ApplyAMP and SaturationGamma on
// clips of 8 bits in AviSynth+: thin GetFrame wrappers over the plane loops,
// stateless after construction, so AviSynth+ may call them from any number of
// threads at once (MT_NICE_FILTER).
#pragma once

#include <avisynth.h>

#include <array>
#include <vector>

#include "kernels/channel_curve_pixels.h"
#include "kernels/channel_curve_planes.h"
#include "kernels/channel_flags.h"
#include "kernels/polar_curve_planes.h"
#include "kernels/polar_kernels.h"
#include "matching/curve.h"
#include "matching/polar_curve_set.h"
#include "plugin/input_file.h"
#include "plugin/sample_format.h"

namespace avsplus {

class NiceFilter : public GenericVideoFilter {
public:
    using GenericVideoFilter::GenericVideoFilter;
    int __stdcall SetCacheHints(int cachehints, int frame_range) override;
    // The files the filter was built from stay in use, so that no output
    // of the environment replaces them, while it lives.
    void KeepInUse(InputFile& file) { uses_.push_back(file.TakeUse()); }

private:
    std::vector<FileUse> uses_;
};

// Every sample of the planes of channels 0, 1 and 2 (Y, U, V; or blue,
// green, red) of 8-bit planar frames through the first, second and third
// curve; an alpha plane passes unchanged.
class PlanarApplyCurves final : public NiceFilter {
public:
    PlanarApplyCurves(PClip clip, const ChannelCurveSet& curves, ChannelFlags flags, SampleLayout layout,
                      IScriptEnvironment* env);
    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override;

private:
    ChannelCurvePlanes planes_;
    std::array<int, 3> plane_ids_;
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

// The luma curve on Y, the chroma map jointly on each co-sited (U, V) pair of
// 8-bit planar YUV frames, whatever the subsampling.
class PlanarApplyPolarCurves final : public NiceFilter {
public:
    // Shares `chroma` with the other holders of it.
    PlanarApplyPolarCurves(PClip clip, const Curve& luma, ChromaLookupTable chroma, PolarFlags flags,
                           IScriptEnvironment* env);
    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override;

private:
    PolarCurvePlanes planes_;
};

}  // namespace avsplus
