/*
 * Creates a filter from a gamma and a fixed value. Deep clips hand both numbers to the planar
 * filter; 8-bit clips use an identity luma curve and a chroma table from maps kept in the script
 * environment, so that calls in one environment share them.
 */
#include <memory>

#include "matching/match_curve.h"
#include "plugin/clip_formats.h"
#include "plugin/frameserver/filters/planar_apply_polar_curves.h"
#include "plugin/frameserver/filters/yv12_apply_polar_curves.h"
#include "plugin/function_table.h"
#include "plugin/matching_steps.h"
#include "plugin/saturation_maps.h"

using namespace avs25;

namespace {

constexpr const char* kSaturationMapsKey = "huemimic.SaturationGamma";

}  // namespace

// `data` refers to the environment's own slot, so maps made on the first call are found by later
// ones. The cast back from void holds only while nothing of another type is stored under this key.
SaturationMaps& EnvironmentSaturationMaps(IScriptEnvironment* env) {
    std::shared_ptr<void>& data = env->PluginData(kSaturationMapsKey);
    if (!data) data = std::make_shared<SaturationMaps>();
    return *static_cast<SaturationMaps*>(data.get());
}

AVSValue CreateSaturationGamma(AVSValue args, void*, IScriptEnvironment* env) {
    PClip clip = args[0].AsClip();
    const double gamma = args[1].AsFloat();
    const double fixed = args[2].AsFloat(127.0);
    const VideoInfo vi = clip->GetVideoInfo();
    const SampleFormat format = RequireFormat("SaturationGamma", FormatsTaken::kYUV, vi, env);
    if (format.IsDeep()) return new PlanarApplyPolarCurves(clip, gamma, fixed, env);
    const ChromaLookupTable table = EnvironmentSaturationMaps(env).Table(gamma, fixed);
    if (vi.IsYV12())
        return new YV12ApplyPolarCurves(clip, IdentityCurve(), table, kSaturationGammaFlags, env);
    return new PlanarApplyPolarCurves(clip, IdentityCurve(), table, kSaturationGammaFlags, env);
}
