// The AviSynth+ creators of the eight script functions, in the order of
// kFunctionDescriptions. Each takes its arguments as the host's creators do and
// runs the same shared steps, in the same order, with the same messages.
#pragma once

#include <avisynth.h>

namespace avsplus {

AVSValue __cdecl CreateWriteHistogram(AVSValue args, void* user_data, IScriptEnvironment* env);
AVSValue __cdecl CreateWritePolarHistogram(AVSValue args, void* user_data, IScriptEnvironment* env);
AVSValue __cdecl CreateCopyPolarHistogram(AVSValue args, void* user_data, IScriptEnvironment* env);
AVSValue __cdecl CreateWriteHuemimicCurve(AVSValue args, void* user_data, IScriptEnvironment* env);
AVSValue __cdecl CreateHuemimic(AVSValue args, void* user_data, IScriptEnvironment* env);
AVSValue __cdecl CreatePolarHuemimic(AVSValue args, void* user_data, IScriptEnvironment* env);
AVSValue __cdecl CreateApplyAMP(AVSValue args, void* user_data, IScriptEnvironment* env);
AVSValue __cdecl CreateSaturationGamma(AVSValue args, void* user_data, IScriptEnvironment* env);

}  // namespace avsplus
