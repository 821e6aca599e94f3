// The polar histogram reader on arbitrary bytes. A file that reads is written
// back and read again (the standard form must always read), and matched
// both ways against a flat histogram, as PolarHuemimic would.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "histogram/polar_histogram_file.h"
#include "matching/polar_matching.h"

namespace {

bool Read(const std::string& text, PolarHistogram& histogram) {
    std::istringstream in(text);
    try {
        ReadPolarHistogramFile(in, histogram);
    } catch (const HistogramInputError& error) {
        if (std::string(error.Description()).rfind("line ", 0) != 0) std::abort();
        return false;
    }
    return true;
}

PolarHistogram Flat() {
    PolarHistogram flat;
    flat.luma.fill(1.0 / 256.0);
    for (double& cell : flat.chroma.Cells()) cell = 1.0 / 65536.0;
    return flat;
}

bool Plain(const PolarHistogram& histogram) {
    for (const double value : histogram.luma) {
        if (!std::isfinite(value) || value < 0.0) return false;
    }
    for (const double value : histogram.chroma.Cells()) {
        if (!std::isfinite(value) || value < 0.0) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PolarHistogram histogram;
    if (!Read(std::string(reinterpret_cast<const char*>(data), size), histogram)) return 0;

    static const PolarHistogram flat = Flat();
    MatchPolarCurves(histogram, flat);
    MatchPolarCurves(flat, histogram);

    // What the writer prints of a histogram of plain fractions reads again.
    if (Plain(histogram)) {
        std::ostringstream out;
        WritePolarHistogramFile(out, histogram);
        PolarHistogram again;
        if (!Read(out.str(), again)) std::abort();
    }
    return 0;
}
