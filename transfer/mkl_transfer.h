// The linear Monge-Kantorovich transfer: the affine map that carries the
// source's mean and covariance onto the target's and moves colours least,
//   x -> T (x - mean_s) + mean_t,
//   T = S^-1/2 (S^1/2 C_t S^1/2)^1/2 S^-1/2, S = C_s.
// Both covariances get kMklRegularisation on their diagonal, so that a flat
// or grey source (a singular covariance) still maps, and a source matched to
// itself still gives the identity.
#pragma once

#include "transfer/weighted_points.h"

inline constexpr double kMklRegularisation = 1e-5;

struct AffineMap {
    std::array<std::array<double, 3>, 3> matrix{};
    Colour offset{};  // x -> matrix x + offset

    Colour operator()(const Colour& x) const;
};

AffineMap MklTransfer(const WeightedPoints& source, const WeightedPoints& target);
