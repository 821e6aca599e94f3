// The deep reference checked against our own frame server at 8 bits, 4:2:0,
// where the plug-in's results are known good: the files huemimic writes
// must be the reference's histograms and curves, and its frames for every
// job the real hosts run the reference's frames.
#include "tests/host_integration/deep_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/host_integration/deep_host_jobs.h"
#include "tests/support/raw_clip.h"
#include "tests/support/test_support.h"

namespace dr = deep_reference;

namespace {

// The host tests' 8-bit 4:2:0 clips (kYuv420P8), chroma rows of odd width.
// Our RawSource reads a YV12 file as Y, V, U; these files hold Y, U, V,
// which is I420.
const DeepFormat kI420{"I420", "YUV420P8", Yuv420(8), 38, 22};

// Our frame server's output as raw planes: the clip and the reference
// measured, then `last`, statements ending in the output clip.
CommandOutcome RunOurs(const ScratchDirectory& dir, const std::string& last) {
    WriteDeepInputs(dir, kI420);
    WriteFile(dir.Path("job.avs"), AvsMeasuringScript(kI420) + last + "\n");
    return RunHuemimic(dir.Root(), "-c raw job.avs out.raw");
}

TEST(DeepReference, HistogramsAndCurvesAreThoseOurFrameServerWrites) {
    ScratchDirectory dir;
    const CommandOutcome run =
        RunOurs(dir, "x = WriteHuemimicCurve(\"m.curves\", \"c.hist\", \"r.hist\")\nc");
    TRACE_RUN(run);
    ASSERT_EQ(run.status, 0);
    const RawClip clip = DeepClip(kI420);
    const RawClip reference = DeepReferenceClip(kI420, 8);
    struct Case {
        const char* file;
        const RawClip* clip;
        int every;
    };
    for (const Case& c :
         {Case{"c.hist", &clip, 1}, Case{"c2.hist", &clip, 2}, Case{"r.hist", &reference, 1}}) {
        SCOPED_TRACE(c.file);
        ExpectChannelHistogramFile(ReadFile(dir.Path(c.file)), *c.clip, c.every);
    }
    for (const auto& [file, polar_clip] : {std::pair{"c.polar", &clip}, std::pair{"r.polar", &reference}}) {
        SCOPED_TRACE(file);
        ExpectPolarHistogramFile(ReadFile(dir.Path(file)), *polar_clip);
    }

    // The curves from the files as written, not from the exact fractions.
    const dr::ChannelLevels source = dr::ReadChannelHistogram(ReadFile(dir.Path("c.hist")));
    const dr::ChannelLevels target = dr::ReadChannelHistogram(ReadFile(dir.Path("r.hist")));
    const auto curves = dr::ParseCurveText(ReadFile(dir.Path("m.curves")));
    for (std::size_t k = 0; k < 3; ++k) {
        const std::vector<int> expected = dr::MatchLevels(source[k], target[k]);
        EXPECT_EQ(curves[k], expected) << "curve " << k;
        // A curve that is the identity, or one level up, would pass a weak check.
        int moved = 0;
        for (int level = 0; level < 256; ++level) moved += std::abs(expected[level] - level) > 1;
        EXPECT_GT(moved, 50) << "the reference's look differs too little in channel " << k;
    }
}

// Every job the real hosts run, in our frame server: its files and frames
// are the reference's.
TEST(DeepReference, FramesAreThoseOurFrameServerMakes) {
    for (const DeepJob& job : DeepJobs()) {
        SCOPED_TRACE(job.what);
        ScratchDirectory dir;
        const CommandOutcome run = RunOurs(dir, job.avs);
        TRACE_RUN(run);
        ASSERT_EQ(run.status, 0);
        ExpectJobFollowsReference(dir, kI420, job, "out.raw");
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
