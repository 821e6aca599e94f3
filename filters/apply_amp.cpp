/*
 * Builds a curve filter from a clip and a curve file. The clip's format is checked first, then the
 * file's bytes become one curve, copied into all three channel slots. The format then decides
 * which filter receives the set and which channels it changes.
 */
#include <cstddef>
#include <istream>
#include <string>

#include "plugin/filters/rgb_apply_curves.h"
#include "plugin/filters/yv12_apply_curves.h"
#include "plugin/function_table.h"
#include "plugin/input_file.h"

namespace {

constexpr const char* kFunction = "ApplyAMP";

// The first 256 bytes of the file; anything after them is ignored. A short or
// unreadable file is refused: padding the curve would ruin the output silently.
Curve ReadCurveMap(InputFile& file, IScriptEnvironment* env) {
    if (!file.IsOpen()) RaiseReadError(env, kFunction, "curve map file", file.Path(), file.Failure());
    Curve curve{};
    file.Stream().read(reinterpret_cast<char*>(curve.data()), static_cast<std::streamsize>(curve.size()));
    const auto got = static_cast<std::size_t>(file.Stream().gcount());
    // gcount() tells how many bytes the read delivered: a 100-byte file gives 100 and is reported
    // as too short, while bad() singles out a failed read from a plain early end.
    if (got < curve.size()) {
        if (file.Stream().bad()) {
            RaiseReadError(env, kFunction, "curve map file", file.Path(), "read error");
        }
        const std::string message = std::string(kFunction) + ": '" + file.Path() + "' holds " +
                                    std::to_string(got) + (got == 1 ? " byte" : " bytes") +
                                    "; a curve map file needs 256.";
        env->ThrowError(message.c_str());
    }
    return curve;
}

}  // namespace

AVSValue CreateApplyAMP(AVSValue args, void*, IScriptEnvironment* env) {
    PClip clip = args[0].AsClip();
    InputFile file(args[1].AsString(""), "ApplyAMP", env, /*binary=*/true);
    const VideoInfo vi = clip->GetVideoInfo();
    if (!vi.IsYV12() && !vi.IsRGB32()) env->ThrowError("ApplyAMP requires YV12 or RGB32.");

    const Curve curve = ReadCurveMap(file, env);
    const ChannelCurveSet curves{curve, curve, curve};
    // For YV12 only the first flag is set, so the other two copies of the curve are not applied;
    // RGB32 uses all three.
    if (vi.IsYV12()) return new YV12ApplyCurves(clip, curves, ChannelFlags{true, false, false}, env);
    return new RGBApplyCurves(clip, curves, ChannelFlags{true, true, true}, env);
}
