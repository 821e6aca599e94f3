/*
 * Turns the text of conversion arguments into zimg values by looking it up, whatever its case, in
 * constant tables. Each parser handles its defaults, then searches its table and hands back
 * nullopt for a name it does not find, leaving the error to the caller. ParseMatrix also splits
 * off a range suffix and tries the old names before the new ones. No state is kept between calls.
 */
#include "frameserver/conversions/conversion_names.h"

#include <cmath>

#include "frameserver/environment/names.h"

namespace {

template <typename Value>
struct Named {
    std::string_view name;
    Value value;
};

// Takes the first entry whose whole name matches, so no prefix or partial match counts: "Rec601"
// finds "rec601", "rec" finds nothing.
template <typename Value, std::size_t N>
std::optional<Value> Find(const Named<Value> (&table)[N], std::string_view name) {
    for (const Named<Value>& entry : table) {
        if (EqualsIgnoreCase(entry.name, name)) return entry.value;
    }
    return std::nullopt;
}

// The names of AviSynth before AviSynth+: Rec* imply limited YUV, PC.* keep
// the clip's range.
constexpr Named<MatrixChoice> kOldMatrices[] = {
    {"rec601", {ZIMG_MATRIX_ST170_M, MatrixRange::kLimited}},
    {"rec709", {ZIMG_MATRIX_BT709, MatrixRange::kLimited}},
    {"rec2020", {ZIMG_MATRIX_BT2020_NCL, MatrixRange::kLimited}},
    {"pc.601", {ZIMG_MATRIX_ST170_M, MatrixRange::kSame}},
    {"pc.709", {ZIMG_MATRIX_BT709, MatrixRange::kSame}},
    {"pc.2020", {ZIMG_MATRIX_BT2020_NCL, MatrixRange::kSame}},
    {"pc601", {ZIMG_MATRIX_ST170_M, MatrixRange::kSame}},
    {"pc709", {ZIMG_MATRIX_BT709, MatrixRange::kSame}},
    {"pc2020", {ZIMG_MATRIX_BT2020_NCL, MatrixRange::kSame}},
};

// The names of frame properties (H.273's), those zimg converts without
// transfer and primaries.
constexpr Named<zimg_matrix_coefficients_e> kNewMatrices[] = {
    {"601", ZIMG_MATRIX_BT470_BG},    {"709", ZIMG_MATRIX_BT709},
    {"2020", ZIMG_MATRIX_BT2020_NCL}, {"170m", ZIMG_MATRIX_ST170_M},
    {"470bg", ZIMG_MATRIX_BT470_BG},  {"240m", ZIMG_MATRIX_ST240_M},
    {"fcc", ZIMG_MATRIX_FCC},         {"470m", ZIMG_MATRIX_FCC},
    {"ycgco", ZIMG_MATRIX_YCGCO},     {"2020ncl", ZIMG_MATRIX_BT2020_NCL},
};

// The empty entry lets a matrix without a suffix go through the same lookup: "709" and "709:" both
// end as kAuto.
constexpr Named<MatrixRange> kRanges[] = {
    {"limited", MatrixRange::kLimited}, {"l", MatrixRange::kLimited}, {"full", MatrixRange::kFull},
    {"f", MatrixRange::kFull},          {"same", MatrixRange::kSame}, {"auto", MatrixRange::kAuto},
    {"", MatrixRange::kAuto},
};

// "auto" and the empty name are absent because ParseChromaPlacement answers them before it
// searches here.
constexpr Named<zimg_chroma_location_e> kPlacements[] = {
    {"mpeg2", ZIMG_CHROMA_LEFT},
    {"left", ZIMG_CHROMA_LEFT},
    {"mpeg1", ZIMG_CHROMA_CENTER},
    {"jpeg", ZIMG_CHROMA_CENTER},
    {"center", ZIMG_CHROMA_CENTER},
    {"dv", ZIMG_CHROMA_TOP_LEFT},
    {"top_left", ZIMG_CHROMA_TOP_LEFT},
    {"top", ZIMG_CHROMA_TOP},
    {"bottom_left", ZIMG_CHROMA_BOTTOM_LEFT},
    {"bottom", ZIMG_CHROMA_BOTTOM},
};

}  // namespace

// "709:full" splits into "709" and "full" and gives BT709 with kFull; "Rec709:full" is refused, as
// the old name already fixes the range.
std::optional<MatrixChoice> ParseMatrix(std::string_view name) {
    if (name.empty() || EqualsIgnoreCase(name, "auto")) return MatrixChoice{};
    const std::size_t colon = name.find(':');
    const std::string_view matrix = name.substr(0, colon);
    // The test for npos is needed: npos + 1 wraps to 0, and substr would then return the whole
    // name as the range. Only the first colon splits, so "709:full:x" fails on the range "full:x".
    const std::string_view range = colon == std::string_view::npos ? "" : name.substr(colon + 1);
    // An old name says its range itself: only ":auto" may follow it.
    if (const auto old = Find(kOldMatrices, matrix))
        return range.empty() || EqualsIgnoreCase(range, "auto") ? old : std::nullopt;
    MatrixChoice choice;
    // "auto:full" keeps the default matrix and changes only the range. ":full" is refused, because
    // an empty matrix is neither "auto" nor in the table.
    if (!EqualsIgnoreCase(matrix, "auto")) {
        const auto coefficients = Find(kNewMatrices, matrix);
        if (!coefficients) return std::nullopt;
        choice.matrix = *coefficients;
    }
    const auto named_range = Find(kRanges, range);
    if (!named_range) return std::nullopt;
    choice.range = *named_range;
    return choice;
}

// `is_default` must not be null, as it is written on every call. It tells a default apart from an
// explicit "left", since both return ZIMG_CHROMA_LEFT.
std::optional<zimg_chroma_location_e> ParseChromaPlacement(std::string_view name, bool* is_default) {
    *is_default = name.empty() || EqualsIgnoreCase(name, "auto");
    if (*is_default) return ZIMG_CHROMA_LEFT;
    return Find(kPlacements, name);
}

// param1 and param2 count only for bicubic, and param1 for plain lanczos; for the other filters
// they are ignored without an error.
std::optional<Resampler> ParseResampler(std::string_view name, std::optional<double> param1,
                                        std::optional<double> param2) {
    constexpr Named<zimg_resample_filter_e> kFilters[] = {
        {"point", ZIMG_RESIZE_POINT},       {"bilinear", ZIMG_RESIZE_BILINEAR},
        {"bicubic", ZIMG_RESIZE_BICUBIC},   {"lanczos", ZIMG_RESIZE_LANCZOS},
        {"lanczos4", ZIMG_RESIZE_LANCZOS},  {"spline16", ZIMG_RESIZE_SPLINE16},
        {"spline36", ZIMG_RESIZE_SPLINE36}, {"spline64", ZIMG_RESIZE_SPLINE64},
    };
    const auto filter = Find(kFilters, name);
    if (!filter) return std::nullopt;
    // NAN is zimg's own default: bicubic's b = c = 1/3, lanczos's 3 taps, as in AviSynth+.
    Resampler resampler{*filter, NAN, NAN};
    // zimg takes both of bicubic's or neither: one given sets the other to its default.
    if (*filter == ZIMG_RESIZE_BICUBIC && (param1 || param2)) {
        // With param1 = 0 and no param2 this gives b = 0 and c = 1/3.
        resampler.param_a = param1.value_or(1.0 / 3.0);
        resampler.param_b = param2.value_or(1.0 / 3.0);
    } else if (*filter == ZIMG_RESIZE_LANCZOS) {
        // Both lanczos names map to the same filter, so the name has to be compared again to tell
        // them apart. "lanczos4" fixes 4 taps whatever param1 says; "lanczos" drops the fraction,
        // so 3.9 becomes 3.
        const bool four = EqualsIgnoreCase(name, "lanczos4");
        resampler.param_a = four ? 4.0 : std::trunc(param1.value_or(3.0));
    }
    return resampler;
}
