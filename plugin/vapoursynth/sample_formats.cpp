#include "plugin/vapoursynth/sample_formats.h"

#include <optional>
#include <string>

#include "core/value_names.h"
#include "kernels/amp_depth.h"

namespace vapoursynth {

namespace {

bool IsTakenSubsampling(const VSVideoFormat& format) {
    if (format.subSamplingH == 0)
        return format.subSamplingW == 0 || format.subSamplingW == 1;  // 4:4:4, 4:2:2
    return format.subSamplingW == 1 && format.subSamplingH == 1;      // 4:2:0
}

const char* Accepted(FormatsTaken taken) {
    static constexpr ValueName<FormatsTaken, const char*> kAccepted[] = {
        {FormatsTaken::kYUVOrRGB,
         "YUV (4:2:0, 4:2:2 or 4:4:4) or RGB of 8 to 16 bits per sample, integer: YUV420P8 to "
         "YUV444P16, RGB24 to RGB48"},
        {FormatsTaken::kYUV,
         "YUV (4:2:0, 4:2:2 or 4:4:4) of 8 to 16 bits per sample, integer: YUV420P8 to YUV444P16"},
        {FormatsTaken::kEightBitYUVOrRGB,
         "YUV (4:2:0, 4:2:2 or 4:4:4) or RGB of 8 bits: YUV420P8, YUV422P8, YUV444P8, RGB24"},
        {FormatsTaken::kRGB, "RGB of 8 to 16 bits per sample, integer: RGB24 to RGB48"},
    };
    return LookUp(kAccepted, taken, "");
}

std::string FormatName(const VSVideoFormat& format, const VSAPI* vsapi) {
    char name[32] = {};
    if (vsapi->getVideoFormatName(&format, name) == 0) return "of an unknown format";
    return name;
}

// The format's samples as the computation sees them, or nothing for a format
// no function takes (float, gray, other subsamplings, deeper, undefined).
std::optional<SampleFormat> SampleFormatOf(const VSVideoFormat& format) {
    if (format.sampleType != stInteger || format.bitsPerSample < 8 || format.bitsPerSample > 16) return {};
    if (format.bytesPerSample != (format.bitsPerSample > 8 ? 2 : 1) || format.numPlanes != 3) return {};
    if (format.colorFamily == cfRGB) return SampleFormat{SampleLayout::kPlanarRGB, format.bitsPerSample};
    if (format.colorFamily == cfYUV && IsTakenSubsampling(format))
        return SampleFormat{SampleLayout::kPlanarYUV, format.bitsPerSample};
    return {};
}

// "<function> requires ...; this clip is <name>.": what the function takes,
// and `name`, the clip's format as VapourSynth names it. For ApplyAMP this is
// the refusal of a layout it never takes; a deeper clip is refused by depth.
std::string FormatRefusal(const char* function, FormatsTaken taken, const std::string& name) {
    return std::string(function) + " requires " + Accepted(taken) + "; this clip is " + name + ".";
}

}  // namespace

SampleFormat TakeClipFormat(const char* function, FormatsTaken taken, const VSVideoInfo& vi,
                            const VSAPI* vsapi, CreatorHost* env) {
    // ApplyAMP takes the layouts of the others at 8 bits: a deeper clip of
    // them is refused for its depth, anything else for its layout.
    // A clip whose frames differ in format has none of its own to name.
    if (vi.format.colorFamily == cfUndefined)
        env->ThrowError((std::string(function) +
                         ": the clip's format varies between frames; give it one format, e.g. with resize.")
                            .c_str());
    const bool eight_bits_only = taken == FormatsTaken::kEightBitYUVOrRGB;
    const std::optional<SampleFormat> format = SampleFormatOf(vi.format);
    if (!format || !Takes(eight_bits_only ? FormatsTaken::kYUVOrRGB : taken, *format)) {
        std::string refusal = FormatRefusal(function, taken, FormatName(vi.format, vsapi));
        if (format && taken == FormatsTaken::kRGB)
            refusal +=
                " Convert it with core.resize.Bicubic(clip, format=vs.RGB24, matrix_in_s=\"709\") "
                "first (RGB48 for deeper clips; the matrix it was made in).";
        env->ThrowError(refusal.c_str());
    }
    if (eight_bits_only && format->IsDeep()) env->ThrowError(ApplyAMPDepthRefusal(format->bits).c_str());
    return *format;
}

}  // namespace vapoursynth
