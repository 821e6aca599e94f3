/*
 * Writes and reads a polar file in a fixed order, luma before chroma. The stream reader wraps the
 * cursor reader, whose callback measures the luma row before reading it.
 */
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
    DeepPolarHistogram histogram;
    histogram.luma = ReadLumaPart(text, [&](HistogramTextCursor& row) {
        const std::size_t length = DeepRowLength(row);
        // The row itself gives the depth: it holds 2^bits values, so 1024 of them mean 10 bits.
        histogram.bits = DepthOfLevelCount(length);
        return ReadDeepHistogramRow(row, length);
    });
    histogram.chroma = ReadChromaPart(text);
    return histogram;
}

DeepPolarHistogram ReadDeepPolarHistogramFile(std::istream& in) {
    DeepPolarHistogram histogram;
    ReadFromStream(in, [&](HistogramTextCursor& text) { histogram = ReadDeepPolarHistogram(text); });
    return histogram;
}
