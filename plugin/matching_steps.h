// The steps of the matching and adjusting functions that every frame server
// shares: the tables their filters apply, from their files and numbers. Each
// host's creator takes its arguments, opens the files in argument order and
// tests the clip's format first, then calls these.
#pragma once

#include "filters/channel_flags.h"
#include "matching/curve.h"
#include "matching/polar_curve_set.h"
#include "plugin/creator_host.h"
#include "plugin/input_file.h"

// Huemimic: the curves from its two channel histogram files, the source read
// before the target. `rgb_labels`: the clip is RGB, so the files must be
// labelled R, G, B (else Y, U, V). A file that cannot be read raises, naming
// Huemimic and the file.
ChannelCurveSet ReadHuemimicCurves(InputFile& source, InputFile& target, bool rgb_labels, CreatorHost* env);

// PolarHuemimic: the polar curve set from its two polar histogram files, the
// first read completely before the second.
PolarCurveSet ReadPolarHuemimicCurves(InputFile& source, InputFile& target, CreatorHost* env);

// ApplyAMP's one curve changes luma only in a YUV clip, every colour in RGB.
constexpr ChannelFlags ApplyAMPFlags(bool rgb) {
    return rgb ? ChannelFlags{true, true, true} : ChannelFlags{true, false, false};
}

// SaturationGamma: the chroma map of the power, and an identity luma curve
// that only fills its slot; kSaturationGammaFlags leave luma untouched.
PolarCurveSet SaturationGammaCurves(double gamma, double fixed);
inline constexpr PolarFlags kSaturationGammaFlags{false, true};
