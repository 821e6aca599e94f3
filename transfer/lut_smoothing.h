// Smoothing a LUT's mapping so that occupied regions follow the data and the
// rest follows the nearest occupied mapping, without reversing neighbouring
// colours:
// 1. each grid node is weighted by the source's share around it (each point
//    spread over the eight nodes of its cell, trilinearly);
// 2. an empty node takes the displacement of its nearest occupied node
//    (in steps between neighbouring nodes; the first reached wins);
// 3. kSmoothingPasses passes blend each node's own displacement, by its
//    weight, with the [1 2 1] average of its neighbours (an affine field is
//    left as it is: the border extends it linearly);
// 4. each output channel is made non-decreasing along its own axis (a
//    weighted isotonic regression of every line), so a redder input never
//    gives a less red output.
#pragma once

#include <vector>

#include "transfer/weighted_points.h"

inline constexpr int kSmoothingPasses = 4;

// `mapped`: N^3 colours, red fastest, the raw mapping of each grid node
// (node (i, j, k) is (i, j, k) / (N - 1)). Returned in the same layout.
std::vector<Colour> SmoothLut(int size, const std::vector<Colour>& mapped, const WeightedPoints& source);
