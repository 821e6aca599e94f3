// The plug-in in the real AviSynth+: every function runs the same job there
// (through avs_client) as in our own frame server, and the files and frames
// of both must be the same bytes.
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "tests/host_integration/host_runners.h"
#include "tests/support/format_refusals.h"

namespace {

// Rows shorter than AviSynth+'s pitch, so that a filter that ignores the
// pitch shows.
constexpr int kWidth = 38, kHeight = 22;

// Raw BGRA frames, top row first, of distinct bytes (alpha too).
std::string MakeBGRA(int frames, int shift) {
    std::string bytes;
    for (int n = 0; n < frames; ++n)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth * 4; ++x)
                bytes += static_cast<char>((x * 5 + y * 11 + n * 17 + shift) & 0xff);
    return bytes;
}

// The clips of a job, the same in both hosts' folders: a YV12 clip and a
// reference of another look, the clip's frames as raw I420, RGB32 clips as
// raw BGRA, and a curve map file.
void WriteInputs(const ScratchDirectory& dir) {
    WriteFile(dir.Path("in.y4m"), MakeY4M(kWidth, kHeight, 4, "25:1"));
    WriteFile(dir.Path("long.y4m"), MakeY4M(kWidth, kHeight, 48, "25:1"));
    std::string reference = MakeY4M(kWidth, kHeight, 3, "25:1");
    const std::size_t samples = reference.find("FRAME\n");
    // Faded and lifted: a distribution unlike the clip's, so every curve moves.
    for (std::size_t i = samples; i < reference.size(); ++i)
        if (reference.compare(i, 6, "FRAME\n") == 0)
            i += 5;
        else
            reference[i] = static_cast<char>(40 + static_cast<unsigned char>(reference[i]) / 2);
    WriteFile(dir.Path("ref.y4m"), reference);
    std::string raw;
    for (int n = 0; n < 4; ++n) raw += MakeY4MFrame(kWidth, kHeight, n);
    WriteFile(dir.Path("in.yuv"), raw);
    WriteFile(dir.Path("in.bgra"), MakeBGRA(3, 0));
    WriteFile(dir.Path("ref.bgra"), MakeBGRA(2, 99));
    std::string curve;
    for (int v = 0; v < 256; ++v) curve += static_cast<char>((v * 7 + 3) & 0xff);
    WriteFile(dir.Path("amp.map"), curve + "ignored after the first 256 bytes");
}

struct Runs {
    CommandOutcome avs, ours;
    ScratchDirectory avs_dir, ours_dir;
};

// The script run in AviSynth+ and in our host, each in a folder of its own;
// RGB32 results are written as raw BGRA by both.
void RunBoth(Runs& runs, const std::string& script, bool rgb_out) {
    for (ScratchDirectory* dir : {&runs.avs_dir, &runs.ours_dir}) {
        WriteInputs(*dir);
        WriteFile(dir->Path("job.avs"), script);
    }
    runs.avs = RunAvsClient(runs.avs_dir.Root(), AvsPluginOption() + "job.avs out");
    runs.ours = RunHuemimic(runs.ours_dir.Root(), std::string(rgb_out ? "-c raw " : "") + "job.avs out");
}

const char* const kMeasureBoth = R"(c = Y4MSource("in.y4m")
r = Y4MSource("ref.y4m")
c.WriteHistogram("c.hist")
r.WriteHistogram("r.hist")
c.WritePolarHistogram("c.polar")
r.WritePolarHistogram("r.polar")
)";

const char* const kMeasureBothRGB = R"(c = RawSource("in.bgra", 38, 22, pixel_type="RGB32")
r = RawSource("ref.bgra", 38, 22, pixel_type="RGB32")
c.WriteHistogram("c.hist")
r.WriteHistogram("r.hist")
)";

TEST(AvisynthPlusPlugin, EveryFunctionGivesTheFilesAndFramesOfOurHost) {
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::string> files;  // written by the script, compared too
        bool rgb = false;
    };
    const std::string measure = kMeasureBoth, measure_rgb = kMeasureBothRGB;
    const Case cases[] = {
        {"WriteHistogram of YV12, every other frame",
         "Y4MSource(\"in.y4m\").WriteHistogram(\"a.hist\", every=2)\n",
         {"a.hist"}},
        {"WriteHistogram of I420", "RawSource(\"in.yuv\", 38, 22).WriteHistogram(\"a.hist\")\n", {"a.hist"}},
        {"WriteHistogram of RGB32",
         "RawSource(\"in.bgra\", 38, 22, pixel_type=\"RGB32\").WriteHistogram(\"a.hist\")\n",
         {"a.hist"},
         true},
        {"WritePolarHistogram",
         "Y4MSource(\"in.y4m\").WritePolarHistogram(\"a.polar\", every=3)\n",
         {"a.polar"}},
        {"CopyPolarHistogram",
         measure + "x = CopyPolarHistogram(\"c.polar\", \"copy.polar\")\nc\n",
         {"c.polar", "copy.polar"}},
        {"WriteHuemimicCurve",
         measure + "x = WriteHuemimicCurve(\"m.curves\", \"c.hist\", \"r.hist\")\nc\n",
         {"c.hist", "r.hist", "m.curves"}},
        {"Huemimic of YV12", measure + "c.Huemimic(\"c.hist\", \"r.hist\")\n", {"c.hist", "r.hist"}},
        {"Huemimic of YV12 with a channel kept",
         measure + "c.Huemimic(\"c.hist\", \"r.hist\", affectsecond=false)\n",
         {}},
        {"Huemimic of I420",
         measure + "RawSource(\"in.yuv\", 38, 22).Huemimic(\"c.hist\", \"r.hist\")\n",
         {}},
        {"Huemimic of RGB32",
         measure_rgb + "c.Huemimic(\"c.hist\", \"r.hist\", affectthird=false)\n",
         {"c.hist", "r.hist"},
         true},
        {"PolarHuemimic", measure + "c.PolarHuemimic(\"c.polar\", \"r.polar\")\n", {"c.polar", "r.polar"}},
        {"PolarHuemimic keeping luma",
         measure + "c.PolarHuemimic(\"c.polar\", \"r.polar\", affectfirst=false)\n",
         {}},
        {"PolarHuemimic of I420",
         measure + "RawSource(\"in.yuv\", 38, 22).PolarHuemimic(\"c.polar\", \"r.polar\")\n",
         {}},
        {"ApplyAMP of YV12", "Y4MSource(\"in.y4m\").ApplyAMP(\"amp.map\")\n", {}},
        {"ApplyAMP of RGB32",
         "RawSource(\"in.bgra\", 38, 22, pixel_type=\"RGB32\").ApplyAMP(\"amp.map\")\n",
         {},
         true},
        {"SaturationGamma", "Y4MSource(\"in.y4m\").SaturationGamma(1.7)\n", {}},
        {"SaturationGamma of an int, with fixed",
         "RawSource(\"in.yuv\", 38, 22).SaturationGamma(2, fixed=60)\n",
         {}},
        {"SaturationGamma again with a power made before, from the environment's table",
         "Y4MSource(\"in.y4m\").SaturationGamma(1.7).SaturationGamma(0.6).SaturationGamma(1.7)\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Runs runs;
        RunBoth(runs, c.script, c.rgb);
        TRACE_RUN(runs.avs);
        TRACE_RUN(runs.ours);
        ASSERT_EQ(runs.avs.status, 0);
        ASSERT_EQ(runs.ours.status, 0);
        const std::string frames = ReadFile(runs.ours_dir.Path("out"));
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(Difference(ReadFile(runs.avs_dir.Path("out")), frames), "");
        for (const std::string& file : c.files) {
            SCOPED_TRACE(file);
            const std::string ours = ReadFile(runs.ours_dir.Path(file));
            ASSERT_FALSE(ours.empty());
            EXPECT_EQ(Difference(ReadFile(runs.avs_dir.Path(file)), ours), "");
        }
    }
}

// An output that would replace a file the script still needs is refused in
// both hosts with one message, and the file stays: here every protected file
// was measured by the script, and keep.hist holds the same measurement.
TEST(AvisynthPlusPlugin, RefusesAnOutputTheScriptStillNeedsAsOurHostDoes) {
    struct Case {
        const char* what;
        std::string lines;
        std::string message;
        const char* kept;
    };
    const Case cases[] = {
        {"one of the function's own inputs", "x = WriteHuemimicCurve(\"c.hist\", \"c.hist\", \"r.hist\")\n",
         "WriteHuemimicCurve: the output 'c.hist' is also an input of WriteHuemimicCurve", "c.hist"},
        {"the file a live filter was built from",
         "m = c.Huemimic(\"c.hist\", \"r.hist\")\nm.WriteHistogram(\"c.hist\")\n",
         "WriteHistogram: the output 'c.hist' is also an input of Huemimic", "c.hist"},
        {"the file a live filter was built from, by another writer",
         "m = c.Huemimic(\"c.hist\", \"r.hist\")\nx = CopyPolarHistogram(\"c.polar\", \"c.hist\")\n",
         "CopyPolarHistogram: the output 'c.hist' is also an input of Huemimic", "c.hist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Runs runs;
        RunBoth(runs, std::string(kMeasureBoth) + "c.WriteHistogram(\"keep.hist\")\n" + c.lines + "c\n",
                false);
        for (const CommandOutcome* run : {&runs.avs, &runs.ours}) {
            EXPECT_EQ(run->status, 1) << run->err;
            EXPECT_NE(run->err.find(c.message), std::string::npos) << run->err;
        }
        for (const ScratchDirectory* dir : {&runs.avs_dir, &runs.ours_dir}) {
            ASSERT_TRUE(FileExists(dir->Path("keep.hist")));
            EXPECT_EQ(Difference(ReadFile(dir->Path(c.kept)), ReadFile(dir->Path("keep.hist"))), "");
        }
    }
}

// An editor measures again and again in one AviSynth+ environment: a file
// it wrote may be written again while no live filter was built from it. Our
// run, one script, writes a file once.
TEST(AvisynthPlusPlugin, WritesAFileAgainWhereOurHostRefuses) {
    struct Case {
        const char* what;
        std::string lines;
        std::string our_message;
        const char* file;
        const char* avs_same_as;  // what AviSynth+ leaves in the file
    };
    const Case cases[] = {
        {"a second writer", "c.WritePolarHistogram(\"same.hist\")\n",
         "WritePolarHistogram: the output 'same.hist' was written already by WriteHistogram", "same.hist",
         "c.polar"},
        {"after a function read it",
         "x = WriteHuemimicCurve(\"m.curves\", \"same.hist\", "
         "\"r.hist\")\nc.WritePolarHistogram(\"same.hist\")\n",
         "WritePolarHistogram: the output 'same.hist' is also an input of WriteHuemimicCurve", "same.hist",
         "c.polar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Runs runs;
        RunBoth(runs, std::string(kMeasureBoth) + "c.WriteHistogram(\"same.hist\")\n" + c.lines + "c\n",
                false);
        EXPECT_EQ(runs.ours.status, 1) << runs.ours.err;
        EXPECT_NE(runs.ours.err.find(c.our_message), std::string::npos) << runs.ours.err;
        EXPECT_EQ(Difference(ReadFile(runs.ours_dir.Path(c.file)), ReadFile(runs.ours_dir.Path("c.hist"))),
                  "");
        ASSERT_EQ(runs.avs.status, 0) << runs.avs.err;
        EXPECT_EQ(Difference(ReadFile(runs.avs_dir.Path(c.file)), ReadFile(runs.avs_dir.Path(c.avs_same_as))),
                  "");
    }
}

// Both frame servers refuse a format alike, in AviSynth+'s names; AviSynth+
// adds how its own filters convert the clip.
TEST(AvisynthPlusPlugin, RefusesAsOurHostDoes) {
    struct Case {
        std::string script;
        std::string message;
        const char* file;         // the function's output, which must not appear
        std::string avs_message;  // when AviSynth+ says otherwise
    };
    const Case cases[] = {
        {"BlankClip(pixel_type=\"YUY2\", width=8, height=8).WriteHistogram(\"a.hist\")\n",
         RefusalOf("WriteHistogram", kTakesYUVOrRGB, "YUY2"), "a.hist",
         RefusalOf("WriteHistogram", kTakesYUVOrRGB, "YUY2") + " Convert it with ConvertToYV16() first."},
        {"BlankClip(pixel_type=\"RGB24\", width=8, height=8).Huemimic(\"c.hist\", \"r.hist\")\n",
         RefusalOf("Huemimic", kTakesYUVOrRGB, "RGB24"), nullptr,
         RefusalOf("Huemimic", kTakesYUVOrRGB, "RGB24") + " Convert it with ConvertToPlanarRGB() first."},
        {"RawSource(\"in.bgra\", 38, 22, pixel_type=\"RGB32\").WritePolarHistogram(\"a.polar\")\n",
         RefusalOf("WritePolarHistogram", kTakesYUV, "RGB32"), "a.polar", ""},
        {"RawSource(\"in.bgra\", 38, 22, pixel_type=\"RGB32\").PolarHuemimic(\"c.polar\", \"r.polar\")\n",
         RefusalOf("PolarHuemimic", kTakesYUV, "RGB32"), nullptr, ""},
        {"BlankClip(pixel_type=\"YUY2\", width=8, height=8).ApplyAMP(\"amp.map\")\n",
         RefusalOf("ApplyAMP", kTakesEightBitYUVOrRGB, "YUY2"), nullptr, ""},
        {"RawSource(\"in.bgra\", 38, 22, pixel_type=\"RGB32\").SaturationGamma(2)\n",
         RefusalOf("SaturationGamma", kTakesYUV, "RGB32"), nullptr, ""},
        {"Y4MSource(\"in.y4m\").WriteHistogram(\"a.hist\", every=0)\n",
         "WriteHistogram: every must be 1 or more.", "a.hist", ""},
        {"Y4MSource(\"in.y4m\").Huemimic(\"missing.hist\", \"r.hist\")\n",
         "Huemimic: cannot read histogram file 'missing.hist': No such file or directory", nullptr, ""},
        {"Y4MSource(\"in.y4m\").PolarHuemimic(\"in.y4m\", \"r.polar\")\n",
         "PolarHuemimic: cannot read histogram file 'in.y4m'", nullptr, ""},
        {"Y4MSource(\"in.y4m\").ApplyAMP(\"in.y4m.none\")\n",
         "ApplyAMP: cannot read curve map file 'in.y4m.none': No such file or directory", nullptr, ""},
        {"c = Y4MSource(\"in.y4m\").WriteHistogram(\"c.hist\")\nc.ApplyAMP(\"c.hist\")\n",
         "ApplyAMP: cannot read curve map file 'c.hist': it is a channel histogram file; ApplyAMP takes a "
         "256-byte curve map",
         nullptr, ""},
        {"x = WriteHuemimicCurve(\"m.curves\", \"absent.hist\", \"r.hist\")\nY4MSource(\"in.y4m\")\n",
         "WriteHuemimicCurve: cannot read histogram file 'absent.hist'", "m.curves", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Runs runs;
        RunBoth(runs, c.script, false);
        TRACE_RUN(runs.avs);
        TRACE_RUN(runs.ours);
        EXPECT_EQ(runs.ours.status, 1);
        EXPECT_NE(runs.ours.err.find(c.message), std::string::npos);
        EXPECT_EQ(runs.avs.status, 1);
        const std::string& avs_message = c.avs_message.empty() ? c.message : c.avs_message;
        EXPECT_NE(runs.avs.err.find(avs_message), std::string::npos);
        for (const ScratchDirectory* dir : {&runs.avs_dir, &runs.ours_dir}) {
            EXPECT_FALSE(FileExists(dir->Path("out")));
            if (c.file) {
                EXPECT_FALSE(FileExists(dir->Path(c.file)));
            }
        }
    }
}

// Formats only AviSynth+ has, and what the plug-in says of each.
TEST(AvisynthPlusPlugin, RefusesFormatsItDoesNotTakeNamingThem) {
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"BlankClip(pixel_type=\"RGB64\", width=8, height=8).WriteHistogram(\"a.hist\")",
         "this clip is RGB64. Convert it with ConvertToPlanarRGB() first."},
        {"BlankClip(pixel_type=\"YUV420PS\", width=8, height=8).Huemimic(\"c.hist\", \"r.hist\")",
         "this clip is YUV420PS. Convert it with ConvertBits(16) first."},
        {"BlankClip(pixel_type=\"Y10\", width=8, height=8).WriteHistogram(\"a.hist\")", "this clip is Y10."},
        {"BlankClip(pixel_type=\"YV411\", width=8, height=8).SaturationGamma(2)", "this clip is YV411."},
        {"BlankClip(pixel_type=\"RGBP10\", width=8, height=8).PolarHuemimic(\"c.polar\", \"r.polar\")",
         "PolarHuemimic requires planar YUV (4:2:0, 4:2:2 or 4:4:4) of 8 to 16 bits"},
        {"BlankClip(pixel_type=\"YUV422P10\", width=8, height=8).ApplyAMP(\"amp.map\")",
         "ApplyAMP requires an 8-bit clip: its curve map holds 256 entries, and this clip is 10-bit."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        ScratchDirectory dir;
        const CommandOutcome run =
            RunAvsClient(dir.Root(), AvsPluginOption() + "--eval " + ShellQuote(c.script) + " out");
        TRACE_RUN(run);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos);
        EXPECT_FALSE(FileExists(dir.Path("a.hist")));
    }
}

// Planar RGB at 8 bits holds what RGB32 holds, plane by plane: the files and
// the matched pictures of one and the other are the same, and alpha stays.
TEST(AvisynthPlusPlugin, PlanarRGBMatchesAsRGB32Does) {
    const std::string head =
        "a = RawSource(\"in.bgra\", 38, 22, pixel_type=\"RGB32\")\n"
        "t = RawSource(\"ref.bgra\", 38, 22, pixel_type=\"RGB32\")\n"
        "t.WriteHistogram(\"t.hist\")\n";
    const std::string packed = head + "a.WriteHistogram(\"a.hist\").Huemimic(\"a.hist\", \"t.hist\")\n";
    const std::string planar = head +
                               "a.ConvertToPlanarRGBA().WriteHistogram(\"a.hist\").Huemimic(\"a.hist\", "
                               "\"t.hist\").ConvertToRGB32()\n";
    ScratchDirectory packed_dir, planar_dir;
    CommandOutcome packed_run, planar_run;
    for (const auto& [dir, script, run] :
         {std::tuple{&packed_dir, packed, &packed_run}, std::tuple{&planar_dir, planar, &planar_run}}) {
        WriteInputs(*dir);
        *run = RunAvsJob(*dir, script, "out");
        TRACE_RUN(*run);
        ASSERT_EQ(run->status, 0);
    }
    TRACE_RUN(packed_run);
    TRACE_RUN(planar_run);
    EXPECT_EQ(Difference(ReadFile(planar_dir.Path("a.hist")), ReadFile(packed_dir.Path("a.hist"))), "");
    EXPECT_EQ(ReadFile(planar_dir.Path("out")), ReadFile(packed_dir.Path("out")));
    EXPECT_NE(ReadFile(packed_dir.Path("out")), ReadFile(packed_dir.Path("in.bgra")));
}

// Formats with alpha are taken, and their alpha plane is never changed.
TEST(AvisynthPlusPlugin, AlphaPlanesPassUntouched) {
    const std::string head =
        // Not ColorBars: AviSynth+'s own ColorBars frees with the wrong
        // delete, which a sanitized client reports.
        "c = BlankClip(width=64, height=48, length=2, pixel_type=\"YUVA422P10\", color_yuv=$5A70A0)\n"
        "c = c.AddAlphaPlane(300)\n"
        "c.WriteHistogram(\"c.hist\").WritePolarHistogram(\"c.polar\")\n"
        "r = c.Invert(\"YUV\")\nr.WriteHistogram(\"r.hist\")\nr.WritePolarHistogram(\"r.polar\")\n";
    const std::string matched = head +
                                "c.Huemimic(\"c.hist\", \"r.hist\").PolarHuemimic(\"c.polar\", \"r.polar\")"
                                ".SaturationGamma(0.7)";
    const std::vector<std::string> outputs = AvsJobOutputs(
        {head + "c.ExtractA().ConvertToYUV420()\n", matched + ".ExtractA().ConvertToYUV420()\n"},
        [](const ScratchDirectory&) {}, "out");
    EXPECT_FALSE(outputs[0].empty());
    EXPECT_TRUE(outputs[0] == outputs[1]);
}

TEST(AvisynthPlusPlugin, PrefetchOnThreadsGivesTheSameFrames) {
    const std::string chain =
        std::string(kMeasureBoth) +
        "Y4MSource(\"long.y4m\").Huemimic(\"c.hist\", \"r.hist\")"
        ".PolarHuemimic(\"c.polar\", \"r.polar\").SaturationGamma(0.8).ApplyAMP(\"amp.map\")";
    Runs serial, threaded;
    RunBoth(serial, chain + "\n", false);
    TRACE_RUN(serial.avs);
    TRACE_RUN(serial.ours);
    RunBoth(threaded, chain + ".Prefetch(6)\n", false);
    TRACE_RUN(threaded.avs);
    TRACE_RUN(threaded.ours);
    ASSERT_EQ(serial.ours.status, 0);
    ASSERT_EQ(serial.avs.status, 0);
    ASSERT_EQ(threaded.avs.status, 0);
    const std::string frames = ReadFile(serial.ours_dir.Path("out"));
    ASSERT_EQ(frames.size(), MakeY4M(kWidth, kHeight, 48, "25:1").size());
    EXPECT_EQ(Difference(ReadFile(serial.avs_dir.Path("out")), frames), "");
    EXPECT_EQ(Difference(ReadFile(threaded.avs_dir.Path("out")), frames), "");
}

// examples/avisynthplus_match.avs with the plug-in installed and no
// LoadPlugin: AviSynth+ autoloads it from <libdir>/avisynth, found here
// through LD_LIBRARY_PATH (installed beside AviSynth+, through its own
// libdir). Its frames and files are our host's for the same workflow.
TEST(AvisynthPlusPlugin, AutoloadsTheInstalledPluginForTheExample) {
    ScratchDirectory prefix, home, avs, ours;
    ASSERT_EQ(RunCommand(ShellQuote(HUEMIMIC_CMAKE) + " --install " + ShellQuote(HUEMIMIC_BUILD_DIR) +
                         " --prefix " + ShellQuote(prefix.Root()) + " > /dev/null"),
              0);
    const std::string libdir = prefix.Path(HUEMIMIC_INSTALL_LIBDIR);
    ASSERT_TRUE(FileExists(libdir + "/avisynth/libhuemimic.so"));
    WriteInputs(avs);
    WriteInputs(ours);
    // AviSynth+ runs an imported script in the script's folder: a copy
    // keeps the files it writes out of the source tree.
    WriteFile(avs.Path("example.avs"), ReadFile(HUEMIMIC_SOURCE_DIR "/examples/avisynthplus_match.avs"));
    const std::string example = "example.avs";
    const CommandOutcome run =
        RunAvsClient(avs.Root(), "--clip cast=in.y4m --clip scene=ref.y4m " + example + " out",
                     "HOME=" + ShellQuote(home.Root()) + " LD_LIBRARY_PATH=" + ShellQuote(libdir));
    TRACE_RUN(run);
    ASSERT_EQ(run.status, 0);
    const CommandOutcome reference =
        RunHuemimic(ours.Root(),
                    "--eval 'cast = Y4MSource(\"in.y4m\")\nscene = Y4MSource(\"ref.y4m\")\n"
                    "cast.WriteHistogram(\"cast.hist\")\nscene.WriteHistogram(\"scene.hist\")\n"
                    "cast.Huemimic(\"cast.hist\", \"scene.hist\")' out");
    TRACE_RUN(reference);
    ASSERT_EQ(reference.status, 0);
    for (const char* file : {"out", "cast.hist", "scene.hist"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(Difference(ReadFile(avs.Path(file)), ReadFile(ours.Path(file))), "");
    }

    // Without the install's folder, nothing registers the functions.
    const CommandOutcome bare =
        RunAvsClient(avs.Root(), "--clip cast=in.y4m --clip scene=ref.y4m " + example + " out2",
                     "HOME=" + ShellQuote(home.Root()) + " LD_LIBRARY_PATH=");
    TRACE_RUN(bare);
    EXPECT_EQ(bare.status, 1);
    EXPECT_NE(bare.err.find("no function named 'WriteHistogram'"), std::string::npos);
}

}  // namespace
