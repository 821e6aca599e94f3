// The AVX2 forms of the deep row kernels; built on x86-64 only and reached
// through InitKernels at KernelLevel::kAvx2.
//
// The curve looks its samples up by gathers, sixteen a step, and gives
// exactly the plain kernel's samples.
//
// The chroma scales work on sixteen pairs per step; the last pairs of a row
// go through the same step by copies. The saturation gamma works in single
// precision from the scale's table; a step that meets a table entry without
// a finite value goes through the plain loop. Within one level of the exact
// scale, as the plain loop is. The matched scale works in single precision
// from a record per integer square (per sixteenth of one near the centre) and
// gives the plain loop's result at every pair: the pairs whose offsets lie
// within the error bound of a rounding boundary go through the plain loop (as
// does every pair of a scale made without those records).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/deep_kernels.h"

void ApplyDeepCurveToRowAvx2(const std::uint16_t* src, std::uint16_t* dst, std::size_t width,
                             const DeepCurveTable& curve);
void ScaleChromaRowAvx2(const std::uint16_t* u_src, const std::uint16_t* v_src, std::uint16_t* u_dst,
                        std::uint16_t* v_dst, int width, int bits, const SaturationRadiusScale& scale);
void MatchChromaRowAvx2(const std::uint16_t* u_src, const std::uint16_t* v_src, std::uint16_t* u_dst,
                        std::uint16_t* v_dst, int width, int bits, const MatchedRadiusScale& scale);
