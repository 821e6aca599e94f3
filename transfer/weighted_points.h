// The points a transfer moves: the centre of each occupied bin of a joint
// histogram in [0, 1]^3 (red, green, blue), weighted by its share of the
// counts.
#pragma once

#include <array>
#include <vector>

#include "histogram/joint_histogram.h"

using Colour = std::array<double, 3>;  // red, green, blue

struct WeightedPoints {
    std::vector<Colour> points;
    std::vector<double> weights;  // summing to 1, up to rounding
};

WeightedPoints PointsOf(const JointHistogram& histogram);

// The weighted mean and covariance, summed in the points' order.
struct PointMoments {
    Colour mean{};
    std::array<std::array<double, 3>, 3> covariance{};
};
PointMoments MomentsOf(const WeightedPoints& points);
