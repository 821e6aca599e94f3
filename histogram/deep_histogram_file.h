// Channel histogram files of any depth: the layout of the 8-bit file (three
// labelled lines, each value followed by a tab), with 2^bits values per line.
// A reader takes the depth from the first line's length, which must be a
// power of two from 256 to 65,536, and holds the other lines to it.
#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string_view>

#include "histogram/deep_histogram.h"
#include "histogram/histogram_input_error.h"

class HistogramTextCursor;

void WriteDeepYUVHistogram(std::ostream& out, const DeepChannelHistogram& histogram);  // labels Y, U, V
void WriteDeepRGBHistogram(std::ostream& out, const DeepChannelHistogram& histogram);  // labels R, G, B

// The number of values of the row that starts at `text` (right after its
// label), read from a copy: a power of two from 256 to 65,536. A row of
// fewer than 256 values gives 256, so that reading it describes what is
// short; any other length raises HistogramInputError
// ("line 1: expected a power of two from 256 to 65536 values, found 300").
std::size_t DeepRowLength(HistogramTextCursor text);

// Reads `length` values and returns them normalised, with the descriptions
// of the 8-bit reader ("line 2: expected 1024 values, found 1000").
LevelDistribution ReadDeepHistogramRow(HistogramTextCursor& text, std::size_t length);

// `labels` is "YUV" or "RGB". Raises HistogramInputError.
DeepChannelHistogram ReadDeepChannelHistogram(HistogramTextCursor& text, std::string_view labels);
DeepChannelHistogram ReadDeepYUVHistogram(std::istream& in);
DeepChannelHistogram ReadDeepRGBHistogram(std::istream& in);
