// The creators of the eight functions in VapourSynth. Each follows the order
// of the plug-in's own creators: take the clip, open the files in argument
// order, read the other arguments, test the format, then do the work. Their
// user data is the core's CoreState.
#pragma once

#include "VapourSynth4.h"

namespace vapoursynth {

void VS_CC CreateWriteHistogram(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi);
void VS_CC CreateWritePolarHistogram(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi);
void VS_CC CreateCopyPolarHistogram(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi);
void VS_CC CreateWriteHuemimicCurve(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi);
void VS_CC CreateHuemimic(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi);
void VS_CC CreatePolarHuemimic(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi);
void VS_CC CreateApplyAMP(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi);
void VS_CC CreateSaturationGamma(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi);

}  // namespace vapoursynth
