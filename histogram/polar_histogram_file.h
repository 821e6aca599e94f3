// The polar histogram file: a "Y" row of 256 values, a "UV" line, then 256
// rows of 256 values (row = U value, column = V value).
#pragma once

#include <istream>
#include <ostream>

#include "histogram/histogram_input_error.h"
#include "histogram/histogram_text_cursor.h"
#include "histogram/polar_histogram.h"

std::ostream& WritePolarHistogramFile(std::ostream& out, const PolarHistogram& histogram);
// Replaces both parts of `histogram` by the normalised values read. Raises
// HistogramInputError with a description of what and where.
std::istream& ReadPolarHistogramFile(std::istream& in, PolarHistogram& histogram);
// The same from text in memory; the cursor is left after the white space
// that follows the last value.
void ReadPolarHistogram(HistogramTextCursor& text, PolarHistogram& histogram);

// The chroma part alone, for the files of every depth (whose luma rows differ
// in length): the "UV" line and the table, and reading them back from the
// first label on, normalised.
void WriteChromaPart(std::ostream& out, const ChromaTable& chroma);
ChromaTable ReadChromaPart(HistogramTextCursor& text);

// The luma label and the row that read_row(text) reads; leaves the text on
// the first chroma label.
template <typename ReadRow>
auto ReadLumaPart(HistogramTextCursor& text, ReadRow read_row) {
    text.SkipWhiteSpace();
    const int label_line = text.Line();
    const int label = text.Peek();
    if (!text.AtEnd()) text.Advance();

    auto luma = read_row(text);
    if (label != 'Y') FailAtLine(label_line, "expected label Y, found " + ShownByte(label));
    text.SkipWhiteSpace();
    if (text.AtEnd()) FailAtLine(text.Line(), "expected labels U V, found the end of the file");
    return luma;
}
