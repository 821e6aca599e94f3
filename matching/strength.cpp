/*
 * Weakens a finished colour match by pulling curve entries towards their own index and radius
 * scales towards 1. The overloads for sets apply one shared template to each curve they hold,
 * while polar chroma is blended as radius scales, from which the 8-bit map is then built. The
 * strength is checked on the way into each blend, so a refused value throws before any result is
 * returned.
 */
#include "matching/strength.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "matching/match_curve.h"

namespace {

void CheckStrength(double strength) {
    const std::string refusal = StrengthRefusal("BlendWithIdentity", strength);
    if (!refusal.empty()) throw std::invalid_argument(refusal);
}

// The index is the input level, so an entry equal to its index stays put. With curve[100] = 140
// and strength 0.25 the entry becomes 100 + 0.25 * 40 = 110.
template <typename Entries>
Entries Blend(const Entries& curve, double strength) {
    CheckStrength(strength);
    Entries blended = curve;
    for (std::size_t x = 0; x < curve.size(); ++x) {
        const double level = static_cast<double>(x);
        // Between x and curve(x), so within the curve's range.
        blended[x] = static_cast<typename Entries::value_type>(
            std::round(level + strength * (static_cast<double>(curve[x]) - level)));
    }
    return blended;
}

}  // namespace

std::string StrengthRefusal(const std::string& function, double strength) {
    // Written as a test for acceptance so that NaN, which fails both comparisons, is refused too.
    if (strength >= 0.0 && strength <= 1.0) return "";
    std::ostringstream out;
    out << function << ": strength must be from 0 to 1, not " << strength;
    return out.str();
}

Curve BlendWithIdentity(const Curve& curve, double strength) { return Blend(curve, strength); }
DeepCurve BlendWithIdentity(const DeepCurve& curve, double strength) { return Blend(curve, strength); }

ChannelCurveSet BlendWithIdentity(const ChannelCurveSet& curves, double strength) {
    ChannelCurveSet blended;
    for (std::size_t k = 0; k < curves.size(); ++k) blended[k] = Blend(curves[k], strength);
    return blended;
}

DeepChannelCurveSet BlendWithIdentity(const DeepChannelCurveSet& curves, double strength) {
    DeepChannelCurveSet blended{curves.bits, {}};
    for (std::size_t k = 0; k < curves.curves.size(); ++k)
        blended.curves[k] = Blend(curves.curves[k], strength);
    return blended;
}

std::vector<RadiusScale> BlendWithIdentity(const std::vector<RadiusScale>& scales, double strength) {
    CheckStrength(strength);
    std::vector<RadiusScale> blended = scales;
    // 1 + (scale - 1) need not be the scale in floating point: the full match
    // is kept as it is.
    if (strength == 1.0) return blended;
    // A scale of 1.5 at strength 0.5 becomes 1.25.
    for (RadiusScale& entry : blended) entry.scale = 1.0 + strength * (entry.scale - 1.0);
    return blended;
}

DeepPolarCurveSet BlendWithIdentity(const DeepPolarCurveSet& curves, double strength) {
    DeepPolarCurveSet blended;
    blended.bits = curves.bits;
    blended.luma = Blend(curves.luma, strength);
    blended.radius_scales = BlendWithIdentity(curves.radius_scales, strength);
    // At full strength the given map is copied, not rebuilt.
    blended.chroma = strength == 1.0 ? curves.chroma : ChromaMapOfScales(blended.radius_scales);
    return blended;
}

PolarCurveSet MatchPolarCurves(const PolarHistogram& source, const PolarHistogram& target, double strength) {
    PolarCurveSet curves;
    curves.luma = Blend(MatchCurve(source.luma, target.luma), strength);
    // Blending the scales before building the map means each chroma offset is rounded only once.
    curves.chroma =
        ChromaMapOfScales(BlendWithIdentity(MatchRadiusScales(source.chroma, target.chroma), strength));
    return curves;
}
