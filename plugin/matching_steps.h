// The steps of the matching and adjusting functions' plans: the tables their
// frame jobs apply, from their files and numbers. A plan opens the files in
// argument order and tests the clip's format first, then calls these.
#pragma once

#include "kernels/channel_flags.h"
#include "matching/curve.h"
#include "matching/deep_curve.h"
#include "matching/deep_polar_matching.h"
#include "matching/polar_curve_set.h"
#include "plugin/creator_host.h"
#include "plugin/input_file.h"

// Huemimic: the curves for a clip of `clip_bits` from its two channel
// histogram files, the source read before the target. The source must have
// the clip's depth, the target may have any. `rgb_labels`: the clip is RGB,
// so the files must be labelled R, G, B (else Y, U, V). A file that cannot be
// read, or a source of another depth, raises, naming Huemimic and the file.
DeepChannelCurveSet ReadHuemimicCurves(InputFile& source, InputFile& target, bool rgb_labels, int clip_bits,
                                       CreatorHost* env);

// PolarHuemimic: the polar curves for a clip of `clip_bits` from its two
// polar histogram files, the first read completely before the second.
DeepPolarCurveSet ReadPolarHuemimicCurves(InputFile& source, InputFile& target, int clip_bits,
                                          CreatorHost* env);

// The 256-entry tables of curves of an 8-bit clip.
ChannelCurveSet EightBitCurves(const DeepChannelCurveSet& curves);
PolarCurveSet EightBitCurves(const DeepPolarCurveSet& curves);

// ApplyAMP's one curve changes luma only in a YUV clip, every colour in RGB.
constexpr ChannelFlags ApplyAMPFlags(bool rgb) {
    return rgb ? ChannelFlags{true, true, true} : ChannelFlags{true, false, false};
}

// SaturationGamma's filters take the chroma table of the power from the
// environment's SaturationMaps; kSaturationGammaFlags leave luma untouched,
// so the identity luma curve beside it only fills its slot.
inline constexpr PolarFlags kSaturationGammaFlags{false, true};
