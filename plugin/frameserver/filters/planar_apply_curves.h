// Maps the planes of channels 0, 1 and 2 (Y, U, V; or blue, green, red) of
// planar frames of every layout through the first, second and third curve of
// a channel curve set of the clip's depth, 8 to 16 bits. YV12 and RGB32 clips
// have classes of their own.
#pragma once

#include <array>
#include <variant>

#include "core/kernel_level.h"
#include "kernels/channel_curve_planes.h"
#include "kernels/channel_flags.h"
#include "kernels/deep_curve_planes.h"
#include "matching/deep_curve.h"
#include "plugin/host_interface.h"

class PlanarApplyCurves : public avs25::GenericVideoFilter {
public:
    // Raises "Huemimic: PlanarApplyCurves requires planar YUV or RGB of the
    // curves' depth." for a clip of another layout or depth. The kernel level
    // of 8-bit clips defaults to the processor's, as HUEMIMIC_NO_SIMD allows.
    PlanarApplyCurves(avs25::PClip clip, DeepChannelCurveSet curves, ChannelFlags flags,
                      avs25::IScriptEnvironment* env, KernelLevel level = ChooseKernelLevel());

    avs25::PVideoFrame GetFrame(int n, avs25::IScriptEnvironment* env) override;

private:
    std::variant<ChannelCurvePlanes, DeepChannelCurvePlanes> planes_;  // by the depth
    std::array<int, 3> plane_ids_;                                     // by channel
};
