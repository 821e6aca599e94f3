// The deep reference checked against our own frame server at 8 bits, 4:2:0,
// where the plug-in's results are known good: the files huemimic writes
// must be the reference's histograms and curves, and its frames the
// reference's frames.
#include "tests/host_integration/deep_reference.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "tests/support/raw_clip.h"
#include "tests/support/test_support.h"

namespace dr = deep_reference;

namespace {

// Chroma rows of odd width (19 samples).
constexpr int kWidth = 38, kHeight = 22;

RawClip Clip() { return MakeSmoothClip(Yuv420(8), kWidth, kHeight, 3, ClipLook()); }

RawClip Reference() { return MakeSmoothClip(Yuv420(8), kWidth, kHeight, 2, ReferenceLook()); }

// A channel histogram file as the plug-in prints one: %g, tab after each value.
std::string HistogramText(const dr::ChannelLevels& levels) {
    std::string text;
    char value[32];
    for (std::size_t k = 0; k < 3; ++k) {
        text += std::string(1, "YUV"[k]) + "\t";
        for (const double fraction : levels[k]) {
            std::snprintf(value, sizeof value, "%g\t", fraction);
            text += value;
        }
        text += "\n";
    }
    return text;
}

const char* const kMeasure = R"(c = RawSource("c.yuv", 38, 22)
r = RawSource("r.yuv", 38, 22)
c.WriteHistogram("c.hist")
c.WriteHistogram("c2.hist", every=2)
r.WriteHistogram("r.hist")
c.WritePolarHistogram("c.polar")
r.WritePolarHistogram("r.polar")
x = WriteHuemimicCurve("m.curves", "c.hist", "r.hist")
)";

struct OurRun {
    ScratchDirectory dir;
    RawClip clip = Clip();
    RawClip reference = Reference();
    CommandOutcome outcome;
    std::string Text(const std::string& name) const { return ReadFile(dir.Path(name)); }
};

// Measures both clips and outputs `last`, a clip expression, as raw planes.
void RunOurs(OurRun& run, const std::string& last) {
    WriteFile(run.dir.Path("c.yuv"), EncodeRaw(run.clip));
    WriteFile(run.dir.Path("r.yuv"), EncodeRaw(run.reference));
    // Targets of more bins than the clip's: the reference's look at 10 and 16 bits.
    for (const int bits : {10, 16}) {
        RawFormat deep = run.reference.format;
        deep.bits = bits;
        const RawClip clip = MakeSmoothClip(deep, kWidth, kHeight, 2, ReferenceLook());
        WriteFile(run.dir.Path("r" + std::to_string(bits) + ".hist"),
                  HistogramText(dr::ChannelHistogram(clip)));
    }
    WriteFile(run.dir.Path("job.avs"), std::string(kMeasure) + last + "\n");
    run.outcome = RunHuemimic(run.dir.Root(), "-c raw job.avs out.raw");
}

TEST(DeepReference, HistogramsAndCurvesAreThoseOurFrameServerWrites) {
    OurRun run;
    RunOurs(run, "c");
    TRACE_RUN(run.outcome);
    ASSERT_EQ(run.outcome.status, 0);

    struct Case {
        const char* file;
        const RawClip* clip;
        int every;
    };
    for (const Case& c :
         {Case{"c.hist", &run.clip, 1}, Case{"c2.hist", &run.clip, 2}, Case{"r.hist", &run.reference, 1}}) {
        SCOPED_TRACE(c.file);
        const std::vector<dr::Row> rows = dr::ParseHistogramText(run.Text(c.file));
        ASSERT_EQ(rows.size(), 3u);
        const dr::ChannelLevels expected = dr::ChannelHistogram(*c.clip, c.every);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(rows[k].label, std::string(1, "YUV"[k]));
            EXPECT_EQ(dr::RowDifference(rows[k].values, expected[k]), "") << "row " << k;
        }
    }
    for (const auto& [file, clip] : {std::pair{"c.polar", &run.clip}, std::pair{"r.polar", &run.reference}}) {
        SCOPED_TRACE(file);
        const std::vector<dr::Row> rows = dr::ParseHistogramText(run.Text(file));
        ASSERT_EQ(rows.size(), 2u);
        const dr::PolarHistogram expected = dr::MeasurePolar(*clip);
        EXPECT_EQ(dr::RowDifference(rows[0].values, expected.luma), "") << "luma";
        EXPECT_EQ(dr::RowDifference(rows[1].values, expected.chroma), "") << "chroma";
    }

    // The curves from the files as written, not from the exact fractions.
    const dr::ChannelLevels source = dr::ReadChannelHistogram(run.Text("c.hist"));
    const dr::ChannelLevels target = dr::ReadChannelHistogram(run.Text("r.hist"));
    const auto curves = dr::ParseCurveText(run.Text("m.curves"));
    for (std::size_t k = 0; k < 3; ++k) {
        const std::vector<int> expected = dr::MatchLevels(source[k], target[k]);
        EXPECT_EQ(curves[k], expected) << "curve " << k;
        // A curve that is the identity, or one level up, would pass a weak check.
        int moved = 0;
        for (int level = 0; level < 256; ++level) moved += std::abs(expected[level] - level) > 1;
        EXPECT_GT(moved, 50) << "the reference's look differs too little in channel " << k;
    }
}

TEST(DeepReference, FramesAreThoseOurFrameServerMakes) {
    struct Case {
        const char* what;
        std::string last;  // the script's output clip, after measuring
        std::function<RawClip(const OurRun&)> reference;
        // The polar and saturation chroma are one rounding of a product of
        // doubles: the reference forms the scale in one way (new radius over
        // old, times the offset; pow(s, gamma) / s with s = radius / fixed),
        // and the plug-in may form it in another (a reciprocal, a table), so
        // an offset that lands within an ulp of a half may round either way.
        std::array<int, 3> tolerance;
    };
    const Case cases[] = {
        {"Huemimic",
         "c.Huemimic(\"c.hist\", \"r.hist\")",
         [](const OurRun& run) { return dr::Huemimic(run.clip, run.Text("c.hist"), run.Text("r.hist")); },
         {0, 0, 0}},
        {"Huemimic, U kept",
         "c.Huemimic(\"c.hist\", \"r.hist\", affectsecond=false)",
         [](const OurRun& run) {
             return dr::Huemimic(run.clip, run.Text("c.hist"), run.Text("r.hist"), {true, false, true});
         },
         {0, 0, 0}},
        {"Huemimic to the histogram of every other frame",
         "c.Huemimic(\"c.hist\", \"c2.hist\")",
         [](const OurRun& run) { return dr::Huemimic(run.clip, run.Text("c.hist"), run.Text("c2.hist")); },
         {0, 0, 0}},
        {"PolarHuemimic",
         "c.PolarHuemimic(\"c.polar\", \"r.polar\")",
         [](const OurRun& run) {
             return dr::PolarHuemimic(run.clip, run.Text("c.polar"), run.Text("r.polar"));
         },
         {0, 1, 1}},
        {"PolarHuemimic backwards, luma kept",
         "r.PolarHuemimic(\"r.polar\", \"c.polar\", affectfirst=false)",
         [](const OurRun& run) {
             return dr::PolarHuemimic(run.reference, run.Text("r.polar"), run.Text("c.polar"), false, true);
         },
         {0, 1, 1}},
        {"SaturationGamma",
         "c.SaturationGamma(0.6, fixed=90)",
         [](const OurRun& run) { return dr::SaturationGamma(run.clip, 0.6, 90); },
         {0, 1, 1}},
        {"SaturationGamma, default fixed",
         "r.SaturationGamma(2)",
         [](const OurRun& run) { return dr::SaturationGamma(run.reference, 2); },
         {0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OurRun run;
        RunOurs(run, c.last);
        TRACE_RUN(run.outcome);
        ASSERT_EQ(run.outcome.status, 0);
        const RawClip expected = c.reference(run);
        const RawClip ours = DecodeRaw(Yuv420(8), kWidth, kHeight, run.Text("out.raw"));
        EXPECT_EQ(dr::ClipDifference(ours, expected, c.tolerance), "");
        // The job changed the clip: a filter that passed it through would fail above only by luck.
        const RawClip& input = c.last[0] == 'r' ? run.reference : run.clip;
        EXPECT_NE(dr::ClipDifference(ours, input, {0, 0, 0}), "");
    }
}

// What the frame server cannot show at 8 bits: pairs brought to the 8-bit
// grid, and scales between grid radii.
TEST(DeepReference, RoundsDeepPairsAndInterpolatesScales) {
    RawClip clip = MakeSmoothClip(Yuv444(10), 4, 1, 1, RawLook{});
    // Rounded to nearest: 513 and 514 are 128.25 and 128.5; 1023 rounds past 255.
    const int pairs[4][2] = {{513, 514}, {1023, 2}, {1, 0}, {514, 513}};
    for (int x = 0; x < 4; ++x) {
        clip.frames[0].planes[1].samples[static_cast<std::size_t>(x)] =
            static_cast<std::uint16_t>(pairs[x][0]);
        clip.frames[0].planes[2].samples[static_cast<std::size_t>(x)] =
            static_cast<std::uint16_t>(pairs[x][1]);
    }
    const dr::PolarHistogram polar = dr::MeasurePolar(clip);
    ASSERT_EQ(polar.luma.size(), 1024u);
    for (const auto& [u, v] : {std::pair{128, 129}, std::pair{255, 1}, std::pair{0, 0}, std::pair{129, 128}})
        EXPECT_EQ(polar.chroma[static_cast<std::size_t>(u * 256 + v)], 0.25) << u << ", " << v;

    const dr::RadiusScales scales{{1.0, std::sqrt(2.0), 2.0}, {3.0, 5.0, 9.0}};
    EXPECT_EQ(dr::ScaleAt(scales, 0.25), 3.0);
    EXPECT_EQ(dr::ScaleAt(scales, 1.0), 3.0);
    EXPECT_EQ(dr::ScaleAt(scales, std::sqrt(2.0)), 5.0);
    EXPECT_DOUBLE_EQ(dr::ScaleAt(scales, 1.75), 5.0 + 4.0 * (1.75 - std::sqrt(2.0)) / (2.0 - std::sqrt(2.0)));
    EXPECT_EQ(dr::ScaleAt(scales, 7.0), 9.0);

    EXPECT_EQ(dr::ScaleOffset(-3, 0.5, 10), -2);  // halves away from zero
    EXPECT_EQ(dr::ScaleOffset(3, 0.5, 10), 2);
    EXPECT_EQ(dr::ScaleOffset(300, 2.0, 10), 511);
    EXPECT_EQ(dr::ScaleOffset(-300, 2.0, 10), -512);
    EXPECT_EQ(dr::ScaleOffset(0, std::nan(""), 16), 0);
}

}  // namespace
