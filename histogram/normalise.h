// Scaling of counts to fractions: every value times the reciprocal of the sum
// taken in index order (a product, not a quotient: the two can differ in the
// last bit, and files written elsewhere depend on the product).
#pragma once

#include <span>

#include "histogram/channel_histogram.h"

// `result` (of the size of `values`) gets each value times the reciprocal.
void NormaliseInto(std::span<const double> values, std::span<double> result);
Distribution Normalise(const Distribution& values);
