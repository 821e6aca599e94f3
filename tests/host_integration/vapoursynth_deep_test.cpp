// The plug-in in the real VapourSynth on clips of 10 to 16 bits: every
// function's files and frames against the deep reference, matching across
// depths, and a histogram of AviSynth+ as a target here.
#include <string>

#include "tests/host_integration/deep_host_jobs.h"
#include "tests/host_integration/host_runners.h"

namespace dr = deep_reference;

namespace {

// Each test writes raw clips into a scratch directory, runs a generated script there and checks
// the files and frames it leaves, so inputs must be written before the run and results read after
// it. Here every job runs on every format it allows, each pair in a directory of its own, so that
// no file left by another job can pass for its result.
TEST(VapourSynthDeep, EveryFunctionFollowsTheReference) {
    for (const DeepFormat* format : {&kYuv420P8, &kYuv420P10, &kYuv444P16, &kRgbP12}) {
        for (const DeepJob& job : DeepJobs()) {
            if (job.yuv_only && format->format.rgb) continue;
            SCOPED_TRACE(std::string(format->vs) + ": " + job.what);
            ScratchDirectory dir;
            WriteDeepInputs(dir, *format);
            // The measuring script goes first, so that the job's lines can use what it sets up.
            WriteFile(dir.Path("job.vpy"), VpyMeasuringScript(*format) + job.vpy + "\n");
            const CommandOutcome run = RunVspipe(dir.Root(), "job.vpy out.raw");
            TRACE_RUN(run);
            EXPECT_EQ(run.status, 0);
            // The failure is already recorded; going on lets the remaining jobs run without
            // checking output that may not exist.
            if (run.status != 0) continue;
            ExpectJobFollowsReference(dir, *format, job, "out.raw");
        }
    }
}

TEST(VapourSynthDeep, MatchesToReferencesOfOtherDepthsAndComesCloser) {
    ScratchDirectory dir;
    WriteCrossDepthInputs(dir);
    WriteFile(dir.Path("job.vpy"), VpyCrossDepthScript());
    const CommandOutcome run = RunVspipe(dir.Root(), "job.vpy out.raw");
    TRACE_RUN(run);
    // Stops here on failure, before out.raw is read.
    ASSERT_EQ(run.status, 0);
    ExpectCrossDepthMatch(dir, "out.raw");
}

#ifdef HUEMIMIC_AVS_CLIENT
// A 10-bit histogram that AviSynth+ wrote is the target of an 8-bit clip here.
TEST(VapourSynthDeep, TakesATenBitHistogramOfAvisynthPlusAsTarget) {
    ScratchDirectory dir;
    // Takes the width and height of the 10-bit format but holds 8-bit samples.
    const DeepFormat eight{"YV12", "YUV420P8", Yuv420(8), kYuv420P10.width, kYuv420P10.height};
    const RawClip clip = DeepClip(eight);
    const RawClip reference = DeepReferenceClip(kYuv420P10, 10);
    WriteFile(dir.Path("a.raw"), EncodeRaw(clip));
    WriteFile(dir.Path("t.raw"), EncodeRaw(reference));
    WriteFile(dir.Path("measure.avs"),
              AvsRawSource("t", "t.raw", kYuv420P10) + "t.WriteHistogram(\"t.hist\")\n");
    const CommandOutcome avs =
        RunAvsClient(dir.Root(), "--plugin " + ShellQuote(HUEMIMIC_PLUGIN_PATH) + " measure.avs t.out");
    TRACE_RUN(avs);
    ASSERT_EQ(avs.status, 0);
    // Checking the target file first tells a wrong measurement from a wrong match.
    ExpectChannelHistogramFile(ReadFile(dir.Path("t.hist")), reference);

    // The script measures a.hist before Huemimic reads it. A source histogram must have the clip's
    // depth, so it comes from the 8-bit clip; only the target is 10-bit.
    WriteFile(dir.Path("match.vpy"), VpyHead() + VpyRawClip("a", "a.raw", eight) +
                                         "a.huemimic.WriteHistogram(\"a.hist\")\n"
                                         "a.huemimic.Huemimic(\"a.hist\", \"t.hist\").set_output()\n");
    const CommandOutcome vs = RunVspipe(dir.Root(), "match.vpy out.raw");
    TRACE_RUN(vs);
    ASSERT_EQ(vs.status, 0);
    // The expected clip is computed from the very histogram files the plug-in read, so only the
    // matching itself is compared.
    const RawClip expected = dr::Huemimic(clip, ReadFile(dir.Path("a.hist")), ReadFile(dir.Path("t.hist")));
    // Decoded as 8-bit, since the match keeps the clip's format whatever the target's depth.
    const RawClip made = DecodeRaw(eight.format, eight.width, eight.height, ReadFile(dir.Path("out.raw")));
    EXPECT_EQ(dr::ClipDifference(made, expected, {0, 0, 0}), "");
    EXPECT_NE(dr::ClipDifference(made, clip, {0, 0, 0}), "") << "the match changed nothing";
}
#endif

}  // namespace
