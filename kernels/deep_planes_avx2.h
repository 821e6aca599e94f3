// The AVX2 forms of the chroma scales on rows of 8 to 16 bits, sixteen pairs
// per step; the last pairs of a row go through the same step by copies.
//
// The saturation gamma works in single precision from the scale's table;
// a step that meets a table entry without a finite value goes through the
// plain loop. Within one level of the exact scale, as the plain loop is.
//
// The matched scale works in single precision from a record per integer
// square (per sixteenth of one near the centre) and gives the plain loop's
// result at every pair: the pairs whose offsets lie within the error bound
// of a rounding boundary go through the plain loop.
#pragma once

#include <cstdint>

#include "kernels/deep_planes.h"

void ScaleChromaRowAvx2(std::uint16_t* u, std::uint16_t* v, int width, int bits,
                        const SaturationRadiusScale& scale);
void MatchChromaRowAvx2(std::uint16_t* u, std::uint16_t* v, int width, int bits,
                        const MatchedRadiusScale& scale);
