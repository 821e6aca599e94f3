// Polar histogram files of any depth: a "Y" row of 2^bits values, then the
// "UV" line and the 256 rows of 256 values of the 8-bit file. The reader
// takes the depth from the luma row's length.
#pragma once

#include <istream>
#include <ostream>

#include "histogram/deep_polar_histogram.h"
#include "histogram/histogram_input_error.h"

class HistogramTextCursor;

void WriteDeepPolarHistogramFile(std::ostream& out, const DeepPolarHistogram& histogram);
// Raises HistogramInputError with the descriptions of the 8-bit reader.
DeepPolarHistogram ReadDeepPolarHistogram(HistogramTextCursor& text);
DeepPolarHistogram ReadDeepPolarHistogramFile(std::istream& in);
