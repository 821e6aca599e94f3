// Our frame server's frame job filter on the planar formats beside YV12 and
// RGB32: every subsampling and planar RGB, at 8 to 16 bits, with the jobs
// of Huemimic, PolarHuemimic and SaturationGamma.
#include "plugin/frameserver/filters/frame_job_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "matching/deep_polar_matching.h"
#include "matching/match_curve.h"
#include "matching/saturation_map.h"
#include "plugin/frame_job_steps.h"
#include "plugin/saturation_maps.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// A row of the table below. The size is that of the full planes and must suit the subsampling:
// YV16 at 38 by 5 has chroma rows of 19 samples, and YUV420P10 at 38 by 6 has chroma planes of 19
// by 3, while formats without subsampling can have 37 columns.
struct Format {
    const char* name;
    int pixel_type;
    int width;
    int height;
};

// Odd widths, and chroma rows of odd size, so that loops end on a tail.
const Format kFormats[] = {
    {"YV16", VideoInfo::CS_YV16, 38, 5},           {"YV24", VideoInfo::CS_YV24, 37, 5},
    {"RGBP8", VideoInfo::CS_RGBP8, 37, 5},         {"YUV420P10", VideoInfo::CS_YUV420P10, 38, 6},
    {"YUV422P12", VideoInfo::CS_YUV422P12, 38, 5}, {"YUV444P16", VideoInfo::CS_YUV444P16, 37, 5},
    {"RGBP10", VideoInfo::CS_RGBP10, 37, 5},       {"RGBP16", VideoInfo::CS_RGBP16, 37, 3},
};

// The plane of each channel: blue, green, red for RGB, the order of an
// RGB32 pixel's bytes.
std::vector<int> ChannelPlaneIds(const VideoInfo& vi) {
    // Index k of this list goes with curve k and flag k in the tests, so another order would
    // compare a plane with some other channel's curve.
    if (vi.IsPlanarRGB()) return {PLANAR_B, PLANAR_G, PLANAR_R};
    return {PLANAR_Y, PLANAR_U, PLANAR_V};
}

// Only planar RGB is told apart: a clip of any other kind, even a packed one such as YUY2 or
// BGR32, gets a planar YUV job here. The refusal test relies on this to hand the filter a job its
// clip cannot meet.
SampleFormat PlanarFormat(const VideoInfo& vi, int bits) {
    return {vi.IsPlanarRGB() ? SampleLayout::kPlanarRGB : SampleLayout::kPlanarYUV, bits};
}

// The filter over Huemimic's job: curve k on channel k, as flagged.
PClip ChannelFilter(const PClip& clip, const DeepChannelCurveSet& curves, ChannelFlags flags,
                    IScriptEnvironment* env) {
    // The depth comes from the curves and not from the clip, so that 10-bit curves on a 16-bit
    // clip reach the filter's own check instead of being adjusted here.
    const SampleFormat format = PlanarFormat(clip->GetVideoInfo(), curves.bits);
    const KernelLevel level = ChooseKernelLevel();
    return new FrameJobFilter(clip, JobOf(format, level, ChannelCurveSteps(curves, flags, format, level)),
                              env);
}

// The filter over PolarHuemimic's job on planar YUV of the curves' depth.
PClip PolarFilter(const PClip& clip, const DeepPolarCurveSet& curves, IScriptEnvironment* env) {
    // The layout is fixed as planar YUV, which is why an RGBP12 clip with 12-bit curves is refused
    // here although ChannelFilter accepts it.
    const SampleFormat format{SampleLayout::kPlanarYUV, curves.bits};
    const KernelLevel level = ChooseKernelLevel();
    std::vector<PlaneStep> steps;
    // Above 8 bits luma and chroma are separate steps, a curve table and a scale by radius; at 8
    // bits one call makes the steps from a 256-entry curve and a table of chroma pairs.
    if (curves.bits > 8) {
        steps.push_back(DeepCurveStep{0, DeepCurveTable(curves.luma)});
        steps.push_back(ChromaScaleStep{curves.bits, MatchedRadiusScale(curves.radius_scales, level)});
    } else {
        Curve luma{};
        // The 8-bit curve must hold at least 256 entries, or this copy reads past its end.
        // DistinctCurves(8) gives exactly that many.
        std::copy(curves.luma.begin(), curves.luma.begin() + 256, luma.begin());
        steps = PolarCurveSteps(luma, ChromaLookupTable(curves.chroma), {}, level);
    }
    return new FrameJobFilter(clip, JobOf(format, level, std::move(steps)), env);
}

// SaturationGamma's job on planar YUV of `bits`: the power's scale deeper,
// the shared table at 8 bits.
PClip SaturationFilter(const PClip& clip, int bits, IScriptEnvironment* env) {
    // `bits` is the caller's choice and is not checked against the clip, so a test can ask for a
    // job of the wrong depth.
    const SampleFormat format{SampleLayout::kPlanarYUV, bits};
    const KernelLevel level = ChooseKernelLevel();
    std::vector<PlaneStep> steps;
    if (bits > 8) {
        steps.push_back(ChromaScaleStep{bits, SaturationRadiusScale(0.5, 127.0, level)});
    } else {
        // Luma is given the identity curve, which maps each value to itself, so only the chroma
        // table can change samples. The two numbers must equal those of the expected map in the
        // 8-bit test.
        steps = PolarCurveSteps(IdentityCurve(), SaturationMaps().Table(0.5, 127.0), {false, true}, level);
    }
    return new FrameJobFilter(clip, JobOf(format, level, std::move(steps)), env);
}

// The highest sample of a depth: 255 at 8 bits, 1023 at 10, 65535 at 16. All its bits are ones, so
// it serves as a mask too, wrapping sums into the range.
int Top(int bits) { return (1 << bits) - 1; }

// Distinct in every plane and position, over the whole range of the depth.
int Sample(int plane, int x, int y, int bits) { return (x * 977 + y * 3109 + plane * 40503) & Top(bits); }

// The depth is read from the clip's format, so callers only choose a pixel type. The frame number
// plays no part in the pattern, so the frames of a clip are alike.
PClip PatternClip(TestHost& host, const VideoInfo& vi) {
    const int bits = vi.BitsPerComponent();
    return MakeClip(&host.Env(), vi,
                    SamplesOf(bits, [bits](int p, int x, int y) { return Sample(p, x, y, bits); }));
}

// No entry is a fixed point, so a channel mapped when it should not be, or
// left when it should be mapped, shows in every sample.
DeepChannelCurveSet DistinctCurves(int bits) {
    DeepChannelCurveSet curves{bits, {}};
    const int top = Top(bits);
    for (int v = 0; v <= top; ++v) {
        // A fixed point would need 2v = top, and top is odd. At 10 bits 511 goes to 512 and 0 to
        // 1023.
        curves.curves[0].push_back(static_cast<std::uint16_t>(top - v));
        // Flipping the same four bits always changes the value, and as they lie in the low byte
        // the result stays in range at every depth: 0 goes to 90 and 90 to 0.
        curves.curves[1].push_back(static_cast<std::uint16_t>(v ^ 0x5a));
        // A shift that wraps at the top: at 8 bits 200 becomes 300, which the mask brings to 44.
        curves.curves[2].push_back(static_cast<std::uint16_t>((v + 100) & top));
    }
    return curves;
}

// Runs the seven flag sets that name at least one channel on each format. The expected planes come
// from the source frame and the curve tables alone, so they do not depend on the kernels under
// test.
TEST(FrameJobFilter, MapsExactlyTheFlaggedChannelsOfEveryLayoutAndDepth) {
    TestHost host;
    for (const Format& format : kFormats) {
        const VideoInfo vi = MakeVideoInfo(format.pixel_type, format.width, format.height, 2);
        const int bits = vi.BitsPerComponent();
        const PClip clip = PatternClip(host, vi);
        const DeepChannelCurveSet curves = DistinctCurves(bits);
        const std::vector<int> planes = ChannelPlaneIds(vi);
        for (int mask = 1; mask < 8; ++mask) {
            // Bit k of the mask flags channel k: mask 5 flags channels 0 and 2, which are blue and
            // red on planar RGB.
            const ChannelFlags flags{(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0};
            SCOPED_TRACE(std::string(format.name) + ", flags " + std::to_string(mask));
            const PClip filter = ChannelFilter(clip, curves, flags, &host.Env());
            const PVideoFrame in = clip->GetFrame(1, &host.Env());
            const PVideoFrame out = filter->GetFrame(1, &host.Env());
            for (std::size_t k = 0; k < 3; ++k) {
                // Starts as the source plane and stays so for an unflagged channel, which must
                // therefore come through unchanged.
                std::vector<int> expected = PlaneSamples(in, planes[k], bits);
                if ((mask >> k) & 1) {
                    // A sample is at most Top(bits) and each curve has Top(bits) + 1 entries, so
                    // the index stays in range.
                    for (int& sample : expected) sample = curves.curves[k][static_cast<std::size_t>(sample)];
                }
                EXPECT_EQ(PlaneSamples(out, planes[k], bits), expected) << "channel " << k;
            }
        }
    }
}

// The one flag set that the test above leaves out. With no curve to apply, the planes can be
// compared as raw bytes.
TEST(FrameJobFilter, WithNoFlagLeavesEveryPlane) {
    TestHost host;
    const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_YUV422P10, 38, 5, 1);
    const PClip clip = PatternClip(host, vi);
    const PClip filter = ChannelFilter(clip, DistinctCurves(10), {false, false, false}, &host.Env());
    const PVideoFrame in = clip->GetFrame(0, &host.Env()), out = filter->GetFrame(0, &host.Env());
    for (const int plane : {PLANAR_Y, PLANAR_U, PLANAR_V})
        EXPECT_EQ(PlaneBytes(out, plane), PlaneBytes(in, plane)) << "plane " << plane;
}

// SaturationGamma at 8 bits looks each pair up in the map, whatever the
// subsampling, and leaves luma alone.
TEST(FrameJobFilter, SaturationGammaLooksPairsUpInTheMapAt8Bits) {
    TestHost host;
    // The expected map is built directly, with the gamma that the call below passes.
    const ChromaMap map = SaturationChromaMap(0.5, 127.0);
    for (const int pixel_type : {VideoInfo::CS_YV16, VideoInfo::CS_YV24}) {
        const VideoInfo vi = MakeVideoInfo(pixel_type, 38, 5, 1);
        const PClip clip = PatternClip(host, vi);
        // Goes through the function's registered name, not through SaturationFilter above, so the
        // script call and its choice of job are tested too.
        const PClip filter = host.Call("SaturationGamma", {clip, 0.5}).AsClip();
        const PVideoFrame in = clip->GetFrame(0, &host.Env()), out = filter->GetFrame(0, &host.Env());
        EXPECT_EQ(PlaneBytes(out, PLANAR_Y), PlaneBytes(in, PLANAR_Y));
        const std::vector<int> u = PlaneSamples(in, PLANAR_U, 8), v = PlaneSamples(in, PLANAR_V, 8);
        std::vector<int> new_u, new_v;
        for (std::size_t i = 0; i < u.size(); ++i) {
            // The map is indexed by U first and V second, and gives both new values at once:
            // neither can be worked out from its own plane alone.
            const ChromaPair pair = map[static_cast<std::size_t>(u[i])][v[i]];
            new_u.push_back(pair.u);
            new_v.push_back(pair.v);
        }
        EXPECT_EQ(PlaneSamples(out, PLANAR_U, 8), new_u);
        EXPECT_EQ(PlaneSamples(out, PLANAR_V, 8), new_v);
    }
}

// Deeper: the neutral pair stays, luma is untouched, and a gamma below 1
// takes every weak colour further from neutral along its hue.
TEST(FrameJobFilter, SaturationGammaScalesDeepPairsKeepingTheirHue) {
    TestHost host;
    for (const int pixel_type : {VideoInfo::CS_YUV420P10, VideoInfo::CS_YUV444P16}) {
        const VideoInfo vi = MakeVideoInfo(pixel_type, 6, 2, 1);
        // At 10 bits neutral is 512 and an 8-bit unit is 4 levels; at 16 bits they are 32768 and
        // 256.
        const int bits = vi.BitsPerComponent(), neutral = 1 << (bits - 1), step = 1 << (bits - 8);
        // Offsets of 8-bit units (0, 0), (10, 0), (-6, 8), (3, -4), ... scaled to the depth.
        const PClip clip = MakeClip(&host.Env(), vi, SamplesOf(bits, [=](int plane, int x, int y) {
            // Adding x without the step gives luma values between whole 8-bit levels, such as 401
            // at 10 bits, so a loss of the low bits would show.
            if (plane == PLANAR_Y) return 100 * step + x;
            // Chosen by row and column. YUV420P10 at 6 by 2 has chroma planes of 3 by 1 and meets
            // only the first row; YUV444P16 meets both.
            const int offsets[2][3] = {{0, 10, -6}, {3, -20, 1}};
            // V's offset is half of U's, truncated towards zero, so the pairs are (0, 0), (10, 5),
            // (-6, -3), (3, 1), (-20, -10) and (1, 0) in 8-bit units.
            const int du = offsets[y % 2][x % 3], dv = plane == PLANAR_U ? 0 : du / 2;
            return neutral + (plane == PLANAR_U ? du : dv) * step;
        }));
        SCOPED_TRACE(bits);
        const PClip filter = SaturationFilter(clip, bits, &host.Env());
        const PVideoFrame in = clip->GetFrame(0, &host.Env()), out = filter->GetFrame(0, &host.Env());
        EXPECT_EQ(PlaneSamples(out, PLANAR_Y, bits), PlaneSamples(in, PLANAR_Y, bits));
        const std::vector<int> u = PlaneSamples(in, PLANAR_U, bits), v = PlaneSamples(in, PLANAR_V, bits);
        const std::vector<int> u2 = PlaneSamples(out, PLANAR_U, bits), v2 = PlaneSamples(out, PLANAR_V, bits);
        for (std::size_t i = 0; i < u.size(); ++i) {
            // Signed distances from neutral. The angles made of them are compared below without
            // wrapping at plus or minus pi, which works because no pair lies near it: (-6, -3) and
            // (-20, -10) are at about -2.68.
            const int du = u[i] - neutral, dv = v[i] - neutral, du2 = u2[i] - neutral, dv2 = v2[i] - neutral;
            // A neutral pair has no hue and cannot grow, so it is checked for staying exactly in
            // place and kept out of the checks below.
            if (du == 0 && dv == 0) {
                EXPECT_EQ(du2, 0);
                EXPECT_EQ(dv2, 0);
                continue;
            }
            // Squared radii give the same order as radii without a root. The largest input offset,
            // 20 * 256 = 5120 at 16 bits, squares to about 26 million, well within an int.
            EXPECT_GT(du2 * du2 + dv2 * dv2, du * du + dv * dv) << "pair " << i;
            // Each offset is rounded on its own, so the hue is kept to within that.
            EXPECT_NEAR(std::atan2(dv2, du2), std::atan2(dv, du), 0.05) << "pair " << i;
        }
    }
}

TEST(FrameJobFilter, RefusesClipsOfAnotherLayoutOrDepthThanItsJobs) {
    TestHost host;
    const char* const refusal = "Huemimic: FrameJobFilter requires a clip of its job's format.";
    // A clip's format and the depth of the curves offered to it, with whether each of the two jobs
    // must be accepted.
    struct Case {
        int pixel_type;
        int curve_bits;
        bool channel_taken, polar_taken;
    };
    const Case cases[] = {
        {VideoInfo::CS_YV24, 8, true, true},        {VideoInfo::CS_YUV422P10, 10, true, true},
        {VideoInfo::CS_RGBP12, 12, true, false},    {VideoInfo::CS_YUV444P16, 10, false, false},
        {VideoInfo::CS_YUV420P10, 8, false, false}, {VideoInfo::CS_YV16, 10, false, false},
        {VideoInfo::CS_Y10, 10, false, false},      {VideoInfo::CS_BGR32, 8, false, false},
        {VideoInfo::CS_YUY2, 8, false, false},      {VideoInfo::CS_BGR24, 8, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pixel_type) + " with curves of " + std::to_string(c.curve_bits) +
                     " bits");
        // The samples are all zero because no frame is asked for: the refusal has to come while
        // the filter is being made.
        const PClip clip = MakeClip(&host.Env(), MakeVideoInfo(c.pixel_type, 8, 4, 1),
                                    [](int, int, int) { return std::uint8_t{0}; });
        if (c.channel_taken) {
            EXPECT_NO_THROW(ChannelFilter(clip, DistinctCurves(c.curve_bits), {}, &host.Env()));
        } else {
            EXPECT_HOST_ERROR(ChannelFilter(clip, DistinctCurves(c.curve_bits), {}, &host.Env()), refusal);
        }
        // Only the depth and the luma curve are filled in. PolarFilter copies 256 luma entries at
        // 8 bits and so needs them; the chroma members keep their defaults, as nothing is
        // rendered.
        DeepPolarCurveSet curves;
        curves.bits = c.curve_bits;
        curves.luma = DistinctCurves(c.curve_bits).curves[0];
        if (c.polar_taken) {
            EXPECT_NO_THROW(PolarFilter(clip, curves, &host.Env()));
        } else {
            EXPECT_HOST_ERROR(PolarFilter(clip, curves, &host.Env()), refusal);
        }
    }
    // SaturationGamma's jobs: the power for 10-bit YUV, a shared 8-bit table
    // for 8-bit YUV.
    for (const int pixel_type : {VideoInfo::CS_RGBP10, VideoInfo::CS_Y16, VideoInfo::CS_BGR32,
                                 VideoInfo::CS_YV16, VideoInfo::CS_YUV444P10}) {
        // Each clip is offered both a 10-bit and an 8-bit job. YUV444P10 must pass only the first,
        // YV16 only the second, and the other three neither.
        SCOPED_TRACE(pixel_type);
        const PClip clip = MakeClip(&host.Env(), MakeVideoInfo(pixel_type, 8, 4, 1),
                                    [](int, int, int) { return std::uint8_t{0}; });
        const VideoInfo& vi = clip->GetVideoInfo();
        // A luma-only clip counts as YUV in AviSynth+ but has no chroma planes for the job, so it
        // is ruled out separately.
        const bool yuv = vi.IsYUV() && !vi.IsY();
        if (yuv && vi.BitsPerComponent() == 10) {
            EXPECT_NO_THROW(SaturationFilter(clip, 10, &host.Env()));
        } else {
            EXPECT_HOST_ERROR(SaturationFilter(clip, 10, &host.Env()), refusal);
        }
        if (yuv && vi.BitsPerComponent() == 8) {
            EXPECT_NO_THROW(SaturationFilter(clip, 8, &host.Env()));
        } else {
            EXPECT_HOST_ERROR(SaturationFilter(clip, 8, &host.Env()), refusal);
        }
    }
}

}  // namespace
