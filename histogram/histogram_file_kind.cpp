#include "histogram/histogram_file_kind.h"

#include <cctype>
#include <cstddef>

#include "histogram/channel_histogram_file.h"
#include "histogram/histogram_text_cursor.h"
#include "histogram/polar_histogram_file.h"

namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

HistogramFileKind DetectHistogramFileKind(std::string_view text) {
    std::size_t at = 0;
    const auto skip_space = [&] {
        while (at < text.size() && IsSpace(text[at])) ++at;
    };
    skip_space();
    if (at < text.size() && text[at] == 'R') return HistogramFileKind::kRGBChannel;
    ++at;  // the luma label; a value may follow it at once
    for (int value = 0; value < 256; ++value) {
        skip_space();
        while (at < text.size() && !IsSpace(text[at])) ++at;
    }
    skip_space();
    if (at >= text.size() || text[at] != 'U') return HistogramFileKind::kYUVChannel;
    ++at;
    skip_space();
    return at < text.size() && text[at] == 'V' ? HistogramFileKind::kPolar : HistogramFileKind::kYUVChannel;
}

const char* HistogramFileKindName(HistogramFileKind kind) {
    switch (kind) {
        case HistogramFileKind::kYUVChannel:
            return "a channel histogram file of Y, U, V";
        case HistogramFileKind::kRGBChannel:
            return "a channel histogram file of R, G, B";
        case HistogramFileKind::kPolar:
            return "a polar histogram file";
    }
    return "";
}

HistogramFile ReadHistogramFileAs(std::string_view text, HistogramFileKind kind) {
    HistogramTextCursor cursor(text);
    HistogramFile file;
    file.kind = kind;
    if (kind == HistogramFileKind::kPolar) {
        PolarHistogram polar;
        ReadPolarHistogram(cursor, polar);
        file.histogram = std::move(polar);
    } else {
        ChannelHistogram channels{};
        ReadChannelHistogram(cursor, channels, kind == HistogramFileKind::kRGBChannel ? "RGB" : "YUV");
        file.histogram = channels;
    }
    return file;
}
