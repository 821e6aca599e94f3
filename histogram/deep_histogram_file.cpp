#include "histogram/deep_histogram_file.h"

#include <algorithm>
#include <bit>
#include <string>

#include "histogram/histogram_text_cursor.h"
#include "histogram/number_text.h"

namespace {

void WriteLabelled(std::ostream& out, const DeepChannelHistogram& histogram, const char* labels) {
    for (std::size_t k = 0; k < histogram.channels.size(); ++k) {
        const char label[2] = {labels[k], '\t'};
        out.write(label, sizeof label);
        WriteDeepHistogramRow(out, histogram.channels[k]);
    }
}

bool IsLabel(int c) { return c == 'Y' || c == 'U' || c == 'V' || c == 'R' || c == 'G' || c == 'B'; }

}  // namespace

void WriteDeepHistogramRow(std::ostream& out, std::span<const double> row) {
    std::string line;
    line.reserve(row.size() * 13 + 1);
    for (const double value : row) {
        AppendHistogramValue(line, value);
        line.push_back('\t');
    }
    line.push_back('\n');
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

void WriteDeepYUVHistogram(std::ostream& out, const DeepChannelHistogram& histogram) {
    WriteLabelled(out, histogram, "YUV");
}

void WriteDeepRGBHistogram(std::ostream& out, const DeepChannelHistogram& histogram) {
    WriteLabelled(out, histogram, "RGB");
}

std::size_t DeepRowLength(HistogramTextCursor text) {
    constexpr std::size_t kShortest = LevelCount(kMinSampleBits);
    constexpr std::size_t kLongest = LevelCount(kMaxSampleBits);
    const int row_line = text.Line();
    std::size_t count = 0;
    int last_line = text.Line();
    while (count <= kLongest) {
        text.SkipWhiteSpace();
        // The row ends at the end of the text, at the next label (wherever it
        // stands), or at a line that does not start with a number.
        if (text.AtEnd() || IsLabel(text.Peek())) break;
        const bool new_line = text.Line() > last_line;
        double value = 0.0;
        if (!text.ReadValue(&value) || !text.AtSeparator()) {
            if (new_line) break;
            // Something that is not a number within the row: reading the row
            // says which value it is.
            return std::max(kShortest, std::bit_ceil(count + 1));
        }
        last_line = text.Line();
        ++count;
    }
    if (count < kShortest) return kShortest;
    if (count > kLongest) FailAtLine(row_line, "expected at most 65536 values, found more");
    if (!std::has_single_bit(count)) {
        FailAtLine(row_line,
                   "expected a power of two from 256 to 65536 values, found " + std::to_string(count));
    }
    return count;
}

LevelDistribution ReadDeepHistogramRow(HistogramTextCursor& text, std::size_t length) {
    const int row_line = text.Line();
    LevelDistribution values(length, 0.0);
    HistogramValueSum sum;
    for (std::size_t i = 0; i < length; ++i) {
        // What follows the last value belongs to the caller.
        values[i] = ReadRowValue(text, row_line, i, i + 1 < length, length);
        sum.Add(values[i], text.Line(), i);
    }
    sum.Check(row_line, "the values sum");
    sum.ScaleForNormalising(values.data(), values.size());
    return NormaliseLevels(values);
}

DeepChannelHistogram ReadDeepChannelHistogram(HistogramTextCursor& text, std::string_view labels) {
    DeepChannelHistogram histogram;
    std::size_t length = 0;
    for (std::size_t k = 0; k < histogram.channels.size(); ++k) {
        text.SkipWhiteSpace();
        const std::string expected = "expected label " + std::string(1, labels[k]) + ", found ";
        const int c = text.Peek();
        if (c == HistogramTextCursor::kEnd) FailAtLine(text.Line(), expected + "the end of the file");
        if (c != labels[k]) FailAtLine(text.Line(), expected + ShownByte(c));
        text.Advance();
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
