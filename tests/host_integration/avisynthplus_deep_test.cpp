// The plug-in in the real AviSynth+ on clips of 10 to 16 bits: every
// function's files and frames against the deep reference, and matching
// across depths.
#include <string>

#include "tests/host_integration/deep_host_jobs.h"
#include "tests/host_integration/host_runners.h"

namespace {

// The path is quoted so the shell keeps it as one word, and the trailing space lets callers append
// the script name directly.
std::string Plugin() { return "--plugin " + ShellQuote(HUEMIMIC_PLUGIN_PATH) + " "; }

TEST(AvisynthPlusDeep, EveryFunctionFollowsTheReference) {
    for (const DeepFormat* format : {&kYuv420P8, &kYuv420P10, &kYuv444P16, &kRgbP12}) {
        for (const DeepJob& job : DeepJobs()) {
            // A job marked yuv_only is skipped for an RGB format, not counted as a failure.
            if (job.yuv_only && format->format.rgb) continue;
            SCOPED_TRACE(std::string(format->avs) + ": " + job.what);
            ScratchDirectory dir;
            WriteDeepInputs(dir, *format);
            WriteFile(dir.Path("job.avs"), AvsMeasuringScript(*format) + job.avs + "\n");
            const CommandOutcome run = RunAvsClient(dir.Root(), Plugin() + "job.avs out.raw");
            TRACE_RUN(run);
            EXPECT_EQ(run.status, 0);
            // An ASSERT would end the whole test here; continue drops only this job, whose out.raw
            // can't be relied on, and the remaining jobs and formats still run.
            if (run.status != 0) continue;
            ExpectJobFollowsReference(dir, *format, job, "out.raw");
        }
    }
}

TEST(AvisynthPlusDeep, MatchesToReferencesOfOtherDepthsAndComesCloser) {
    ScratchDirectory dir;
    WriteCrossDepthInputs(dir);
    WriteFile(dir.Path("job.avs"), AvsCrossDepthScript());
    const CommandOutcome run = RunAvsClient(dir.Root(), Plugin() + "job.avs out.raw");
    TRACE_RUN(run);
    // The comparison below reads out.raw, so a failed run must stop the test first.
    ASSERT_EQ(run.status, 0);
    ExpectCrossDepthMatch(dir, "out.raw");
}

// The deep filters are stateless after construction too: six threads give
// the frames one gives.
TEST(AvisynthPlusDeep, PrefetchOnThreadsGivesTheSameFrames) {
    const std::string chain =
        "c.Huemimic(\"c.hist\", \"r.hist\").PolarHuemimic(\"c.polar\", \"r.polar\")"
        ".SaturationGamma(0.8)";
    std::string frames[2];
    CommandOutcome runs[2];
    // Pass 0 runs the chain as it is, pass 1 with Prefetch(6) appended; each measures its own
    // histograms in its own folder.
    for (int k = 0; k < 2; ++k) {
        ScratchDirectory dir;
        WriteFile(dir.Path("c.raw"), EncodeRaw(DeepClip(kYuv422P10, 24)));
        WriteFile(dir.Path("r.raw"), EncodeRaw(DeepReferenceClip(kYuv422P10, 10)));
        WriteFile(dir.Path("job.avs"),
                  AvsMeasuringScript(kYuv422P10) + chain + (k ? ".Prefetch(6)\n" : "\n"));
        runs[k] = RunAvsClient(dir.Root(), Plugin() + "job.avs out.raw");
        TRACE_RUN(runs[k]);
        ASSERT_EQ(runs[k].status, 0);
        frames[k] = ReadFile(dir.Path("out.raw"));
    }
    TRACE_RUN(runs[0]);
    TRACE_RUN(runs[1]);
    // Two empty or equally truncated outputs would compare equal, so the length is checked against
    // all 24 frames first.
    EXPECT_EQ(frames[0].size(), EncodeRaw(DeepClip(kYuv422P10, 24)).size());
    // EXPECT_TRUE on the comparison keeps a failure from printing both raw clips.
    EXPECT_TRUE(frames[0] == frames[1]);
}

}  // namespace
