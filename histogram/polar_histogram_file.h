// The polar histogram file: a "Y" row of 256 values, a "UV" line, then 256
// rows of 256 values (row = U value, column = V value).
#pragma once

#include <istream>
#include <ostream>

#include "histogram/histogram_input_error.h"
#include "histogram/polar_histogram.h"

class HistogramTextCursor;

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
