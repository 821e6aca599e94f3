// What a scene histogram file's block must equal: the file the ordinary
// writer prints for a histogram of its kind, and the same histogram read
// back (kind, depth and every fraction alike).
#pragma once

#include <sstream>
#include <string>

#include "histogram/deep_histogram_file.h"
#include "histogram/deep_polar_histogram_file.h"
#include "histogram/histogram_file_text.h"

inline std::string OrdinaryHistogramText(const HistogramFile& file) {
    std::ostringstream out;
    if (file.kind == HistogramFileKind::kPolar) {
        WriteDeepPolarHistogramFile(out, file.Polar());
    } else if (file.kind == HistogramFileKind::kRGBChannel) {
        WriteDeepRGBHistogram(out, file.Channels());
    } else {
        WriteDeepYUVHistogram(out, file.Channels());
    }
    return out.str();
}

inline bool SameHistogramFile(const HistogramFile& a, const HistogramFile& b) {
    if (a.kind != b.kind || a.Bits() != b.Bits()) return false;
    if (a.kind != HistogramFileKind::kPolar) return a.Channels() == b.Channels();
    return a.Polar().luma == b.Polar().luma && a.Polar().chroma == b.Polar().chroma;
}
