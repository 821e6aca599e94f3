/*
 * Writes and reads three labelled rows of fractions whose length gives the sample depth, as no
 * depth is written to the file. Reading measures the first row with DeepRowLength, then reads that
 * row and the two after it at the same length, normalising each.
 */
#include "histogram/deep_histogram_file.h"

#include <algorithm>
#include <bit>
#include <string>

#include "histogram/channel_histogram_file.h"
#include "histogram/histogram_text_cursor.h"

namespace {

void WriteLabelled(std::ostream& out, const DeepChannelHistogram& histogram, const char* labels) {
    for (std::size_t k = 0; k < histogram.channels.size(); ++k) {
        const char label[2] = {labels[k], '\t'};
        out.write(label, sizeof label);
        WriteHistogramRow(out, histogram.channels[k]);
    }
}

}  // namespace

void WriteDeepYUVHistogram(std::ostream& out, const DeepChannelHistogram& histogram) {
    WriteLabelled(out, histogram, "YUV");
}

void WriteDeepRGBHistogram(std::ostream& out, const DeepChannelHistogram& histogram) {
    WriteLabelled(out, histogram, "RGB");
}

// Takes the cursor by value, so the caller's stays before the first value and the row can be read
// afterwards. A row that breaks after 300 numbers yields bit_ceil(301) = 512, long enough for that
// reading to reach the bad value.
std::size_t DeepRowLength(HistogramTextCursor text) {
    constexpr std::size_t kShortest = LevelCount(kMinSampleBits);
    constexpr std::size_t kLongest = LevelCount(kMaxSampleBits);
    // Kept from before the measuring, so that a failure names the line where the row starts.
    const int row_line = text.Line();
    const RowExtent row = MeasureRow(text, kLongest);
    const std::size_t count = row.values;
    // Something that is not a number within the row: reading the row says
    // which value it is.
    if (row.broken) return std::max(kShortest, std::bit_ceil(count + 1));
    // A short row is not refused here: it is given 256, and reading it then finds values missing.
    if (count < kShortest) return kShortest;
    if (count > kLongest) FailAtLine(row_line, "expected at most 65536 values, found more");
    if (!std::has_single_bit(count)) {
        FailAtLine(row_line,
                   "expected a power of two from 256 to 65536 values, found " + std::to_string(count));
    }
    return count;
}

LevelDistribution ReadDeepHistogramRow(HistogramTextCursor& text, std::size_t length) {
    LevelDistribution values(length, 0.0);
    ReadRowValues(text, values);
    return NormaliseLevels(values);
}

DeepChannelHistogram ReadDeepChannelHistogram(HistogramTextCursor& text, std::string_view labels) {
    DeepChannelHistogram histogram;
    std::size_t length = 0;
    for (std::size_t k = 0; k < histogram.channels.size(); ++k) {
        ReadRowLabel(text, labels[k]);
        // Measured after the label, with the cursor at the values. A first row of 1024 values
        // holds the other two to 1024 and makes bits 10.
        if (k == 0) length = DeepRowLength(text);
        histogram.channels[k] = ReadDeepHistogramRow(text, length);
    }
    histogram.bits = DepthOfLevelCount(length);
    return histogram;
}

DeepChannelHistogram ReadDeepYUVHistogram(std::istream& in) {
    DeepChannelHistogram histogram;
    ReadFromStream(in, [&](HistogramTextCursor& text) { histogram = ReadDeepChannelHistogram(text, "YUV"); });
    return histogram;
}

DeepChannelHistogram ReadDeepRGBHistogram(std::istream& in) {
    DeepChannelHistogram histogram;
    ReadFromStream(in, [&](HistogramTextCursor& text) { histogram = ReadDeepChannelHistogram(text, "RGB"); });
    return histogram;
}
