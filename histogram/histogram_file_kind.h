// The kinds of histogram file, told apart by their content, and reading a
// file of a given kind from its text.
#pragma once

#include <string_view>
#include <variant>

#include "histogram/channel_histogram.h"
#include "histogram/histogram_input_error.h"
#include "histogram/polar_histogram.h"

enum class HistogramFileKind { kYUVChannel, kRGBChannel, kPolar };

// A file that starts with R holds R, G, B rows; otherwise the luma row is
// followed by the labels U and V in a polar file, by a row labelled U in a
// channel file. Anything else is taken as a YUV channel file, whose reader
// then says what is wrong.
HistogramFileKind DetectHistogramFileKind(std::string_view text);

// "a channel histogram file of Y, U, V", "a channel histogram file of R, G,
// B", "a polar histogram file".
const char* HistogramFileKindName(HistogramFileKind kind);

struct HistogramFile {
    HistogramFileKind kind = HistogramFileKind::kYUVChannel;
    std::variant<ChannelHistogram, PolarHistogram> histogram;

    const ChannelHistogram& Channels() const { return std::get<ChannelHistogram>(histogram); }
    const PolarHistogram& Polar() const { return std::get<PolarHistogram>(histogram); }
};

// The whole text read as a file of `kind`; raises HistogramInputError.
HistogramFile ReadHistogramFileAs(std::string_view text, HistogramFileKind kind);
