// The polar histogram reader on arbitrary bytes. A file that reads must hold
// plain fractions, each part summing to 1; it is written back and read again
// (the standard form must always read, as it was written), matched both ways
// against a flat histogram, as PolarHuemimic would, and compared and drawn as
// HistogramDistance and MatchPicture would. A histogram counted from the
// input's bytes, at a depth the input picks, must read back too.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "frameserver/analysis/histogram_distance.h"
#include "frameserver/analysis/match_picture.h"
#include "histogram/deep_polar_histogram_file.h"
#include "histogram/histogram_file_kind.h"
#include "matching/deep_polar_matching.h"
#include "written_histograms.h"

namespace {

bool Read(std::string_view text, DeepPolarHistogram& histogram) {
    try {
        histogram = ReadHistogramFileAs(text, HistogramFileKind::kPolar).Polar();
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

// What our writer prints of a histogram reads back as it.
void RequireReadsBack(const DeepPolarHistogram& histogram) {
    std::ostringstream out;
    WriteDeepPolarHistogramFile(out, histogram);
    DeepPolarHistogram again;
    if (!Read(out.str(), again) || again.bits != histogram.bits) std::abort();
    RequireReadBack(histogram.luma, again.luma);
    RequireReadBack(histogram.chroma.Cells(), again.chroma.Cells());
}

// The input's bytes as luma samples of `bits`, and two by two as 8-bit
// chroma pairs; none when there is no pair, which makes no file.
void RequireCountedReadsBack(std::string_view bytes, int bits) {
    if (bytes.size() < 2) return;
    DeepPolarHistogram counted{bits, CountedLevels(bytes, bits, 0, 1), {}};
    std::vector<double> pairs(ChromaTable::kCells, 0.0);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        pairs[static_cast<std::uint8_t>(bytes[i]) * ChromaTable::kSide +
              static_cast<std::uint8_t>(bytes[i + 1])] += 1.0;
    NormaliseInto(pairs, counted.chroma.Cells());
    RequireReadsBack(counted);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Every file holds the whole chroma table: writing and reading one costs
    // more than most inputs do, so it is done for one input in four (by size).
    if (size % 4 == 0) RequireCountedReadsBack(text, kMinSampleBits + static_cast<int>(size / 4 % 3));

    DeepPolarHistogram histogram;
    if (!Read(text, histogram)) return 0;
    RequirePlain(histogram.luma);
    RequirePlain(histogram.chroma.Cells());

    // Files of every depth are matched and compared with the 8-bit flat one.
    static const DeepPolarHistogram flat = DeepFromEightBit(Flat());
    if (MatchDeepPolarCurves(histogram, flat).luma.size() != LevelCount(histogram.bits)) std::abort();
    MatchDeepPolarCurves(flat, histogram);

    const std::string report = DistanceReport(PolarHistogramDistance(histogram, flat));
    const std::string picture = PolarMatchPicture(histogram, flat, {"source", "target"});
    // Neither may hold a number that is not one.
    for (const std::string* text : {&report, &picture}) {
        if (text->find("nan") != std::string::npos || text->find("inf") != std::string::npos) std::abort();
    }
    RequireReadsBack(histogram);
    return 0;
}
