/*
 * Words the refusal of a clip whose format a function does not take, and returns an empty string
 * for one it does. Takes decides; the table here only describes each choice, so the two must be
 * changed together.
 */
#include "plugin/sample_format.h"

#include "core/value_names.h"
#include "kernels/amp_depth.h"

namespace {

const char* Taken(FormatsTaken taken) {
    static constexpr ValueName<FormatsTaken, const char*> kTaken[] = {
        {FormatsTaken::kYUVOrRGB,
         "planar YUV (4:2:0, 4:2:2 or 4:4:4) or planar RGB of 8 to 16 bits, or RGB32: YV12, I420, "
         "YV16, YV24, YUV420P10 to YUV444P16, RGBP8 to RGBP16, RGB32"},
        {FormatsTaken::kYUV,
         "planar YUV (4:2:0, 4:2:2 or 4:4:4) of 8 to 16 bits: YV12, I420, YV16, YV24, YUV420P10 to "
         "YUV444P16"},
        {FormatsTaken::kEightBitYUVOrRGB,
         "planar YUV (4:2:0, 4:2:2 or 4:4:4) or planar RGB of 8 bits, or RGB32: YV12, I420, YV16, "
         "YV24, RGBP8, RGB32"},
        {FormatsTaken::kRGB, "planar RGB of 8 to 16 bits, or RGB32: RGBP8 to RGBP16, RGB32"},
    };
    return LookUp(kTaken, taken, "");
}

}  // namespace

std::string AvisynthFormatRefusal(const char* function, FormatsTaken taken,
                                  const std::optional<SampleFormat>& format, const std::string& format_name,
                                  const std::string& advice) {
    // A clip without a known format is never taken and falls through to the general message,
    // described by format_name alone.
    if (format && Takes(taken, *format)) return "";
    // ApplyAMP takes every layout at 8 bits only: say so of a deeper clip.
    if (format && taken == FormatsTaken::kEightBitYUVOrRGB) return ApplyAMPDepthRefusal(format->bits);
    // The matrix is the user's to choose: the one the clip was made in.
    const std::string to_rgb = format && taken == FormatsTaken::kRGB
                                   ? " Convert it with ConvertToPlanarRGB(matrix=\"Rec709\") first (the "
                                     "matrix it was made in)."
                                   : "";
    // The caller's advice replaces the conversion hint. It is joined straight after the full stop,
    // so it must bring its own leading space, as the hint does.
    return std::string(function) + " requires " + Taken(taken) + "; this clip is " + format_name + "." +
           (advice.empty() ? to_rgb : advice);
}
