// The channel histogram file: three lines, each a one-letter label and a tab,
// then 256 values each followed by a tab, then a line break.
#pragma once

#include <istream>
#include <ostream>

#include "histogram/channel_histogram.h"
#include "histogram/histogram_input_error.h"

// 256 values, each followed by a tab, then a line break; no label.
void WriteHistogramRow(std::ostream& out, const Distribution& row);
void WriteYUVHistogram(std::ostream& out, const ChannelHistogram& histogram);  // labels Y, U, V
void WriteRGBHistogram(std::ostream& out, const ChannelHistogram& histogram);  // labels R, G, B

// Reads 256 values and stores them normalised. Raises HistogramInputError.
void ReadHistogramRow(std::istream& in, Distribution& row);
void ReadYUVHistogram(std::istream& in, ChannelHistogram& histogram);
void ReadRGBHistogram(std::istream& in, ChannelHistogram& histogram);
