// The eight functions in our frame server, AviSynth+ and VapourSynth on the
// same raw files of 10-bit 4:2:2, 12-bit planar RGB and 16-bit 4:4:4 (and
// the 8-bit layouts ApplyAMP takes), one script in AviSynth+'s words for
// huemimic and AviSynth+: the files each writes and the frames each makes
// must be the same bytes, and a format refused, refused alike.
#include <string>
#include <vector>

#include "tests/host_integration/deep_host_jobs.h"
#include "tests/host_integration/host_runners.h"
#include "tests/support/format_refusals.h"

namespace {

const DeepFormat kYuv444P8{"YV24", "YUV444P8", Yuv444(8), 37, 21};
const DeepFormat kRgbP8{"RGBP8", "RGB24", PlanarRgb(8), 37, 21};

// A script's body in AviSynth+'s words (which are ours) and in VapourSynth's,
// on the clips c and r.
struct Body {
    std::string avs;
    std::string vpy;
};

// What measures, copies and writes the files; the polar ones and the curve
// file (Y, U, V labels) for YUV only.
Body FileStatements(bool rgb) {
    Body body{
        "c.WriteHistogram(\"c.hist\")\nc.WriteHistogram(\"c2.hist\", "
        "every=2)\nr.WriteHistogram(\"r.hist\")\n",
        "c.huemimic.WriteHistogram(\"c.hist\")\nc.huemimic.WriteHistogram(\"c2.hist\", every=2)\n"
        "r.huemimic.WriteHistogram(\"r.hist\")\n"};
    if (!rgb) {
        body.avs +=
            "c.WritePolarHistogram(\"c.polar\")\nr.WritePolarHistogram(\"r.polar\", every=2)\n"
            "x = CopyPolarHistogram(\"r.polar\", \"copy.polar\")\n"
            "y = WriteHuemimicCurve(\"m.curves\", \"c.hist\", \"r.hist\")\n";
        body.vpy +=
            "c.huemimic.WritePolarHistogram(\"c.polar\")\nr.huemimic.WritePolarHistogram(\"r.polar\", "
            "every=2)\n"
            "hm.CopyPolarHistogram(\"r.polar\", \"copy.polar\")\n"
            "hm.WriteHuemimicCurve(\"m.curves\", \"c.hist\", \"r.hist\")\n";
    }
    return body;
}

// The files FileStatements writes.
std::vector<std::string> WrittenFiles(bool rgb) {
    std::vector<std::string> files = {"c.hist", "c2.hist", "r.hist"};
    if (!rgb) files.insert(files.end(), {"c.polar", "r.polar", "copy.polar", "m.curves"});
    return files;
}

// Every filter on the clip, as AviSynth+ and VapourSynth write each.
std::vector<Body> Filters(bool rgb) {
    std::vector<Body> filters = {
        {"c.Huemimic(\"c.hist\", \"r.hist\")", "c.huemimic.Huemimic(\"c.hist\", \"r.hist\")"},
        // For RGB the first channel is blue: a plane taken for another shows.
        {"c.Huemimic(\"c.hist\", \"c2.hist\", affectfirst=false)",
         "c.huemimic.Huemimic(\"c.hist\", \"c2.hist\", affectfirst=False)"},
    };
    if (rgb) return filters;
    filters.insert(filters.end(),
                   {
                       {"c.PolarHuemimic(\"c.polar\", \"r.polar\")",
                        "c.huemimic.PolarHuemimic(\"c.polar\", \"r.polar\")"},
                       {"r.PolarHuemimic(\"r.polar\", \"c.polar\", affectfirst=false)",
                        "r.huemimic.PolarHuemimic(\"r.polar\", \"c.polar\", affectfirst=False)"},
                       {"c.SaturationGamma(0.6, fixed=90)", "c.huemimic.SaturationGamma(0.6, fixed=90)"},
                       {"r.SaturationGamma(2)", "r.huemimic.SaturationGamma(2)"},
                   });
    return filters;
}

struct Runs {
    ScratchDirectory ours, avs, vs;
    std::string our_frames;
};

// Writes the clips into each folder, runs `files` (statements) and then
// every one of `filters` in each frame server. AviSynth+ and VapourSynth
// output the filters' clips spliced, in order.
void RunEverywhere(Runs& runs, const DeepFormat& format, const Body& files,
                   const std::vector<Body>& filters) {
    const RawClip clip = DeepClip(format), reference = DeepReferenceClip(format, format.format.bits);
    for (const ScratchDirectory* dir : {&runs.ours, &runs.avs, &runs.vs}) {
        WriteFile(dir->Path("c.raw"), EncodeRaw(clip));
        WriteFile(dir->Path("r.raw"), EncodeRaw(reference));
        WriteFile(dir->Path("amp.map"), std::string(256, '\x40'));
    }
    // Our script language has no splice: one run per filter, the frames one
    // after another.
    const std::string sources = AvsRawSource("c", "c.raw", format) + AvsRawSource("r", "r.raw", format);
    for (const Body& filter : filters) {
        WriteFile(runs.ours.Path("job.avs"), sources + files.avs + filter.avs + "\n");
        const CommandOutcome ours = RunHuemimic(runs.ours.Root(), "-c raw job.avs out.raw");
        EXPECT_EQ(ours.status, 0) << ours.err;
        runs.our_frames += ReadFile(runs.ours.Path("out.raw"));
    }
    Body spliced;
    for (const Body& filter : filters) {
        spliced.avs += (spliced.avs.empty() ? "" : " + ") + filter.avs;
        spliced.vpy += (spliced.vpy.empty() ? "" : " + ") + filter.vpy;
    }
    const CommandOutcome avs = RunAvsJob(runs.avs, sources + files.avs + spliced.avs + "\n", "out.raw");
    EXPECT_EQ(avs.status, 0) << avs.err;
    const CommandOutcome vs =
        RunVpyJob(runs.vs,
                  VpyHead() + VpyRawClip("c", "c.raw", format) + VpyRawClip("r", "r.raw", format) +
                      files.vpy + "(" + spliced.vpy + ").set_output()\n",
                  "out.raw");
    EXPECT_EQ(vs.status, 0) << vs.err;
}

void ExpectSameFiles(const Runs& runs, const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string ours = ReadFile(runs.ours.Path(file));
        EXPECT_GT(ours.size(), 256u);
        EXPECT_EQ(Difference(ours, ReadFile(runs.avs.Path(file))), "") << "against AviSynth+";
        EXPECT_EQ(Difference(ours, ReadFile(runs.vs.Path(file))), "") << "against VapourSynth";
    }
}

TEST(FunctionsAcrossHosts, GiveTheSameFilesAndFramesAtEveryDepthAndLayout) {
    for (const DeepFormat* format : {&kYuv422P10, &kRgbP12, &kYuv444P16}) {
        SCOPED_TRACE(format->avs);
        const bool rgb = format->format.rgb;
        Runs runs;
        RunEverywhere(runs, *format, FileStatements(rgb), Filters(rgb));
        ExpectSameFiles(runs, WrittenFiles(rgb));

        ASSERT_GT(runs.our_frames.size(), 1000u);
        EXPECT_EQ(Difference(runs.our_frames, ReadFile(runs.avs.Path("out.raw"))), "")
            << "frames against AviSynth+";
        EXPECT_EQ(Difference(runs.our_frames, ReadFile(runs.vs.Path("out.raw"))), "")
            << "frames against VapourSynth";
        // Each filter changed its clip: a pass-through would match too.
        const std::string input = EncodeRaw(DeepClip(*format));
        EXPECT_NE(runs.our_frames.substr(0, input.size()), input);
    }
}

// ApplyAMP takes the 8-bit layouts; deeper clips are refused alike.
TEST(FunctionsAcrossHosts, ApplyAMPGivesTheSameFramesAndRefusesDeeperClipsAlike) {
    for (const DeepFormat* format : {&kYuv444P8, &kRgbP8}) {
        SCOPED_TRACE(format->avs);
        Runs runs;
        RunEverywhere(runs, *format, {}, {{"c.ApplyAMP(\"amp.map\")", "c.huemimic.ApplyAMP(\"amp.map\")"}});
        ASSERT_EQ(runs.our_frames.size(), EncodeRaw(DeepClip(*format)).size());
        EXPECT_EQ(Difference(runs.our_frames, ReadFile(runs.avs.Path("out.raw"))), "") << "against AviSynth+";
        EXPECT_EQ(Difference(runs.our_frames, ReadFile(runs.vs.Path("out.raw"))), "")
            << "against VapourSynth";
        EXPECT_NE(runs.our_frames, EncodeRaw(DeepClip(*format)));
    }
    for (const DeepFormat* format : {&kYuv422P10, &kRgbP12, &kYuv444P16}) {
        SCOPED_TRACE(format->avs);
        const std::string refusal = ApplyAMPDepthRefusalOf(format->format.bits);
        ScratchDirectory ours, avs;
        for (const ScratchDirectory* dir : {&ours, &avs}) {
            WriteFile(dir->Path("c.raw"), EncodeRaw(DeepClip(*format)));
            WriteFile(dir->Path("amp.map"), std::string(256, '\x40'));
            WriteFile(dir->Path("job.avs"),
                      AvsRawSource("c", "c.raw", *format) + "c.ApplyAMP(\"amp.map\")\n");
        }
        const CommandOutcome command = RunHuemimic(ours.Root(), "-c raw job.avs out.raw");
        EXPECT_EQ(command.status, 1);
        EXPECT_NE(command.err.find(refusal), std::string::npos) << command.err;
        const CommandOutcome client = RunAvsClient(avs.Root(), AvsPluginOption() + "job.avs out.raw");
        EXPECT_EQ(client.status, 1);
        EXPECT_NE(client.err.find(refusal), std::string::npos) << client.err;
    }
}

}  // namespace
