// The kinds of histogram file, told apart by their content, and reading a
// file of a given kind from its text.
#pragma once

#include <string_view>
#include <variant>

#include "histogram/deep_histogram.h"
#include "histogram/deep_polar_histogram.h"
#include "histogram/histogram_input_error.h"

enum class HistogramFileKind { kYUVChannel, kRGBChannel, kPolar };

// A file that starts with R holds R, G, B rows; otherwise the luma row (of
// any length) is followed by the labels U and V in a polar file, by a row
// labelled U in a channel file. Anything else is taken as a YUV channel file,
// whose reader then says what is wrong.
HistogramFileKind DetectHistogramFileKind(std::string_view text);

// "a channel histogram file of Y, U, V", "a channel histogram file of R, G,
// B", "a polar histogram file".
const char* HistogramFileKindName(HistogramFileKind kind);

// A file of any depth: its depth is that of its first row.
struct HistogramFile {
    HistogramFileKind kind = HistogramFileKind::kYUVChannel;
    std::variant<DeepChannelHistogram, DeepPolarHistogram> histogram;

    int Bits() const { return kind == HistogramFileKind::kPolar ? Polar().bits : Channels().bits; }
    const DeepChannelHistogram& Channels() const { return std::get<DeepChannelHistogram>(histogram); }
    const DeepPolarHistogram& Polar() const { return std::get<DeepPolarHistogram>(histogram); }
};

// The whole text read as a file of `kind`, of any depth from 8 to 16 bits;
// raises HistogramInputError.
HistogramFile ReadHistogramFileAs(std::string_view text, HistogramFileKind kind);
