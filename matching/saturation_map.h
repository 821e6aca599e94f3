// The chroma map of a saturation gamma: every chroma vector keeps its
// direction and its length, in units of `fixed`, is raised to `gamma`.
#pragma once

#include "matching/polar_curve_set.h"

ChromaMap SaturationChromaMap(double gamma, double fixed);
