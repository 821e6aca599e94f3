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

// Reads 256 values and stores them normalised; stops right after the last
// value. Raises HistogramInputError ("line 1: value 17 is not a number").
void ReadHistogramRow(std::istream& in, Distribution& row);
// The same for readers of longer files: `line` is the line of the file the
// stream stands on, so that errors name the right line; returns the line the
// stream stands on after the row.
int ReadHistogramRow(std::istream& in, Distribution& row, int line);
void ReadYUVHistogram(std::istream& in, ChannelHistogram& histogram);
void ReadRGBHistogram(std::istream& in, ChannelHistogram& histogram);
