// The eight functions in our frame server, AviSynth+ and VapourSynth on the
// same clips of 10-bit 4:2:2, 12-bit planar RGB and 16-bit 4:4:4 (and the
// 8-bit layouts ApplyAMP takes): the files each writes and the frames each
// makes must be the same bytes, and a format refused, refused alike.
#include <filesystem>
#include <string>
#include <vector>

#include "host/core/pixel_types.h"
#include "host/script/script_interpreter.h"
#include "tests/hosts/deep_host_jobs.h"
#include "tests/hosts/host_runners.h"
#include "tests/support/format_refusals.h"

using namespace avs25;

namespace {

const DeepFormat kYuv444P8{"YV24", "YUV444P8", Yuv444(8), 37, 21};
const DeepFormat kRgbP8{"RGBP8", "RGB24", PlanarRgb(8), 37, 21};

// The raw clip's samples as a clip of our frame server.
PClip OurClip(IScriptEnvironment* env, const DeepFormat& format, const RawClip& raw) {
    const VideoInfo vi = MakeVideoInfo(PixelTypeFromName(format.avs), raw.width, raw.height,
                                       static_cast<int>(raw.frames.size()));
    const bool rgb = format.format.rgb;
    const int bytes = format.format.BytesPerSample();
    return new GeneratedClip(env, vi, [&raw, rgb, bytes](int n) -> SampleFunction {
        return [&raw, rgb, bytes, n](int plane, int x, int y) {
            const int index = rgb ? (plane == PLANAR_G   ? kRawGreenPlane
                                     : plane == PLANAR_B ? kRawBluePlane
                                                         : kRawRedPlane)
                                  : (plane == PLANAR_Y   ? 0
                                     : plane == PLANAR_U ? 1
                                                         : 2);
            const int sample = raw.frames[static_cast<std::size_t>(n)].planes[index].At(x / bytes, y);
            return static_cast<std::uint8_t>(x % bytes == 0 ? sample & 0xFF : sample >> 8);
        };
    });
}

// Every frame of our clip in the raw files' layout: whole planes, Y, U, V
// or G, B, R, 16-bit samples little-endian.
std::string OurFrames(const PClip& clip, IScriptEnvironment* env) {
    const VideoInfo& vi = clip->GetVideoInfo();
    const std::vector<int> planes = vi.IsPlanarRGB() ? std::vector<int>{PLANAR_G, PLANAR_B, PLANAR_R}
                                                     : std::vector<int>{PLANAR_Y, PLANAR_U, PLANAR_V};
    std::string bytes;
    for (int n = 0; n < vi.num_frames; ++n) {
        const PVideoFrame frame = clip->GetFrame(n, env);
        for (const int plane : planes) {
            const std::vector<std::uint8_t> samples = PlaneBytes(frame, plane);
            bytes.append(samples.begin(), samples.end());
        }
    }
    return bytes;
}

// Runs our frame server in the folder, as the others run their scripts in
// theirs, so that the scripts name their files alike.
class InFolder {
public:
    explicit InFolder(const std::string& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    ~InFolder() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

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
// output the filters' clips spliced, in order; ours runs one after another.
void RunEverywhere(Runs& runs, const DeepFormat& format, const Body& files,
                   const std::vector<Body>& filters) {
    const RawClip clip = DeepClip(format), reference = DeepReferenceClip(format, format.format.bits);
    for (const ScratchDirectory* dir : {&runs.ours, &runs.avs, &runs.vs}) {
        WriteFile(dir->Path("c.raw"), EncodeRaw(clip));
        WriteFile(dir->Path("r.raw"), EncodeRaw(reference));
        WriteFile(dir->Path("amp.map"), std::string(256, '\x40'));
    }
    {
        TestHost host;
        const InFolder folder(runs.ours.Root());
        ScriptOptions options;
        options.variables = {{"c", OurClip(&host.Env(), format, clip)},
                             {"r", OurClip(&host.Env(), format, reference)}};
        try {
            if (!files.avs.empty()) RunScriptText(host.Env(), "files.avs", files.avs, options);
            for (const Body& filter : filters) {
                const AVSValue out = RunScriptText(host.Env(), "filter.avs", filter.avs, options);
                runs.our_frames += OurFrames(out.AsClip(), &host.Env());
            }
        } catch (const std::exception& error) {
            runs.our_frames = std::string("error: ") + error.what();
        }
    }
    Body spliced;
    for (const Body& filter : filters) {
        spliced.avs += (spliced.avs.empty() ? "" : " + ") + filter.avs;
        spliced.vpy += (spliced.vpy.empty() ? "" : " + ") + filter.vpy;
    }
    WriteFile(runs.avs.Path("job.avs"), AvsRawSource("c", "c.raw", format) +
                                            AvsRawSource("r", "r.raw", format) + files.avs + spliced.avs +
                                            "\n");
    const CommandOutcome avs =
        RunAvsClient(runs.avs.Root(), "--plugin " + ShellQuote(HUEMIMIC_PLUGIN_PATH) + " job.avs out.raw");
    EXPECT_EQ(avs.status, 0) << avs.err;
    WriteFile(runs.vs.Path("job.vpy"), VpyHead() + VpyRawClip("c", "c.raw", format) +
                                           VpyRawClip("r", "r.raw", format) + files.vpy + "(" + spliced.vpy +
                                           ").set_output()\n");
    const CommandOutcome vs = RunVspipe(runs.vs.Root(), "job.vpy out.raw");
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
        std::vector<std::string> written = {"c.hist", "c2.hist", "r.hist"};
        if (!rgb) written.insert(written.end(), {"c.polar", "r.polar", "copy.polar", "m.curves"});
        ExpectSameFiles(runs, written);

        const std::string avs_frames = ReadFile(runs.avs.Path("out.raw"));
        ASSERT_GT(runs.our_frames.size(), 1000u) << runs.our_frames;
        EXPECT_EQ(Difference(runs.our_frames, avs_frames), "") << "frames against AviSynth+";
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
        ASSERT_EQ(runs.our_frames.size(), EncodeRaw(DeepClip(*format)).size()) << runs.our_frames;
        EXPECT_EQ(Difference(runs.our_frames, ReadFile(runs.avs.Path("out.raw"))), "") << "against AviSynth+";
        EXPECT_EQ(Difference(runs.our_frames, ReadFile(runs.vs.Path("out.raw"))), "")
            << "against VapourSynth";
        EXPECT_NE(runs.our_frames, EncodeRaw(DeepClip(*format)));
    }
    for (const DeepFormat* format : {&kYuv422P10, &kRgbP12, &kYuv444P16}) {
        SCOPED_TRACE(format->avs);
        ScratchDirectory ours, avs;
        TestHost host;
        const InFolder folder(ours.Root());
        WriteFile(ours.Path("amp.map"), std::string(256, '\x40'));
        const RawClip clip = DeepClip(*format);
        ScriptOptions options;
        options.variables = {{"c", OurClip(&host.Env(), *format, clip)}};
        const std::string refusal = ApplyAMPDepthRefusalOf(format->format.bits);
        std::string error;
        try {
            RunScriptText(host.Env(), "job.avs", "c.ApplyAMP(\"amp.map\")\n", options);
        } catch (const std::exception& raised) {
            error = raised.what();
        }
        EXPECT_NE(error.find(refusal), std::string::npos) << error;

        WriteFile(avs.Path("c.raw"), EncodeRaw(clip));
        WriteFile(avs.Path("amp.map"), std::string(256, '\x40'));
        WriteFile(avs.Path("job.avs"), AvsRawSource("c", "c.raw", *format) + "c.ApplyAMP(\"amp.map\")\n");
        const CommandOutcome run =
            RunAvsClient(avs.Root(), "--plugin " + ShellQuote(HUEMIMIC_PLUGIN_PATH) + " job.avs out.raw");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(refusal), std::string::npos) << run.err;
    }
}

}  // namespace
