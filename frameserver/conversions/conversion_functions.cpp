/*
 * Builds the script's pixel format conversions on zimg. CreateConvertBits changes depth and range,
 * while CreateConversion serves eight functions that change subsampling or colour family, told
 * apart by a ConversionFunction row passed as user_data. Both check their arguments, fill a
 * ConversionPlan with the input format, output format and graph parameters, and hand it to Build,
 * which makes the filter and its description. When nothing would change they return the source
 * clip itself. The signature strings and the argument indexes in the code must stay in step.
 */
#include "frameserver/conversions/conversion_functions.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "frameserver/conversions/conversion_names.h"
#include "frameserver/conversions/zimg_conversion.h"
#include "frameserver/environment/messages.h"
#include "frameserver/environment/pixel_types.h"
#include "frameserver/environment/script_environment.h"

using namespace avs25;

namespace {

// CreateConvertBits reads these by position: bits is args[1], truerange 2, dither 3, dither_bits
// 4, fulls 5 and fulld 6.
constexpr const char* kConvertBitsSignature = "c[bits]i[truerange]b[dither]i[dither_bits]i[fulls]b[fulld]b";
// The index fields of the ConversionFunction rows follow the order of this string and the next
// two; a change here needs the same change there.
constexpr const char* kToSubsampledSignature =
    "c[interlaced]b[matrix]s[ChromaInPlacement]s[chromaresample]s[ChromaOutPlacement]s[param1]f[param2]f["
    "param3]f";
constexpr const char* kToYV24Signature =
    "c[interlaced]b[matrix]s[ChromaInPlacement]s[chromaresample]s[param1]f[param2]f[param3]f";
constexpr const char* kToRGBSignature =
    "c[matrix]s[interlaced]b[ChromaInPlacement]s[chromaresample]s[param1]f[param2]f[param3]f";

// The pixel type of a family, subsampling and depth; CS_UNKNOWN for none.
int PixelTypeOf(PixelFormat::Family family, int width_shift, int height_shift, int bits) {
    // 8-bit 4:2:0 is settled here, before the search below is tried.
    if (family == PixelFormat::kPlanarYUV && bits == 8 && width_shift == 1 && height_shift == 1)
        return VideoInfo::CS_YV12;
    // Walks the type numbers between the two constants and returns the first whose format matches,
    // so the result depends on how those constants are numbered.
    for (int type = VideoInfo::CS_YV16; type <= VideoInfo::CS_Y16; ++type) {
        const PixelFormat format = VideoInfo::FormatOf(type);
        if (format.family == family && format.bits == bits && format.width_shift == width_shift &&
            format.height_shift == height_shift)
            return type;
    }
    return VideoInfo::CS_UNKNOWN;
}

std::string SizeText(const VideoInfo& vi) {
    return std::to_string(vi.width) + "x" + std::to_string(vi.height);
}

// A range the clip does not state is taken as full for RGB and limited for everything else.
zimg_pixel_range_e RangeOf(ColourRange range, const VideoInfo& vi) {
    if (range == ColourRange::kFull) return ZIMG_RANGE_FULL;
    if (range == ColourRange::kLimited) return ZIMG_RANGE_LIMITED;
    return vi.IsRGB() ? ZIMG_RANGE_FULL : ZIMG_RANGE_LIMITED;
}

// Y4M's 4:2:0 C tags name the siting of 8-bit 4:2:0; without one, chroma sits
// at the left (MPEG-2), as in AviSynth+ and VapourSynth.
zimg_chroma_location_e LocationOfSiting(const std::string& siting) {
    if (siting == "420jpeg") return ZIMG_CHROMA_CENTER;
    if (siting == "420paldv") return ZIMG_CHROMA_TOP_LEFT;
    return ZIMG_CHROMA_LEFT;
}

std::string SitingOfLocation(zimg_chroma_location_e location) {
    switch (location) {
        case ZIMG_CHROMA_CENTER:
            return "420jpeg";
        case ZIMG_CHROMA_LEFT:
            return "420mpeg2";
        case ZIMG_CHROMA_TOP_LEFT:
            return "420paldv";
        default:
            return "";  // Y4M has no tag for it
    }
}

// Tells whether chroma siting matters: 4:4:4 has both shifts at 0 and gives false, as does any
// family but planar YUV.
bool Subsampled(const VideoInfo& vi) {
    const PixelFormat format = vi.Format();
    return format.family == PixelFormat::kPlanarYUV && (format.width_shift != 0 || format.height_shift != 0);
}

// The description of a conversion's result: what the source said of
// interlacing and aspect, with the range and siting the conversion gave it.
VideoDescription DescriptionAfter(const VideoDescription& source, const VideoInfo& out,
                                  const zimg_image_format& out_format, bool keep_siting) {
    VideoDescription description = source;
    // A range the source did not state stays unstated while it is the one a
    // reader assumes for the result's family.
    const zimg_pixel_range_e assumed = out.IsRGB() ? ZIMG_RANGE_FULL : ZIMG_RANGE_LIMITED;
    // An unstated clip turned into full-range YUV is marked full, since a reader would assume
    // limited; turned into limited YUV it stays unstated.
    if (source.range != ColourRange::kUnknown || out_format.pixel_range != assumed)
        description.range =
            out_format.pixel_range == ZIMG_RANGE_FULL ? ColourRange::kFull : ColourRange::kLimited;
    // Only 8-bit 4:2:0 has a siting tag; a depth change keeps the source's.
    if (!out.IsYV12())
        description.chroma_siting = "";
    else if (!keep_siting)
        description.chroma_siting = SitingOfLocation(out_format.chroma_location);
    return description;
}

AVSValue Build(IScriptEnvironment* env, const char* function, const PClip& clip, const VideoInfo& out_vi,
               const ConversionPlan& plan, bool keep_siting) {
    const VideoDescription description =
        DescriptionAfter(DescriptionOf(*clip), out_vi, plan.out, keep_siting);
    // The filter's constructor can fail with a runtime_error when zimg rejects the plan. Catching
    // it here turns that into a script error that names the function, at creation and not at the
    // first frame.
    try {
        return AVSValue(PClip(new ZimgConversion(clip, out_vi, plan, description)));
    } catch (const std::runtime_error& error) {
        Raise(env, function, "zimg cannot make this conversion: " + std::string(error.what()));
    }
}

// Keeps a parameter that was left out apart from one given as 0, which ParseResampler could not
// tell from a plain number.
std::optional<double> OptionalFloat(const AVSValue& value) {
    return value.Defined() ? std::optional<double>(value.AsFloat()) : std::nullopt;
}

std::string DepthRefusal(int bits) {
    return "bits=" + std::to_string(bits) + " is not taken; the depths are 8, 10, 12, 14 and 16" +
           (bits == 9    ? " (9-bit types are not taken)"
            : bits == 32 ? " (float types are not taken)"
                         : "");
}

AVSValue CreateConvertBits(AVSValue args, void*, IScriptEnvironment* env) {
    constexpr const char* kName = "ConvertBits";
    const PClip clip = args[0].AsClip();
    const VideoInfo& vi = clip->GetVideoInfo();
    if (!vi.IsPlanar() && !vi.IsRGB32())
        Raise(env, kName,
              "takes planar YUV, planar RGB or grey of 8 to 16 bits, or RGB32, not " +
                  PixelTypeName(vi.pixel_type));
    const int source_bits = vi.BitsPerComponent();
    // Without bits the depth stays as it is, so a call can change the range alone through fulls
    // and fulld.
    const int bits = args[1].AsInt(source_bits);
    if (bits != 8 && bits != 10 && bits != 12 && bits != 14 && bits != 16)
        Raise(env, kName, DepthRefusal(bits));
    if (vi.IsRGB32() && bits != 8)
        Raise(env, kName,
              "RGB32 stays at 8 bits (RGB64 is not taken); ConvertToPlanarRGB() first for " +
                  std::to_string(bits) + "-bit planar RGB");
    // truerange=true passes and has no further effect.
    if (args[2].Defined() && !args[2].AsBool())
        Raise(env, kName, "truerange=false (the samples kept, only the type changed) is not taken");
    const int dither = args[3].AsInt(-1);
    if (dither != -1 && dither != 0 && dither != 1)
        Raise(env, kName,
              "dither=" + std::to_string(dither) +
                  " is not taken; it is -1 (none), 0 (ordered) or 1 (Floyd-Steinberg error diffusion)");
    // Equal depths get past this test; the dither is dropped further down.
    if (dither >= 0 && bits > source_bits) Raise(env, kName, "dithering is allowed only for scale down");
    // A dither_bits equal to bits asks for nothing beyond the plain conversion, so it is let
    // through.
    if (args[4].Defined() && args[4].AsInt() != bits)
        Raise(env, kName,
              "dither_bits=" + std::to_string(args[4].AsInt()) + " is not taken; zimg dithers to bits (" +
                  std::to_string(bits) + ")");

    const VideoDescription description = DescriptionOf(*clip);
    ConversionPlan plan;
    plan.in = ImageFormatOf(vi);
    // fulls overrides what the clip says of itself; without it the clip's stated range counts,
    // then the default of its family.
    plan.in.pixel_range = args[5].Defined() ? (args[5].AsBool() ? ZIMG_RANGE_FULL : ZIMG_RANGE_LIMITED)
                                            : RangeOf(description.range, vi);
    // The siting tag is read for YV12 alone; other subsampled formats are taken as left-sited.
    if (Subsampled(vi))
        plan.in.chroma_location =
            vi.IsYV12() ? LocationOfSiting(description.chroma_siting) : ZIMG_CHROMA_LEFT;
    VideoInfo out_vi = vi;
    const PixelFormat format = vi.Format();
    // RGB32 keeps the type copied from the source, its depth having been held to 8 above.
    if (!vi.IsRGB32())
        out_vi.pixel_type = PixelTypeOf(format.family, format.width_shift, format.height_shift, bits);
    plan.out = ImageFormatOf(out_vi);
    // Falls back to the input range after fulls was applied, so fulls by itself relabels the
    // source without changing its range: 10 to 8 bits with fulls=true gives full-range output.
    plan.out.pixel_range =
        args[6].Defined() ? (args[6].AsBool() ? ZIMG_RANGE_FULL : ZIMG_RANGE_LIMITED) : plan.in.pixel_range;
    // The same location on both sides keeps chroma from being shifted by a depth change.
    plan.out.chroma_location = plan.in.chroma_location;
    // Equal depth is not enough to stop here: fulls=false with fulld=true still has samples to
    // rescale.
    if (bits == source_bits && plan.in.pixel_range == plan.out.pixel_range) return AVSValue(clip);
    // As in AviSynth+, a conversion to the same depth is never dithered.
    const zimg_dither_type_e dither_type = bits == source_bits ? ZIMG_DITHER_NONE
                                           : dither == 0       ? ZIMG_DITHER_ORDERED
                                           : dither == 1       ? ZIMG_DITHER_ERROR_DIFFUSION
                                                               : ZIMG_DITHER_NONE;
    // The picture size and subsampling stay the same, so the cheapest filter will do, and NAN
    // leaves its parameters at zimg's defaults.
    plan.params = GraphParameters(ZIMG_RESIZE_POINT, NAN, NAN, dither_type);
    return Build(env, kName, clip, out_vi, plan, true);
}

// YV12, YV16 and YV24 are 8-bit, as in AviSynth+; ConvertToYUV420, 422 and
// 444 keep the source's depth.
enum class Target { kYV12, kYV16, kYV24, kYUV420, kYUV422, kYUV444, kPlanarRGB, kRGB32 };

// One row for each script function. The rows are constants of static storage, so the pointers
// registered as user_data stay valid. A chroma_out of -1 means the function has no such argument,
// and param2 is read at param1 + 1.
struct ConversionFunction {
    const char* name;
    Target target;
    // Where the arguments are: AviSynth+ puts matrix first for RGB targets,
    // and only the 4:2:0 and 4:2:2 targets have ChromaOutPlacement.
    int interlaced, matrix, chroma_in, resampler, chroma_out, param1;
};

constexpr ConversionFunction kToYV12{"ConvertToYV12", Target::kYV12, 1, 2, 3, 4, 5, 6};
constexpr ConversionFunction kToYV16{"ConvertToYV16", Target::kYV16, 1, 2, 3, 4, 5, 6};
constexpr ConversionFunction kToYV24{"ConvertToYV24", Target::kYV24, 1, 2, 3, 4, -1, 5};
constexpr ConversionFunction kToYUV420{"ConvertToYUV420", Target::kYUV420, 1, 2, 3, 4, 5, 6};
constexpr ConversionFunction kToYUV422{"ConvertToYUV422", Target::kYUV422, 1, 2, 3, 4, 5, 6};
constexpr ConversionFunction kToYUV444{"ConvertToYUV444", Target::kYUV444, 1, 2, 3, 4, -1, 5};
// The RGB rows swap the first two indexes, because kToRGBSignature has matrix before interlaced.
constexpr ConversionFunction kToPlanarRGB{"ConvertToPlanarRGB", Target::kPlanarRGB, 2, 1, 3, 4, -1, 5};
constexpr ConversionFunction kToRGB32{"ConvertToRGB32", Target::kRGB32, 2, 1, 3, 4, -1, 5};

// The pixel type a source becomes, CS_UNKNOWN when the function does not take it.
int TargetType(Target target, const VideoInfo& vi) {
    const bool eight_bit_source = (vi.IsPlanar() && !vi.IsY() && vi.BitsPerComponent() == 8) || vi.IsRGB32();
    // Holds for planar YUV and planar RGB of any depth, 8 bits included; it differs from the line
    // above in setting no depth limit and in leaving RGB32 to the cases below.
    const bool deep_source = vi.IsPlanar() && !vi.IsY();
    switch (target) {
        case Target::kYV12:
            return eight_bit_source ? VideoInfo::CS_YV12 : VideoInfo::CS_UNKNOWN;
        case Target::kYV16:
            return eight_bit_source ? VideoInfo::CS_YV16 : VideoInfo::CS_UNKNOWN;
        case Target::kYV24:
            return eight_bit_source ? VideoInfo::CS_YV24 : VideoInfo::CS_UNKNOWN;
        case Target::kYUV420:
        case Target::kYUV422:
        case Target::kYUV444: {
            if (!deep_source && !vi.IsRGB32()) return VideoInfo::CS_UNKNOWN;
            const int width_shift = target == Target::kYUV444 ? 0 : 1;
            const int height_shift = target == Target::kYUV420 ? 1 : 0;
            // The source's depth carries over: 10-bit planar RGB with shifts 1 and 1 becomes
            // 10-bit 4:2:0.
            return PixelTypeOf(PixelFormat::kPlanarYUV, width_shift, height_shift, vi.BitsPerComponent());
        }
        case Target::kPlanarRGB:
            if (vi.IsRGB32()) return VideoInfo::CS_RGBP8;
            return deep_source ? PixelTypeOf(PixelFormat::kPlanarRGB, 0, 0, vi.BitsPerComponent())
                               : VideoInfo::CS_UNKNOWN;
        case Target::kRGB32:
            // The result is 8-bit whatever the depth of the source, so this target needs no
            // ConvertBits first.
            return deep_source || vi.IsRGB32() ? VideoInfo::CS_BGR32 : VideoInfo::CS_UNKNOWN;
    }
    return VideoInfo::CS_UNKNOWN;
}

// Wording for the refusal message; it has to agree with what TargetType accepts.
const char* TakenFormats(Target target) {
    if (target == Target::kYV12 || target == Target::kYV16 || target == Target::kYV24)
        return "8-bit YV12, I420, YV16, YV24, RGBP8 or RGB32";
    return "planar YUV (4:2:0, 4:2:2 or 4:4:4) or planar RGB of 8 to 16 bits, or RGB32";
}

// Runs in a fixed order: the target type, the arguments, the early return, the size limits, then
// the plan. The refusals come before Build, so no zimg graph is made for a call that fails them.
AVSValue CreateConversion(AVSValue args, void* user_data, IScriptEnvironment* env) {
    const ConversionFunction& function = *static_cast<const ConversionFunction*>(user_data);
    const char* name = function.name;
    const PClip clip = args[0].AsClip();
    const VideoInfo& vi = clip->GetVideoInfo();
    const int out_type = TargetType(function.target, vi);
    if (out_type == VideoInfo::CS_UNKNOWN) {
        // The hint is added just where a lower depth would help: a deep planar source that is not
        // grey. Grey is refused at any depth and gets no hint.
        const bool deep = vi.IsPlanar() && !vi.IsY() && vi.BitsPerComponent() > 8;
        Raise(env, name,
              std::string("takes ") + TakenFormats(function.target) + ", not " +
                  PixelTypeName(vi.pixel_type) + (deep ? "; ConvertBits(8) first" : ""));
    }

    // Every argument is checked, even where this source and target do not use it.
    const char* matrix_name = args[function.matrix].AsString("");
    const std::optional<MatrixChoice> matrix = ParseMatrix(matrix_name);
    if (!matrix)
        Raise(env, name, "matrix \"" + std::string(matrix_name) + "\" is not taken; it is " + kMatrixNames);
    // The flags tell a placement named by the script from one left out; in_default decides below
    // whether the clip's own siting tag may speak.
    bool in_default = true, out_default = true;
    const char* in_name = args[function.chroma_in].AsString("");
    const std::optional<zimg_chroma_location_e> in_location = ParseChromaPlacement(in_name, &in_default);
    if (!in_location)
        Raise(env, name,
              "ChromaInPlacement \"" + std::string(in_name) + "\" is not taken; it is " +
                  kChromaPlacementNames);
    // For functions without ChromaOutPlacement the empty name stands in, so that args is never
    // indexed with -1.
    const char* out_name = function.chroma_out >= 0 ? args[function.chroma_out].AsString("") : "";
    const std::optional<zimg_chroma_location_e> out_location = ParseChromaPlacement(out_name, &out_default);
    if (!out_location)
        Raise(env, name,
              "ChromaOutPlacement \"" + std::string(out_name) + "\" is not taken; it is " +
                  kChromaPlacementNames);
    const char* resampler_name = args[function.resampler].AsString("bicubic");
    const std::optional<Resampler> resampler = ParseResampler(
        resampler_name, OptionalFloat(args[function.param1]), OptionalFloat(args[function.param1 + 1]));
    if (!resampler)
        Raise(
            env, name,
            "chromaresample \"" + std::string(resampler_name) + "\" is not taken; it is " + kResamplerNames);
    // A placement left out is fine for any source; one that was named would have no effect here,
    // so it is refused.
    if (!in_default && !Subsampled(vi))
        Raise(env, name,
              "ChromaInPlacement is for 4:2:0 and 4:2:2 sources, not " + PixelTypeName(vi.pixel_type));

    VideoInfo out_vi = vi;
    out_vi.pixel_type = out_type;
    // Comes after the argument checks, so a misspelt matrix is reported even when the clip already
    // has the target format.
    if (out_vi.IsSameColorspace(vi)) return AVSValue(clip);
    const PixelFormat out_format = out_vi.Format();
    // The mask is 1 for a shift of 1, so a width of 641 is refused for 4:2:0; for a shift of 0 it
    // is 0 and any size passes.
    if ((vi.width & ((1 << out_format.width_shift) - 1)) != 0 ||
        (vi.height & ((1 << out_format.height_shift) - 1)) != 0)
        Raise(env, name,
              PixelTypeName(out_type) + " needs an even width" +
                  (out_format.height_shift ? " and height" : "") + ", not " + SizeText(vi));
    // As in AviSynth+, interlacing matters only where 4:2:0 chroma is
    // resampled; its fields are converted apart.
    const bool fields = args[function.interlaced].AsBool(false) && (vi.Is420() || out_vi.Is420());
    // Each field has half the rows and its 4:2:0 chroma half of those: 480 rows give fields of 240
    // with 120 chroma rows, while 482 would give fields of 241, which cannot be halved.
    if (fields && vi.height % 4 != 0)
        Raise(env, name,
              "interlaced 4:2:0 needs a height that is a multiple of 4, not " + std::to_string(vi.height));

    const VideoDescription description = DescriptionOf(*clip);
    ConversionPlan plan;
    plan.fields = fields;
    plan.in = ImageFormatOf(vi);
    plan.out = ImageFormatOf(out_vi);
    const zimg_pixel_range_e range_in = RangeOf(description.range, vi);
    // Staying within YUV or within RGB needs no matrix, so the one given is checked but not used,
    // and the range passes through unchanged.
    if (vi.IsRGB() == out_vi.IsRGB()) {
        plan.in.pixel_range = plan.out.pixel_range = range_in;
    } else {
        // AviSynth+'s rule: the matrix names the YUV side's range; RGB is full
        // unless it keeps the clip's (PC.*, ":same").
        const zimg_pixel_range_e default_out = out_vi.IsRGB() ? ZIMG_RANGE_FULL : ZIMG_RANGE_LIMITED;
        plan.in.pixel_range = range_in;
        plan.out.pixel_range = default_out;
        // Gives the output the input's range, so a limited YUV clip becomes limited RGB.
        if (matrix->range == MatrixRange::kSame) {
            plan.out.pixel_range = range_in;
        } else if (matrix->range != MatrixRange::kAuto) {
            // From RGB the named range sets the output; from YUV it replaces the range the clip
            // states for its input, and the RGB output stays full.
            const zimg_pixel_range_e named =
                matrix->range == MatrixRange::kFull ? ZIMG_RANGE_FULL : ZIMG_RANGE_LIMITED;
            (vi.IsRGB() ? plan.out.pixel_range : plan.in.pixel_range) = named;
        }
        (vi.IsRGB() ? plan.out.matrix_coefficients : plan.in.matrix_coefficients) = matrix->matrix;
    }
    // An explicit ChromaInPlacement wins over the YV12 siting tag, and left is the fallback for
    // the other subsampled formats.
    if (Subsampled(vi))
        plan.in.chroma_location = !in_default   ? *in_location
                                  : vi.IsYV12() ? LocationOfSiting(description.chroma_siting)
                                                : ZIMG_CHROMA_LEFT;
    if (Subsampled(out_vi)) plan.out.chroma_location = *out_location;
    plan.params =
        GraphParameters(resampler->filter, resampler->param_a, resampler->param_b, ZIMG_DITHER_NONE);
    // The last argument is false because chroma may have moved: for a YV12 result the siting tag
    // is rewritten from the output location.
    return Build(env, name, clip, out_vi, plan, false);
}

}  // namespace

// Picks each signature from the row itself: a chroma_out index means the subsampled form,
// otherwise the target decides between the RGB and the 4:4:4 form. A new row therefore needs
// indexes that match the signature chosen here.
void RegisterConversions(ScriptEnvironment& env) {
    env.AddFunction("ConvertBits", kConvertBitsSignature, CreateConvertBits, nullptr);
    for (const ConversionFunction* function :
         {&kToYV12, &kToYV16, &kToYV24, &kToYUV420, &kToYUV422, &kToYUV444, &kToPlanarRGB, &kToRGB32}) {
        const bool to_rgb = function->target == Target::kPlanarRGB || function->target == Target::kRGB32;
        const char* signature = function->chroma_out >= 0 ? kToSubsampledSignature
                                : to_rgb                  ? kToRGBSignature
                                                          : kToYV24Signature;
        // AddFunction takes a plain void*, so const is cast away here; CreateConversion casts the
        // pointer back to const and just reads the row.
        env.AddFunction(function->name, signature, CreateConversion,
                        const_cast<void*>(static_cast<const void*>(function)));
    }
}
