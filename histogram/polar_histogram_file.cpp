#include "histogram/polar_histogram_file.h"

#include <string>

#include "histogram/channel_histogram_file.h"
#include "histogram/histogram_text_cursor.h"
#include "histogram/normalise_table.h"
#include "histogram/number_text.h"

namespace {

constexpr std::size_t kSide = ChromaTable::kSide;

// The descriptions the reader gives, worded as the channel reader's, with N
// counting the lines of the file from 1 (LF, CR LF or a lone CR ends a line):
//   "line 1: expected label Y, found U"
//   "line 2: expected labels U V, found V U"
//   "line 2: expected labels U V, found the end of the file"
//   "line 130: expected 256 values, found 16"   (a row of the chroma table
//                                                stops short)
//   "line 131: expected 256 values, found the end of the file"
//   "line 5: value 3 is not a number"            (values counted from 1; a
//                                                value must end at white space)
//   "line 3: the chroma table sums to zero"
//   "line 7: value 3 is negative"
//   "line 3: the chroma table sums to more than a number can hold"
// The luma row's own errors are those of ReadHistogramRow.

void ReadChromaRow(HistogramTextCursor& text, double* row, bool last_row, HistogramValueSum& sum) {
    text.SkipWhiteSpace();
    const int row_line = text.Line();
    if (text.AtEnd()) FailAtLine(row_line, "expected 256 values, found the end of the file");
    for (std::size_t v = 0; v < kSide; ++v) {
        // What follows the last value of the table belongs to the caller.
        row[v] = ReadRowValue(text, row_line, v, !(last_row && v + 1 == kSide));
        sum.Add(row[v], text.Line(), v);
    }
}

int TakeLabel(HistogramTextCursor& text) {
    const int c = text.Peek();
    if (c != HistogramTextCursor::kEnd) text.Advance();
    return c;
}

}  // namespace

void WriteChromaPart(std::ostream& out, const ChromaTable& chroma) {
    // Every value with its tab, a line end per row, and the "UV" line.
    std::string text(3 + kSide * (kSide * (kMaxValueText + 1) + 1), '\0');
    char* p = text.data();
    *p++ = 'U';
    *p++ = 'V';
    *p++ = '\n';
    for (std::size_t u = 0; u < kSide; ++u) {
        const double* row = chroma[u];
        for (std::size_t v = 0; v < kSide; ++v) {
            p = FormatHistogramValue(row[v], p);
            *p++ = '\t';
        }
        *p++ = '\n';
    }
    out.write(text.data(), p - text.data());
}

std::ostream& WritePolarHistogramFile(std::ostream& out, const PolarHistogram& histogram) {
    out.write("Y\t", 2);
    WriteHistogramRow(out, histogram.luma);
    WriteChromaPart(out, histogram.chroma);
    return out;
}

ChromaTable ReadChromaPart(HistogramTextCursor& text) {
    const int labels_line = text.Line();
    const int first_label = TakeLabel(text);
    text.SkipWhiteSpace();
    const int second_label = TakeLabel(text);

    ChromaTable chroma;
    HistogramValueSum sum;
    text.SkipWhiteSpace();
    const int table_line = text.Line();
    for (std::size_t u = 0; u < kSide; ++u) ReadChromaRow(text, chroma[u], u + 1 == kSide, sum);
    sum.Check(table_line, "the chroma table sums");

    // The labels are looked at only once the whole table has been read.
    if (first_label != 'U' || second_label != 'V') {
        FailAtLine(labels_line,
                   "expected labels U V, found " + ShownByte(first_label) + " " + ShownByte(second_label));
    }

    sum.ScaleForNormalising(chroma.Cells().data(), chroma.Cells().size());
    // Blank space after the table is the reader's, as a stream's skip after
    // each value would take it.
    text.SkipWhiteSpace();
    return NormaliseTable(std::move(chroma));
}

void ReadPolarHistogram(HistogramTextCursor& text, PolarHistogram& histogram) {
    Distribution luma = ReadLumaPart(text, [](HistogramTextCursor& row) {
        Distribution values{};
        ReadHistogramRow(row, values);
        return values;
    });
    ChromaTable chroma = ReadChromaPart(text);
    histogram.luma = luma;
    histogram.chroma = std::move(chroma);
}

std::istream& ReadPolarHistogramFile(std::istream& in, PolarHistogram& histogram) {
    ReadFromStream(in, [&](HistogramTextCursor& text) { ReadPolarHistogram(text, histogram); });
    return in;
}
