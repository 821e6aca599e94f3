#include "plugin/curve_map_file.h"

#include <algorithm>
#include <cstddef>
#include <istream>
#include <optional>
#include <string>

#include "histogram/histogram_file_kind.h"
#include "histogram/histogram_file_text.h"
#include "histogram/histogram_input_error.h"
#include "matching/deep_curve_file.h"

namespace {

constexpr const char* kFunction = "ApplyAMP";
constexpr const char* kWhat = "curve map file";

// A byte that a histogram or curve file may hold: printable ASCII or white space.
bool IsTextByte(unsigned char c) { return (c >= 0x20 && c <= 0x7E) || (c >= '\t' && c <= '\r'); }

bool ReadsAsHistogram(const std::string& text, HistogramFileKind kind) {
    try {
        ReadHistogramFileAs(text, kind);
        return true;
    } catch (const HistogramInputError&) {
        return false;
    }
}

// The kind of text file of ours that the file is, if it is one. A curve map
// is any 256 bytes, and those may well all be digits and blanks, so a file
// is taken for a text file only when the whole of it reads as one: every
// label, row and value of a histogram file (768 values at least, far more
// than 256 bytes hold), or every block and line of a curve file. Its first
// 256 bytes decide only whether the rest is worth reading: a file whose
// start holds a byte that none of these texts has is a curve map.
std::optional<std::string> TextFileKind(const Curve& start, std::istream& rest) {
    if (!std::all_of(start.begin(), start.end(), IsTextByte)) return std::nullopt;
    std::string text(start.begin(), start.end());
    try {
        text += ReadHistogramFileText(rest);
    } catch (const HistogramInputError&) {
        return std::nullopt;  // larger than any of them
    }
    if (ReadsAsHistogram(text, HistogramFileKind::kPolar)) return "a polar histogram file";
    if (ReadsAsHistogram(text, HistogramFileKind::kYUVChannel) ||
        ReadsAsHistogram(text, HistogramFileKind::kRGBChannel))
        return "a channel histogram file";
    if (IsCurveFileText(text)) return "a curve file";
    return std::nullopt;
}

}  // namespace

Curve ReadCurveMap(InputFile& file, CreatorHost* env) {
    if (!file.IsOpen()) RaiseReadError(env, kFunction, kWhat, file.Path(), file.Failure());
    Curve curve{};
    file.Stream().read(reinterpret_cast<char*>(curve.data()), static_cast<std::streamsize>(curve.size()));
    const auto got = static_cast<std::size_t>(file.Stream().gcount());
    if (got < curve.size()) {
        if (file.Stream().bad()) RaiseReadError(env, kFunction, kWhat, file.Path(), "read error");
        const std::string message = std::string(kFunction) + ": '" + file.Path() + "' holds " +
                                    std::to_string(got) + (got == 1 ? " byte" : " bytes") +
                                    "; a curve map file needs 256.";
        env->ThrowError(message.c_str());
    }
    if (const std::optional<std::string> kind = TextFileKind(curve, file.Stream())) {
        RaiseReadError(env, kFunction, kWhat, file.Path(),
                       "it is " + *kind + "; " + kFunction + " takes a 256-byte curve map");
    }
    return curve;
}
