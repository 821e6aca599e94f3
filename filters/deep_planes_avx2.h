// The AVX2 form of the saturation gamma on rows of 9 to 16 bits: eight
// pairs per step in single precision from the scale's table; steps whose
// table holds no finite value, and the last pairs of a row, go through the
// plain loop. Within one level of the exact scale, as the plain loop is.
#pragma once

#include <cstdint>

#include "filters/deep_planes.h"

void ScaleChromaRowAvx2(std::uint16_t* u, std::uint16_t* v, int width, int bits,
                        const SaturationRadiusScale& scale);
