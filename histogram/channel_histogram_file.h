// The channel histogram file: three lines, each a one-letter label and a tab,
// then 256 values each followed by a tab, then a line break.
#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string_view>

#include "histogram/channel_histogram.h"
#include "histogram/histogram_input_error.h"

class HistogramTextCursor;

// The values (256 in a channel file, 2^bits in a deeper one), each followed
// by a tab, then a line break; no label.
void WriteHistogramRow(std::ostream& out, std::span<const double> row);
void WriteYUVHistogram(std::ostream& out, const ChannelHistogram& histogram);  // labels Y, U, V
void WriteRGBHistogram(std::ostream& out, const ChannelHistogram& histogram);  // labels R, G, B

// Reads 256 values and stores them normalised; stops right after the last
// value, which must end the row (a label or no number follows). Raises
// HistogramInputError ("line 1: value 17 is not a number").
void ReadHistogramRow(std::istream& in, Distribution& row);
void ReadYUVHistogram(std::istream& in, ChannelHistogram& histogram);
void ReadRGBHistogram(std::istream& in, ChannelHistogram& histogram);

// The same from text in memory: errors name the cursor's lines, and the
// cursor is left right after the last value read.
void ReadHistogramRow(HistogramTextCursor& text, Distribution& row);
// `labels` is "YUV" or "RGB".
void ReadChannelHistogram(HistogramTextCursor& text, ChannelHistogram& histogram, std::string_view labels);
