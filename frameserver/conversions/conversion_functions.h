// The host's format conversions, with AviSynth+'s names and arguments and
// zimg's samples (those of VapourSynth's resize for the same conversion):
//   ConvertBits(bits, truerange, dither, dither_bits, fulls, fulld)
//   ConvertToYV12 / ConvertToYV16(interlaced, matrix, ChromaInPlacement, chromaresample,
//                                 ChromaOutPlacement, param1, param2, param3)
//   ConvertToYUV420 / ConvertToYUV422 (as ConvertToYV12, at the source's depth)
//   ConvertToYV24 / ConvertToYUV444(interlaced, matrix, ChromaInPlacement, chromaresample, param1, param2,
//   param3) ConvertToPlanarRGB / ConvertToRGB32(matrix, interlaced, ChromaInPlacement, chromaresample,
//                                       param1, param2, param3)
#pragma once

class ScriptEnvironment;

void RegisterConversions(ScriptEnvironment& env);
