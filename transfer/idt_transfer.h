// Pitie's iterative distribution transfer on weighted points: each of
// kIdtIterations iterations draws a rotation (from TransferRandom seeded with
// kIdtSeed), projects the moving source points and the target points on its
// three axes, matches each projection's weighted distribution to the
// target's with a monotone 1-D map, and moves the points by the three
// displacements. The maps are kept, so any colour (a LUT's grid) goes
// through the same sequence as the source points did.
#pragma once

#include <cstdint>
#include <vector>

#include "transfer/weighted_points.h"

// Twenty iterations bring the distributions within the bins' own error on
// real footage; more only cost time.
inline constexpr int kIdtIterations = 20;
inline constexpr std::uint64_t kIdtSeed = 0x48756D656D696D63u;

// A monotone piecewise-linear map: knots x (rising) -> y (non-decreasing),
// shifted by the nearest end's offset beyond them.
struct Monotone1DMap {
    std::vector<double> x;
    std::vector<double> y;

    double operator()(double v) const;
};

// The map that carries the weighted values `from` onto `to`: each distinct
// value's mid-cumulative weight is read back through the target's quantile
// function (both linear between their knots). `mapped_from`, when given,
// receives the map of each value of `from`.
Monotone1DMap Match1D(const std::vector<double>& from, const std::vector<double>& from_weights,
                      const std::vector<double>& to, const std::vector<double>& to_weights,
                      std::vector<double>* mapped_from = nullptr);

// An orthonormal basis from three uniform vectors (Gram-Schmidt; vectors too
// close to the ones before are drawn again).
using Rotation = std::array<Colour, 3>;  // rows: the axes
class TransferRandom;
Rotation DrawRotation(TransferRandom& random);

struct IdtStep {
    Rotation rotation{};
    std::array<Monotone1DMap, 3> maps;
};

// One step: the three axes' displacements, each measured at `x`.
Colour ApplyIdtStep(const IdtStep& step, const Colour& x);

struct IdtTransfer {
    std::vector<IdtStep> steps;

    Colour operator()(Colour x) const;
};

IdtTransfer ComputeIdtTransfer(const WeightedPoints& source, const WeightedPoints& target,
                               int iterations = kIdtIterations);
