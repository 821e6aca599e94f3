// The channel histogram readers on arbitrary bytes: both label sets and the
// bare row reader. A file that reads must hold plain fractions summing to 1
// and read back as it was once written; it is then matched against itself
// and against a flat histogram, as Huemimic would, and compared and drawn as
// HistogramDistance and MatchPicture would. A histogram counted from the
// input's bytes, written by our writers at 8 bits and at a depth the input
// picks, must read back too, and so must a bare row counted from them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "frameserver/analysis/histogram_distance.h"
#include "frameserver/analysis/match_picture.h"
#include "histogram/channel_histogram_file.h"
#include "histogram/deep_histogram_file.h"
#include "histogram/histogram_file_kind.h"
#include "histogram/histogram_text_cursor.h"
#include "matching/deep_match_curve.h"
#include "matching/match_curve.h"
#include "written_histograms.h"

namespace {

// A reader either fills the histogram or raises HistogramInputError with a
// description; anything else escaping is a finding.
bool Read(std::string_view text, HistogramFileKind kind, DeepChannelHistogram& histogram) {
    try {
        histogram = ReadHistogramFileAs(text, kind).Channels();
    } catch (const HistogramInputError& error) {
        if (std::string(error.Description()).rfind("line ", 0) != 0) std::abort();
        return false;
    }
    return true;
}

// What our writer prints of a histogram reads back as it.
void RequireReadsBack(const DeepChannelHistogram& histogram, HistogramFileKind kind) {
    std::ostringstream out;
    if (kind == HistogramFileKind::kRGBChannel)
        WriteDeepRGBHistogram(out, histogram);
    else
        WriteDeepYUVHistogram(out, histogram);
    DeepChannelHistogram again;
    if (!Read(out.str(), kind, again) || again.bits != histogram.bits) std::abort();
    for (std::size_t k = 0; k < histogram.channels.size(); ++k)
        RequireReadBack(histogram.channels[k], again.channels[k]);
}

// The input's bytes as samples of `bits`, dealt to the three channels in
// turn; none when a channel would have no count, which makes no file.
void RequireCountedReadsBack(std::string_view bytes, int bits, HistogramFileKind kind) {
    if (bytes.size() < 3 * (bits == 8 ? 1 : 2)) return;
    DeepChannelHistogram counted{bits, {}};
    for (std::size_t k = 0; k < counted.channels.size(); ++k)
        counted.channels[k] = CountedLevels(bytes, bits, k, 3);
    RequireReadsBack(counted, kind);
}

ChannelHistogram Flat() {
    ChannelHistogram flat;
    for (Distribution& row : flat) row.fill(1.0 / 256.0);
    return flat;
}

// The distance report and the picture may hold no number that is not one.
// Deeper files are compared with the 8-bit flat one, across depths.
template <typename Histogram>
void Analyse(const Histogram& histogram, ChannelLabels labels) {
    static const ChannelHistogram flat8 = Flat();
    static const DeepChannelHistogram deep_flat8 = DeepFromEightBit(flat8);
    const auto& flat = [&]() -> const Histogram& {
        if constexpr (std::is_same_v<Histogram, ChannelHistogram>)
            return flat8;
        else
            return deep_flat8;
    }();
    const std::string report = DistanceReport(ChannelHistogramDistance(histogram, flat, labels));
    const std::string picture = ChannelMatchPicture(histogram, flat, labels, {"source", "target"});
    for (const std::string* text : {&report, &picture}) {
        if (text->find("nan") != std::string::npos || text->find("inf") != std::string::npos) std::abort();
    }
}

void Match(const ChannelHistogram& histogram) {
    static const ChannelHistogram flat = Flat();
    const ChannelCurveSet curves[] = {MatchChannelCurves(histogram, histogram),
                                      MatchChannelCurves(histogram, flat),
                                      MatchChannelCurves(flat, histogram)};
    // A curve of a histogram never falls.
    for (std::size_t k = 0; k < histogram.size(); ++k) {
        for (const ChannelCurveSet& set : curves) {
            for (std::size_t v = 1; v < 256; ++v) {
                if (set[k][v] < set[k][v - 1]) std::abort();
            }
        }
    }
}

// A deeper file matched against itself and the 8-bit flat one, across depths.
void MatchDeep(const DeepChannelHistogram& histogram) {
    static const DeepChannelHistogram flat = DeepFromEightBit(Flat());
    const DeepChannelCurveSet curves[] = {MatchDeepChannelCurves(histogram, histogram),
                                          MatchDeepChannelCurves(histogram, flat)};
    for (const DeepChannelCurveSet& set : curves) {
        for (const DeepCurve& curve : set.curves) {
            if (curve.size() != LevelCount(histogram.bits)) std::abort();
            for (std::size_t v = 1; v < curve.size(); ++v) {
                if (curve[v] < curve[v - 1]) std::abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    for (const HistogramFileKind kind : {HistogramFileKind::kYUVChannel, HistogramFileKind::kRGBChannel}) {
        DeepChannelHistogram deep;
        if (!Read(text, kind, deep)) continue;
        for (const LevelDistribution& row : deep.channels) RequirePlain(row);
        RequireReadsBack(deep, kind);
        const ChannelLabels labels =
            kind == HistogramFileKind::kRGBChannel ? ChannelLabels::kRGB : ChannelLabels::kYUV;
        if (deep.bits == 8) {
            const ChannelHistogram histogram = EightBitFromDeep(deep);
            Match(histogram);
            Analyse(histogram, labels);
        } else {
            MatchDeep(deep);
            Analyse(deep, labels);
        }
    }

    HistogramTextCursor cursor(text);
    Distribution row{};
    try {
        ReadHistogramRow(cursor, row);
        RequirePlain(row);
        if (cursor.Line() < 1 || cursor.Offset() > size) std::abort();
    } catch (const HistogramInputError&) {
    }

    // The same for the bare row reader, on a row counted from every byte.
    if (size > 0) {
        const LevelDistribution counted = CountedLevels(text, 8, 0, 1);
        std::ostringstream out;
        WriteHistogramRow(out, counted);
        const std::string written = out.str();
        HistogramTextCursor again(written);
        try {
            ReadHistogramRow(again, row);
        } catch (const HistogramInputError&) {
            std::abort();
        }
        RequireReadBack(counted, row);
    }

    // Writing and reading a whole file costs more than most inputs do: one
    // input in two (by size) makes one, of 8, 9 or 10 bits (deeper files are
    // read by the same code as these).
    if (size % 2 == 0) {
        const HistogramFileKind kind =
            size % 4 == 0 ? HistogramFileKind::kYUVChannel : HistogramFileKind::kRGBChannel;
        RequireCountedReadsBack(text, kMinSampleBits + static_cast<int>(size / 2 % 3), kind);
    }
    return 0;
}
