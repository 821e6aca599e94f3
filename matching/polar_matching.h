// Polar matching: the luma curve by ordinary histogram matching, the chroma
// map by matching the distributions of the saturation radius (the distance of
// (U, V) from the neutral point) while every cell keeps its hue.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "histogram/polar_histogram.h"
#include "matching/polar_curve_set.h"

// Ordered by grid radius (mass at, or mass strictly below, each radius), or
// by cumulative value (the radius that ends each run of that value).
using RadiusMap = std::map<double, double>;

// The radius of the chroma offsets (u, v): the correctly rounded root of the
// exact integer u * u + v * v, so that it is always bit for bit a map key.
double GridRadius(int u, int v);

// One entry for each of the 5,924 grid radii, empty ones included.
RadiusMap RadiusDistribution(const ChromaTable& table);
// At each radius, the mass strictly below it.
RadiusMap CumulativeRadiusMap(const RadiusMap& distribution);
// The largest radius with mass above zero; none when no radius has any.
std::optional<double> OutermostOccupiedRadius(const RadiusMap& distribution);
// Each cumulative value to the largest radius that has it, over the radii up
// to the outermost occupied one (empty when there is none).
RadiusMap InverseRadiusMap(const RadiusMap& cumulative, std::optional<double> outermost);

// The new radius over the old for one grid radius (given by its square).
struct RadiusScale {
    int squared = 0;
    double scale = 0.0;
};
// Every grid radius above 0, in increasing order, with the scale that the
// chroma map applies to the cells of that radius. Samples of more than 8 bits
// are scaled by these, interpolated between neighbouring grid radii.
std::vector<RadiusScale> MatchRadiusScales(const ChromaTable& source, const ChromaTable& target);

// The 8-bit chroma map that scales each cell's offset by the scale of its radius.
ChromaMap ChromaMapOfScales(const std::vector<RadiusScale>& scales);
ChromaMap MatchChromaMap(const ChromaTable& source, const ChromaTable& target);
PolarCurveSet MatchPolarCurves(const PolarHistogram& source, const PolarHistogram& target);
