// Scaling of a chroma table of counts to fractions.
#pragma once

#include "histogram/polar_histogram.h"

// Every entry times the reciprocal of the sum of all entries, summed row 0
// first and each row from column 0 (a product, not a quotient: the two can
// differ in the last bit). A table that sums to zero gives all zeros rather
// than NaN, as Normalise does; the readers refuse such a table before this.
ChromaTable NormaliseTable(ChromaTable table);
