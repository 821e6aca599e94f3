#include "histogram/channel_histogram_file.h"

#include <string>

#include "histogram/histogram_text_cursor.h"
#include "histogram/normalise.h"
#include "histogram/number_text.h"

namespace {

// The descriptions a reader gives, always "line N: ..." with N counting the
// lines of the file from 1 (LF, CR LF or a lone CR ends a line):
//   "line 2: expected label U, found V"         (or "found the byte 0x01")
//   "line 2: expected label U, found the end of the file"
//   "line 1: expected 256 values, found 255"   (the row stops short at a line
//                                               break or at the end of the file)
//   "line 3: expected 256 values, found 65536" (more values before the next
//                                               label or the end of the file)
//   "line 1: value 17 is not a number"          (values counted from 1; every
//                                               value but a row's last must be
//                                               followed by white space)
//   "line 3: the values sum to zero"
//   "line 1: value 17 is negative"
//   "line 1: the values sum to more than a number can hold"
// A row's line is the line its label (or its first value) is on.

void WriteLabelledHistogram(std::ostream& out, const ChannelHistogram& histogram, const char* labels) {
    for (std::size_t k = 0; k < histogram.size(); ++k) {
        const char label[2] = {labels[k], '\t'};
        out.write(label, sizeof label);
        WriteHistogramRow(out, histogram[k]);
    }
}

}  // namespace

void WriteHistogramRow(std::ostream& out, std::span<const double> row) {
    std::string line;
    line.reserve(row.size() * 13 + 1);
    for (const double value : row) {
        AppendHistogramValue(line, value);
        line.push_back('\t');
    }
    line.push_back('\n');
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

void WriteYUVHistogram(std::ostream& out, const ChannelHistogram& histogram) {
    WriteLabelledHistogram(out, histogram, "YUV");
}

void WriteRGBHistogram(std::ostream& out, const ChannelHistogram& histogram) {
    WriteLabelledHistogram(out, histogram, "RGB");
}

void ReadHistogramRow(HistogramTextCursor& text, Distribution& row) {
    Distribution values{};
    ReadRowValues(text, values);
    row = Normalise(values);
}

void ReadChannelHistogram(HistogramTextCursor& text, ChannelHistogram& histogram, std::string_view labels) {
    for (std::size_t k = 0; k < histogram.size(); ++k) {
        ReadRowLabel(text, labels[k]);
        // Only the letter is the label; what follows it up to the first value
        // is white space (or the value itself, as a stream would read it).
        ReadHistogramRow(text, histogram[k]);
    }
}

void ReadHistogramRow(std::istream& in, Distribution& row) {
    ReadFromStream(in, [&](HistogramTextCursor& text) { ReadHistogramRow(text, row); });
}

void ReadYUVHistogram(std::istream& in, ChannelHistogram& histogram) {
    ReadFromStream(in, [&](HistogramTextCursor& text) { ReadChannelHistogram(text, histogram, "YUV"); });
}

void ReadRGBHistogram(std::istream& in, ChannelHistogram& histogram) {
    ReadFromStream(in, [&](HistogramTextCursor& text) { ReadChannelHistogram(text, histogram, "RGB"); });
}
