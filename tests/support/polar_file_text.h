// A polar histogram file's text as the plug-in writes it, the file read as
// the plug-in reads it (from its text or from the file a test wrote), and
// what the reader says of bad text.
#pragma once

#include <sstream>
#include <string>

#include "histogram/polar_histogram_file.h"
#include "tests/support/input_error.h"
#include "tests/support/test_support.h"

inline std::string WrittenPolarText(const PolarHistogram& histogram) {
    std::ostringstream out;
    WritePolarHistogramFile(out, histogram);
    return out.str();
}

inline PolarHistogram ReadPolarText(const std::string& text) {
    std::istringstream in(text);
    PolarHistogram histogram;
    ReadPolarHistogramFile(in, histogram);
    return histogram;
}

inline PolarHistogram ReadPolarFile(const std::string& path) { return ReadPolarText(ReadFile(path)); }

// The reader's description of `text`, or "no error".
inline std::string PolarReadError(const std::string& text) {
    return InputErrorOf([&] { ReadPolarText(text); });
}
