// The channel histogram readers on arbitrary bytes: both label sets and the
// bare row reader. A file that reads is then matched against itself and
// against a flat histogram, as Huemimic would, and compared and drawn as
// HistogramDistance and MatchPicture would, so that values the reader lets
// through (negative, huge, tiny) reach that code too.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "histogram/channel_histogram_file.h"
#include "host/histogram_distance.h"
#include "host/match_picture.h"
#include "matching/match_curve.h"

namespace {

// A reader either fills the histogram or raises HistogramInputError with a
// description; anything else escaping is a finding.
template <typename Reader>
bool Read(const std::string& text, Reader read, ChannelHistogram& histogram) {
    std::istringstream in(text);
    try {
        read(in, histogram);
    } catch (const HistogramInputError& error) {
        if (std::string(error.Description()).rfind("line ", 0) != 0) std::abort();
        return false;
    }
    return true;
}

ChannelHistogram Flat() {
    ChannelHistogram flat;
    for (Distribution& row : flat) row.fill(1.0 / 256.0);
    return flat;
}

bool Plain(const Distribution& row) {
    for (const double value : row) {
        if (!std::isfinite(value) || value < 0.0) return false;
    }
    return true;
}

// The distance report and the picture; of plain fractions, neither may hold
// a number that is not one.
void Analyse(const ChannelHistogram& histogram, ChannelLabels labels) {
    static const ChannelHistogram flat = Flat();
    const std::string report = DistanceReport(ChannelHistogramDistance(histogram, flat, labels));
    const std::string picture = ChannelMatchPicture(histogram, flat, labels, {"source", "target"});
    if (Plain(histogram[0]) && Plain(histogram[1]) && Plain(histogram[2])) {
        for (const std::string* text : {&report, &picture}) {
            if (text->find("nan") != std::string::npos || text->find("inf") != std::string::npos) std::abort();
        }
    }
}

void Match(const ChannelHistogram& histogram) {
    static const ChannelHistogram flat = Flat();
    const ChannelCurveSet curves[] = {MatchChannelCurves(histogram, histogram), MatchChannelCurves(histogram, flat),
                                      MatchChannelCurves(flat, histogram)};
    // A curve of a finite, non-negative histogram never falls.
    for (std::size_t k = 0; k < histogram.size(); ++k) {
        if (!Plain(histogram[k])) continue;
        for (const ChannelCurveSet& set : curves) {
            for (std::size_t v = 1; v < 256; ++v) {
                if (set[k][v] < set[k][v - 1]) std::abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    ChannelHistogram histogram{};
    if (Read(text, ReadYUVHistogram, histogram)) {
        Match(histogram);
        Analyse(histogram, ChannelLabels::kYUV);
    }
    if (Read(text, ReadRGBHistogram, histogram)) {
        Match(histogram);
        Analyse(histogram, ChannelLabels::kRGB);
    }

    std::istringstream in(text);
    Distribution row{};
    try {
        const int line = ReadHistogramRow(in, row, 1);
        if (line < 1) std::abort();
    } catch (const HistogramInputError&) {
    }
    return 0;
}
