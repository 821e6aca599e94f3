/*
 * Turns a histogram's occupied bins into weighted points and reduces such points to their mean and
 * covariance. Points and weights are parallel vectors, so index i has to mean the same bin in
 * both.
 */
#include "transfer/weighted_points.h"

WeightedPoints PointsOf(const JointHistogram& histogram) {
    WeightedPoints result;
    const double total = static_cast<double>(histogram.Total());
    const double bins = histogram.bins;
    result.points.reserve(histogram.occupied.size());
    result.weights.reserve(histogram.occupied.size());
    for (const JointBin& bin : histogram.occupied) {
        // The half step picks the bin's centre: with 32 bins, bin 0 gives 0.015625 and bin 31
        // gives 0.984375.
        result.points.push_back({(bin.red + 0.5) / bins, (bin.green + 0.5) / bins, (bin.blue + 0.5) / bins});
        result.weights.push_back(static_cast<double>(bin.count) / total);
    }
    return result;
}

PointMoments MomentsOf(const WeightedPoints& points) {
    PointMoments moments;
    double total = 0.0;
    for (std::size_t i = 0; i < points.points.size(); ++i) {
        total += points.weights[i];
        for (int c = 0; c < 3; ++c) moments.mean[c] += points.weights[i] * points.points[i][c];
    }
    // Dividing by the summed weights removes their rounding error; the mean has to be final before
    // the second pass takes deviations from it.
    for (double& m : moments.mean) m /= total;
    for (std::size_t i = 0; i < points.points.size(); ++i) {
        Colour d;
        for (int c = 0; c < 3; ++c) d[c] = points.points[i][c] - moments.mean[c];
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) moments.covariance[r][c] += points.weights[i] * d[r] * d[c];
        }
    }
    for (auto& row : moments.covariance) {
        for (double& v : row) v /= total;
    }
    return moments;
}
