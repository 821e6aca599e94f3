// The names the conversions' arguments take, as AviSynth+ spells them, read
// into zimg's values: matrices (with the range they imply), chroma
// placements and chroma resamplers.
#pragma once

#include <zimg.h>

#include <optional>
#include <string>
#include <string_view>

// Which range the YUV side of a YUV <-> RGB conversion has, as the matrix
// name says it: Rec601 means limited YUV, PC.601 keeps the clip's range on
// both sides, "709:full" names it, a bare "709" leaves it to the defaults.
enum class MatrixRange { kAuto, kSame, kLimited, kFull };

struct MatrixChoice {
    zimg_matrix_coefficients_e matrix = ZIMG_MATRIX_ST170_M;  // Rec601, AviSynth+'s default
    MatrixRange range = MatrixRange::kAuto;
};

// Old names ("Rec601", "Rec709", "Rec2020", "PC.601", "PC.709", "PC.2020",
// also without the dot) and new ones ("601", "709", "2020", "170m", "470bg",
// "240m", "fcc", "470m", "ycgco", "2020ncl"), a new one optionally followed by
// ":limited", ":full", ":l", ":f", ":same" or ":auto"; any case. An empty name
// or "auto" is the default. nullopt when the name is not taken.
std::optional<MatrixChoice> ParseMatrix(std::string_view name);
inline constexpr const char* kMatrixNames =
    "Rec601, Rec709, Rec2020, PC.601, PC.709, PC.2020, or 601, 709, 2020, 170m, 470bg, 240m, fcc, 470m, "
    "ycgco, 2020ncl with an optional :limited, :full, :same or :auto";

// "mpeg2"/"left", "mpeg1"/"jpeg"/"center", "dv"/"top_left", "top",
// "bottom_left", "bottom"; any case. nullopt when not taken; an empty name
// or "auto" is nullopt in `is_default`.
std::optional<zimg_chroma_location_e> ParseChromaPlacement(std::string_view name, bool* is_default);
inline constexpr const char* kChromaPlacementNames =
    "MPEG2 (left), MPEG1 (jpeg, center), DV (top_left), top, bottom_left, bottom or auto";

// A chroma resampler with its parameters: param1 and param2 are bicubic's b
// and c (1/3 each by default) and lanczos's taps (3; lanczos4 is 4).
struct Resampler {
    zimg_resample_filter_e filter = ZIMG_RESIZE_BICUBIC;
    double param_a;
    double param_b;
};
// "point", "bilinear", "bicubic", "lanczos", "lanczos4", "spline16",
// "spline36", "spline64"; any case. nullopt when not taken.
std::optional<Resampler> ParseResampler(std::string_view name, std::optional<double> param1,
                                        std::optional<double> param2);
inline constexpr const char* kResamplerNames =
    "point, bilinear, bicubic, lanczos, lanczos4, spline16, spline36 or spline64";
