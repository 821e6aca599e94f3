// Pitie's iterative distribution transfer on weighted points: each of
// kIdtIterations iterations draws a rotation (from TransferRandom seeded with
// kIdtSeed), projects the moving source points and the target points on its
// three axes, matches each projection's weighted distribution to the
// target's with a monotone 1-D map, and moves the points by the three
// displacements, each measured before the move. Other colours (a LUT's grid)
// are carried through the same maps as the source points, step by step, so
// no step's maps need keeping.
#pragma once

#include <cstdint>
#include <vector>

#include "transfer/weighted_points.h"

// Twenty iterations bring the distributions within the bins' own error on
// real footage; more only cost time.
inline constexpr int kIdtIterations = 20;
inline constexpr std::uint64_t kIdtSeed = 0x48756D656D696D63u;

// An orthonormal basis from three uniform vectors (Gram-Schmidt; vectors too
// close to the ones before are drawn again).
using Rotation = std::array<Colour, 3>;  // rows: the axes
class TransferRandom;
Rotation DrawRotation(TransferRandom& random);

// The 1-D map of one axis: each distinct source value's mid-cumulative weight
// read back through the target's quantile function (both linear between
// their knots, values in rising order); beyond the source's ends a value is
// shifted by the nearest end's offset.
//
// `carried`: the colours to move alongside the source points; returned
// moved. Every sort orders by value and breaks ties by index, so the result
// depends on nothing but the inputs' values and order. The three axes of an
// iteration are matched on three threads, each into buffers of its own, so
// the threads change nothing in the result.
std::vector<Colour> CarryThroughIdt(const WeightedPoints& source, const WeightedPoints& target,
                                    std::vector<Colour> carried, int iterations = kIdtIterations);
