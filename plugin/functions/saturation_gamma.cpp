/*
 * Builds the SaturationGamma filter from an identity curve and a table for the given gamma and
 * fixed value, taken from the one SaturationMaps object that all calls in an environment share.
 */
#include <memory>

#include "matching/match_curve.h"
#include "plugin/filters/yv12_apply_polar_curves.h"
#include "plugin/function_table.h"
#include "plugin/matching_steps.h"
#include "plugin/saturation_maps.h"

using namespace avs25;

namespace {

constexpr const char* kSaturationMapsKey = "huemimic.SaturationGamma";

}  // namespace

SaturationMaps& EnvironmentSaturationMaps(IScriptEnvironment* env) {
    std::shared_ptr<void>& data = env->PluginData(kSaturationMapsKey);
    // Empty only until the first call; the shared_ptr<void> still remembers how to destroy a
    // SaturationMaps.
    if (!data) data = std::make_shared<SaturationMaps>();
    return *static_cast<SaturationMaps*>(data.get());
}

AVSValue CreateSaturationGamma(AVSValue args, void*, IScriptEnvironment* env) {
    PClip clip = args[0].AsClip();
    const double gamma = args[1].AsFloat();
    const double fixed = args[2].AsFloat(127.0);
    // Tested before the table is requested; I420 passes too.
    if (!clip->GetVideoInfo().IsYV12()) env->ThrowError("SaturationGamma requires YV12.");
    return new YV12ApplyPolarCurves(clip, IdentityCurve(), EnvironmentSaturationMaps(env).Table(gamma, fixed),
                                    kSaturationGammaFlags, env);
}
