#include "histogram/histogram_file_kind.h"

#include <cctype>
#include <cstddef>

#include "core/value_names.h"
#include "histogram/deep_histogram_file.h"
#include "histogram/deep_polar_histogram_file.h"
#include "histogram/histogram_text_cursor.h"

namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// What a row's values may start with; a label never does.
bool StartsValue(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

}  // namespace

HistogramFileKind DetectHistogramFileKind(std::string_view text) {
    std::size_t at = 0;
    const auto skip_space = [&] {
        while (at < text.size() && IsSpace(text[at])) ++at;
    };
    skip_space();
    if (at < text.size() && text[at] == 'R') return HistogramFileKind::kRGBChannel;
    ++at;  // the luma label; a value may follow it at once
    // The luma row holds 2^bits values; it ends where something that is not a
    // value starts (its length is for the reader to check).
    for (std::size_t value = 0; value <= LevelCount(kMaxSampleBits); ++value) {
        skip_space();
        if (at >= text.size() || !StartsValue(text[at])) break;
        while (at < text.size() && !IsSpace(text[at])) ++at;
    }
    skip_space();
    if (at >= text.size() || text[at] != 'U') return HistogramFileKind::kYUVChannel;
    ++at;
    skip_space();
    return at < text.size() && text[at] == 'V' ? HistogramFileKind::kPolar : HistogramFileKind::kYUVChannel;
}

const char* HistogramFileKindName(HistogramFileKind kind) {
    static constexpr ValueName<HistogramFileKind, const char*> kNames[] = {
        {HistogramFileKind::kYUVChannel, "a channel histogram file of Y, U, V"},
        {HistogramFileKind::kRGBChannel, "a channel histogram file of R, G, B"},
        {HistogramFileKind::kPolar, "a polar histogram file"},
    };
    return LookUp(kNames, kind, "");
}

HistogramFile ReadHistogramFileAs(std::string_view text, HistogramFileKind kind) {
    HistogramTextCursor cursor(text);
    HistogramFile file;
    file.kind = kind;
    if (kind == HistogramFileKind::kPolar) {
        file.histogram = ReadDeepPolarHistogram(cursor);
    } else {
        file.histogram =
            ReadDeepChannelHistogram(cursor, kind == HistogramFileKind::kRGBChannel ? "RGB" : "YUV");
    }
    return file;
}
