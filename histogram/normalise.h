// Scaling of counts to fractions: every value times the reciprocal of the sum
// taken in index order (a product, not a quotient: the two can differ in the
// last bit, and files written elsewhere depend on the product).
#pragma once

#include "histogram/channel_histogram.h"

Distribution Normalise(const Distribution& values);
