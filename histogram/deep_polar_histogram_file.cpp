#include "histogram/deep_polar_histogram_file.h"

#include "histogram/channel_histogram_file.h"
#include "histogram/deep_histogram_file.h"
#include "histogram/histogram_text_cursor.h"
#include "histogram/polar_histogram_file.h"

void WriteDeepPolarHistogramFile(std::ostream& out, const DeepPolarHistogram& histogram) {
    out.write("Y\t", 2);
    WriteHistogramRow(out, histogram.luma);
    WriteChromaPart(out, histogram.chroma);
}

DeepPolarHistogram ReadDeepPolarHistogram(HistogramTextCursor& text) {
    text.SkipWhiteSpace();
    const int label_line = text.Line();
    const int label = text.Peek();
    if (!text.AtEnd()) text.Advance();

    DeepPolarHistogram histogram;
    const std::size_t length = DeepRowLength(text);
    histogram.luma = ReadDeepHistogramRow(text, length);
    histogram.bits = DepthOfLevelCount(length);
    if (label != 'Y') FailAtLine(label_line, "expected label Y, found " + ShownByte(label));
    text.SkipWhiteSpace();
    if (text.AtEnd()) FailAtLine(text.Line(), "expected labels U V, found the end of the file");
    histogram.chroma = ReadChromaPart(text);
    return histogram;
}

DeepPolarHistogram ReadDeepPolarHistogramFile(std::istream& in) {
    DeepPolarHistogram histogram;
    ReadFromStream(in, [&](HistogramTextCursor& text) { histogram = ReadDeepPolarHistogram(text); });
    return histogram;
}
