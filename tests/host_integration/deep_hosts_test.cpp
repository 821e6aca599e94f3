// The plug-in in the real AviSynth+ and VapourSynth on clips of 10 to 16
// bits: every function's files and frames against the deep reference and
// matching across depths, in each host that is built; threads in
// AviSynth+, and a histogram of AviSynth+ as a target in VapourSynth.
#include <ostream>
#include <string>
#include <vector>

#include "tests/host_integration/deep_host_jobs.h"
#include "tests/host_integration/host_runners.h"

namespace dr = deep_reference;

namespace {

// A real host as these tests drive it: the format's name and a job's clip in
// its words, its scripts, and the run of one.
struct DeepHost {
    const char* name;
    const char* DeepFormat::*format_name;
    std::string DeepJob::*output;
    std::string (*measuring_script)(const DeepFormat&);
    std::string (*cross_depth_script)();
    CommandOutcome (*run_job)(const ScratchDirectory&, const std::string& script, const std::string& output);
};

// For gtest's names of the cases: the host, not its bytes.
void PrintTo(const DeepHost& host, std::ostream* out) { *out << host.name; }

std::vector<DeepHost> BuiltHosts() {
    std::vector<DeepHost> hosts;
#ifdef HUEMIMIC_AVS_CLIENT
    hosts.push_back({"AvisynthPlus", &DeepFormat::avs, &DeepJob::avs, AvsMeasuringScript, AvsCrossDepthScript,
                     RunAvsJob});
#endif
#ifdef HUEMIMIC_VSPIPE
    hosts.push_back(
        {"VapourSynth", &DeepFormat::vs, &DeepJob::vpy, VpyMeasuringScript, VpyCrossDepthScript, RunVpyJob});
#endif
    return hosts;
}

class DeepHostTest : public testing::TestWithParam<DeepHost> {};

TEST_P(DeepHostTest, EveryFunctionFollowsTheReference) {
    const DeepHost& host = GetParam();
    for (const DeepFormat* format : {&kYuv420P8, &kYuv420P10, &kYuv444P16, &kRgbP12}) {
        for (const DeepJob& job : DeepJobs()) {
            if (job.yuv_only && format->format.rgb) continue;
            SCOPED_TRACE(std::string(format->*host.format_name) + ": " + job.what);
            ScratchDirectory dir;
            WriteDeepInputs(dir, *format);
            const CommandOutcome run =
                host.run_job(dir, host.measuring_script(*format) + (job.*host.output) + "\n", "out.raw");
            TRACE_RUN(run);
            EXPECT_EQ(run.status, 0);
            if (run.status != 0) continue;
            ExpectJobFollowsReference(dir, *format, job, "out.raw");
        }
    }
}

TEST_P(DeepHostTest, MatchesToReferencesOfOtherDepthsAndComesCloser) {
    const DeepHost& host = GetParam();
    ScratchDirectory dir;
    WriteCrossDepthInputs(dir);
    const CommandOutcome run = host.run_job(dir, host.cross_depth_script(), "out.raw");
    TRACE_RUN(run);
    ASSERT_EQ(run.status, 0);
    ExpectCrossDepthMatch(dir, "out.raw");
}

INSTANTIATE_TEST_SUITE_P(Hosts, DeepHostTest, testing::ValuesIn(BuiltHosts()),
                         [](const testing::TestParamInfo<DeepHost>& info) { return info.param.name; });

#ifdef HUEMIMIC_AVS_CLIENT
// The deep filters are stateless after construction too: six threads give
// the frames one gives.
TEST(AvisynthPlusDeep, PrefetchOnThreadsGivesTheSameFrames) {
    const std::string chain =
        "c.Huemimic(\"c.hist\", \"r.hist\").PolarHuemimic(\"c.polar\", \"r.polar\")"
        ".SaturationGamma(0.8)";
    const std::vector<std::string> frames = AvsJobOutputs(
        {AvsMeasuringScript(kYuv422P10) + chain + "\n",
         AvsMeasuringScript(kYuv422P10) + chain + ".Prefetch(6)\n"},
        [](const ScratchDirectory& dir) {
            WriteFile(dir.Path("c.raw"), EncodeRaw(DeepClip(kYuv422P10, 24)));
            WriteFile(dir.Path("r.raw"), EncodeRaw(DeepReferenceClip(kYuv422P10, 10)));
        },
        "out.raw");
    EXPECT_EQ(frames[0].size(), EncodeRaw(DeepClip(kYuv422P10, 24)).size());
    EXPECT_TRUE(frames[0] == frames[1]);
}
#endif

#if defined(HUEMIMIC_AVS_CLIENT) && defined(HUEMIMIC_VSPIPE)
// A 10-bit histogram that AviSynth+ wrote is the target of an 8-bit clip in VapourSynth.
TEST(VapourSynthDeep, TakesATenBitHistogramOfAvisynthPlusAsTarget) {
    ScratchDirectory dir;
    const DeepFormat eight{"YV12", "YUV420P8", Yuv420(8), kYuv420P10.width, kYuv420P10.height};
    const RawClip clip = DeepClip(eight);
    const RawClip reference = DeepReferenceClip(kYuv420P10, 10);
    WriteFile(dir.Path("a.raw"), EncodeRaw(clip));
    WriteFile(dir.Path("t.raw"), EncodeRaw(reference));
    WriteFile(dir.Path("measure.avs"),
              AvsRawSource("t", "t.raw", kYuv420P10) + "t.WriteHistogram(\"t.hist\")\n");
    const CommandOutcome avs = RunAvsClient(dir.Root(), AvsPluginOption() + "measure.avs t.out");
    TRACE_RUN(avs);
    ASSERT_EQ(avs.status, 0);
    ExpectChannelHistogramFile(ReadFile(dir.Path("t.hist")), reference);

    WriteFile(dir.Path("match.vpy"), VpyHead() + VpyRawClip("a", "a.raw", eight) +
                                         "a.huemimic.WriteHistogram(\"a.hist\")\n"
                                         "a.huemimic.Huemimic(\"a.hist\", \"t.hist\").set_output()\n");
    const CommandOutcome vs = RunVspipe(dir.Root(), "match.vpy out.raw");
    TRACE_RUN(vs);
    ASSERT_EQ(vs.status, 0);
    const RawClip expected = dr::Huemimic(clip, ReadFile(dir.Path("a.hist")), ReadFile(dir.Path("t.hist")));
    const RawClip made = DecodeRaw(eight.format, eight.width, eight.height, ReadFile(dir.Path("out.raw")));
    EXPECT_EQ(dr::ClipDifference(made, expected, {0, 0, 0}), "");
    EXPECT_NE(dr::ClipDifference(made, clip, {0, 0, 0}), "") << "the match changed nothing";
}
#endif

}  // namespace
