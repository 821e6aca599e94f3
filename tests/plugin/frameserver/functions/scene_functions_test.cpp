// The scene functions in our frame server, through the command: what they
// write and make against the functions they stand for (WriteHistogram and
// Huemimic on each scene cut with Trim, spliced with ++), for any number of
// requests in flight, and their refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frameserver/environment/pixel_types.h"
#include "tests/support/raw_clip.h"
#include "tests/support/test_support.h"

namespace {

// pixel_type is the name the script passes to RawSource, and format describes the same layout to
// the encoder of the test. The two have to agree, or the command would read the samples of the raw
// files wrongly.
struct Format {
    const char* pixel_type;
    RawFormat format;
};

// The entries cover 8, 10, 12 and 16 bits, three chroma layouts and planar RGB. Polar functions
// are run only where format.rgb is false. The refusal test takes the first entry and measures
// polar histograms with it, so a YUV format has to stay first.
const Format kFormats[] = {
    {"YV12", Yuv420(8)},
    {"YUV422P10", Yuv422(10)},
    {"RGBP12", PlanarRgb(12)},
    {"YUV444P16", Yuv444(16)},
};

// Both sizes are even, as chroma halved in width and height needs.
constexpr int kWidth = 24, kHeight = 16;
// The clips have 18 + 16 = 34 frames, numbered 0 to 33. The scene lists and messages of the
// refusal test have these numbers written out, so a change here has to be made there too.
constexpr int kSceneA = 18, kSceneB = 16;  // frames; a cut at frame 18

RawLook Look(double luma, double first, double second, unsigned seed) {
    return LookCentredOn(luma, first, second, seed);
}

// Two scenes of other casts: the clip, and its master of the same scenes.
RawClip TwoScenes(const RawFormat& format, const RawLook& a, const RawLook& b) {
    return MakeTwoSceneClip(format, kWidth, kHeight, kSceneA, a, kSceneB, b);
}

// All three values jump at frame 18, luma from 0.6 to 0.35 for example. The tests rely on the
// detector finding this cut and no other.
RawClip Cast(const RawFormat& format) {
    return TwoScenes(format, Look(0.6, 0.4, 0.62, 3), Look(0.35, 0.62, 0.42, 4));
}
// The scenes of the master lie much closer together, with luma going from 0.5 to 0.45. The scripts
// measure its scenes with the cuts of the cast, so no result rests on a cut being detected here.
RawClip Master(const RawFormat& format) {
    return TwoScenes(format, Look(0.5, 0.5, 0.5, 5), Look(0.45, 0.55, 0.47, 6));
}

// Gives one script line, such as c = RawSource("c.raw", 24, 16, pixel_type="YV12"), with its
// newline, so that lines can be joined as they are. The file name has no folder, because the
// command is run on the scratch folder.
std::string Source(const std::string& name, const std::string& file, const Format& format) {
    return name + " = RawSource(\"" + file + "\", " + std::to_string(kWidth) + ", " +
           std::to_string(kHeight) + ", pixel_type=\"" + format.pixel_type + "\")\n";
}

// The folder with c.raw (the cast) and m.raw (the master), and the script
// head that opens them as c and m.
struct Inputs {
    ScratchDirectory dir;
    std::string head;
};

// Fills a struct owned by the caller, whose folder has to last as long as jobs are run in it:
// later jobs read files that earlier ones left there.
void WriteInputs(Inputs& inputs, const Format& format) {
    WriteFile(inputs.dir.Path("c.raw"), EncodeRaw(Cast(format.format)));
    WriteFile(inputs.dir.Path("m.raw"), EncodeRaw(Master(format.format)));
    inputs.head = Source("c", "c.raw", format) + Source("m", "m.raw", format);
}

// The script run (its last line the output clip) with `options`; the frames.
std::string RunJob(const Inputs& inputs, const std::string& body, const std::string& options = "") {
    // Each job replaces job.avs and out.raw and leaves the other files of the folder alone, so a
    // script can use histograms written by an earlier one. The order of jobs in a test therefore
    // matters: measure first, then match.
    WriteFile(inputs.dir.Path("job.avs"), inputs.head + body + "\n");
    const CommandOutcome run = RunHuemimic(inputs.dir.Root(), options + " -c raw job.avs out.raw");
    // EXPECT and not ASSERT, since the fatal assertions of GoogleTest need a function that returns
    // void. A failed run is recorded with its error text, and the function goes on.
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadFile(inputs.dir.Path("out.raw"));
}

// `check` run for each format, on a fresh directory holding its cast and master.
template <class Check>
void ForEachFormatWithInputs(const Check& check) {
    // An ASSERT that fails inside check returns from check alone, so the loop still goes on to the
    // next format.
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.pixel_type);
        Inputs inputs;
        WriteInputs(inputs, format);
        check(format, inputs);
    }
}

// The counterpart of RunJob for scripts that must fail: it expects exit status 1 and returns the
// error text instead of frames, without reading out.raw.
std::string RunError(const Inputs& inputs, const std::string& body) {
    WriteFile(inputs.dir.Path("job.avs"), inputs.head + body + "\n");
    const CommandOutcome run = RunHuemimic(inputs.dir.Root(), "-c raw job.avs out.raw");
    EXPECT_EQ(run.status, 1) << run.err;
    return run.err;
}

// The order of the lines matters: c.list and c.scenes are read back through cuts by later lines of
// the same script, so each file has to be complete once its line has been evaluated. cuts accepts
// both kinds, a plain scene list and a scene histogram file. Callers append a last line, such as
// c, to name the output clip.
std::string Measuring(bool rgb) {
    std::string body =
        "c.WriteSceneList(\"c.list\")\n"
        "c.WriteSceneHistograms(\"c.scenes\")\n"
        "m.WriteSceneHistograms(\"m.scenes\", cuts=\"c.scenes\")\n"
        "c.WriteSceneHistograms(\"c3.scenes\", every=3, cuts=\"c.list\")\n";
    if (!rgb) {
        body +=
            "c.WritePolarSceneHistograms(\"c.pscenes\")\n"
            "m.WritePolarSceneHistograms(\"m.pscenes\", every=2, cuts=\"c.scenes\")\n";
    }
    return body;
}

// Has to name the files that Measuring writes for the same rgb, four for RGB and six otherwise. A
// file added there but not here would go uncompared in the test of requests in flight.
std::vector<std::string> MeasuredFiles(bool rgb) {
    std::vector<std::string> files = {"c.list", "c.scenes", "m.scenes", "c3.scenes"};
    if (!rgb) files.insert(files.end(), {"c.pscenes", "m.pscenes"});
    return files;
}

// Both ends are included: Trim(0, 17) gives the 18 frames of the first scene.
std::string Trimmed(const std::string& clip, int first, int last) {
    return clip + ".Trim(" + std::to_string(first) + ", " + std::to_string(last) + ")";
}

TEST(SceneFunctions, MeasureEachSceneAsWriteHistogramMeasuresItsTrim) {
    ForEachFormatWithInputs([](const Format& format, Inputs& inputs) {
        const bool rgb = format.format.rgb;
        std::string body = Measuring(rgb);
        const std::string scene_a = Trimmed("c", 0, kSceneA - 1);
        const std::string scene_b = Trimmed("c", kSceneA, kSceneA + kSceneB - 1);
        // b3.hist samples the trimmed scene at its frames 0, 3, 6 and so on to 15, which are
        // frames 18, 21, 24 and so on to 33 of the whole clip.
        body += scene_a + ".WriteHistogram(\"a.hist\")\n" + scene_b + ".WriteHistogram(\"b.hist\")\n" +
                scene_b + ".WriteHistogram(\"b3.hist\", every=3)\n";
        if (!rgb) body += scene_a + ".WritePolarHistogram(\"a.polar\")\n";
        RunJob(inputs, body + "c");

        const std::string a_line = "scene 0 " + std::to_string(kSceneA - 1) + "\n";
        const std::string b_line =
            "scene " + std::to_string(kSceneA) + " " + std::to_string(kSceneA + kSceneB - 1) + "\n";
        // A scene file has a line such as "scene 0 17" before each block, and the block is exactly
        // the text WriteHistogram gives for that trim. The whole file is compared, so nothing else
        // may stand before, between or after the blocks.
        EXPECT_EQ(ReadFile(inputs.dir.Path("c.scenes")), a_line + ReadFile(inputs.dir.Path("a.hist")) +
                                                             b_line + ReadFile(inputs.dir.Path("b.hist")));
        // Sampled from each scene's first frame.
        const std::string c3 = ReadFile(inputs.dir.Path("c3.scenes"));
        EXPECT_NE(c3.find(b_line + ReadFile(inputs.dir.Path("b3.hist"))), std::string::npos);
        // The master measured over the cast's scenes, not its own.
        // The master measured over the cast's scenes.
        const std::string master = ReadFile(inputs.dir.Path("m.scenes"));
        // rfind from position 0 can match at the start only, so this asks whether the file begins
        // with that line.
        EXPECT_EQ(master.rfind(a_line, 0), 0u);
        EXPECT_NE(master.find(b_line), std::string::npos);
        const std::string list = ReadFile(inputs.dir.Path("c.list"));
        // The text searched for opens with a newline, so the first pair has to start a line of its
        // own below some earlier line, and the second pair has to follow it directly.
        EXPECT_NE(list.find("\n0 " + std::to_string(kSceneA - 1) + "\n" + std::to_string(kSceneA) + " " +
                            std::to_string(kSceneA + kSceneB - 1) + "\n"),
                  std::string::npos)
            << list;
        if (!rgb) {
            // The polar file has to open with the line of the first scene and the block that
            // WritePolarHistogram gives for the same frames.
            EXPECT_EQ(ReadFile(inputs.dir.Path("c.pscenes"))
                          .rfind(a_line + ReadFile(inputs.dir.Path("a.polar")), 0),
                      0u);
        }
    });
}

TEST(SceneFunctions, MatchEachSceneAsHuemimicMatchesItsTrimSpliced) {
    ForEachFormatWithInputs([](const Format& format, Inputs& inputs) {
        const bool rgb = format.format.rgb;
        const int last = kSceneA + kSceneB - 1;
        std::string body = Measuring(rgb);
        // Writes ca.hist, cb.hist, ma.hist and mb.hist, one for each clip and scene, and the four
        // matching .polar files for YUV. The spliced scripts below read them, so this job has to
        // run first.
        for (const char* clip : {"c", "m"}) {
            const std::string name(clip);
            body += Trimmed(name, 0, kSceneA - 1) + ".WriteHistogram(\"" + name + "a.hist\")\n" +
                    Trimmed(name, kSceneA, last) + ".WriteHistogram(\"" + name + "b.hist\")\n";
            if (!rgb) {
                body += Trimmed(name, 0, kSceneA - 1) + ".WritePolarHistogram(\"" + name + "a.polar\")\n" +
                        Trimmed(name, kSceneA, last) + ".WritePolarHistogram(\"" + name + "b.polar\")\n";
            }
        }
        RunJob(inputs, body + "c");

        // Two scripts that have to produce the same frames: one calls the scene function on the
        // whole clip, the other matches each trimmed scene by itself and joins the results.
        struct Case {
            std::string scenes;
            std::string spliced;
        };
        // The second case gives a plain histogram as the target instead of a scene file. It then
        // serves every scene, which is why the spliced script names ma.hist twice.
        std::vector<Case> cases = {
            {"c.SceneHuemimic(\"c.scenes\", \"m.scenes\")",
             Trimmed("c", 0, kSceneA - 1) + ".Huemimic(\"ca.hist\", \"ma.hist\") ++ " +
                 Trimmed("c", kSceneA, last) + ".Huemimic(\"cb.hist\", \"mb.hist\")"},
            {"c.SceneHuemimic(\"c.scenes\", \"ma.hist\", affectsecond=false)",
             Trimmed("c", 0, kSceneA - 1) + ".Huemimic(\"ca.hist\", \"ma.hist\", affectsecond=false) ++ " +
                 Trimmed("c", kSceneA, last) + ".Huemimic(\"cb.hist\", \"ma.hist\", affectsecond=false)"},
        };
        if (!rgb) {
            // The target m.pscenes was measured with every=2, so ma.polar and mb.polar, written
            // without it, do not stand for its blocks. The spliced script names m.pscenes.a and
            // m.pscenes.b instead, which are cut out of the file below, before any case runs.
            cases.push_back(
                {"c.ScenePolarHuemimic(\"c.pscenes\", \"m.pscenes\")",
                 Trimmed("c", 0, kSceneA - 1) + ".PolarHuemimic(\"ca.polar\", \"m.pscenes.a\") ++ " +
                     Trimmed("c", kSceneA, last) + ".PolarHuemimic(\"cb.polar\", \"m.pscenes.b\")"});
            cases.push_back({"c.ScenePolarHuemimic(\"c.pscenes\", \"mb.polar\", affectfirst=false)",
                             Trimmed("c", 0, kSceneA - 1) +
                                 ".PolarHuemimic(\"ca.polar\", \"mb.polar\", "
                                 "affectfirst=false) ++ " +
                                 Trimmed("c", kSceneA, last) +
                                 ".PolarHuemimic(\"cb.polar\", \"mb.polar\", affectfirst=false)"});
            // m.pscenes was sampled every other frame: its blocks as files of their own.
            const std::string blocks = ReadFile(inputs.dir.Path("m.pscenes"));
            const std::size_t second = blocks.find("scene " + std::to_string(kSceneA) + " ");
            // The test has to stop here if the second scene is missing: npos in the arithmetic
            // below would give wrong pieces without any error.
            ASSERT_NE(second, std::string::npos);
            // Takes the first block without its scene line. In "scene 0 17" the newline is at
            // index 10, so the piece starts at 11 and has second - 11 characters, ending just
            // before the second scene line.
            WriteFile(inputs.dir.Path("m.pscenes.a"),
                      blocks.substr(blocks.find('\n') + 1, second - blocks.find('\n') - 1));
            WriteFile(inputs.dir.Path("m.pscenes.b"), blocks.substr(blocks.find('\n', second) + 1));
        }
        // The unchanged clip goes through the command as well, so that all frames are compared in
        // the same written form.
        const std::string input = RunJob(inputs, "c");
        for (const Case& one : cases) {
            SCOPED_TRACE(one.scenes);
            const std::string by_scene = RunJob(inputs, one.scenes);
            ASSERT_EQ(by_scene.size(), input.size());
            // Without this check, a scene function and an ordinary one that both left the clip
            // alone would pass as equal.
            EXPECT_NE(by_scene, input);
            EXPECT_EQ(Difference(by_scene, RunJob(inputs, one.spliced)), "");
        }
    });
}

TEST(SceneFunctions, OneSceneMatchedToAHistogramIsHuemimicAndStrengthZeroIsTheClip) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.pixel_type);
        const bool rgb = format.format.rgb;
        Inputs inputs;
        // The clip has one look over 6 frames, so its scene file should hold a single scene;
        // WriteInputs would have given it a cut. The master keeps its two scenes and is measured
        // as a whole into m.hist and m.polar.
        WriteFile(inputs.dir.Path("c.raw"),
                  EncodeRaw(MakeSmoothClip(format.format, kWidth, kHeight, 6, Look(0.6, 0.4, 0.62, 3))));
        WriteFile(inputs.dir.Path("m.raw"), EncodeRaw(Master(format.format)));
        inputs.head = Source("c", "c.raw", format) + Source("m", "m.raw", format);
        std::string body =
            "c.WriteSceneHistograms(\"c.scenes\")\nc.WriteHistogram(\"c.hist\")\nm.WriteHistogram(\"m.hist\")"
            "\n";
        if (!rgb) {
            body +=
                "c.WritePolarSceneHistograms(\"c.pscenes\")\nc.WritePolarHistogram(\"c.polar\")\n"
                "m.WritePolarHistogram(\"m.polar\")\n";
        }
        // The clip as the command writes it (YV12's planes are read in its order).
        const std::string input = RunJob(inputs, body + "c");
        // When the only scene is the whole clip, matching by scene and matching the clip use the
        // same measurements, so the frames have to be equal and not merely close.
        EXPECT_EQ(RunJob(inputs, "c.SceneHuemimic(\"c.scenes\", \"m.hist\")"),
                  RunJob(inputs, "c.Huemimic(\"c.hist\", \"m.hist\")"));
        // Strength 0 has to give back the input bit for bit, with no rounding left over. The polar
        // call below writes it as 0.0, so an integer and a float are both tried.
        EXPECT_EQ(RunJob(inputs, "c.SceneHuemimic(\"c.scenes\", \"m.hist\", strength=0)"), input);
        if (!rgb) {
            EXPECT_EQ(RunJob(inputs, "c.ScenePolarHuemimic(\"c.pscenes\", \"m.polar\")"),
                      RunJob(inputs, "c.PolarHuemimic(\"c.polar\", \"m.polar\")"));
            EXPECT_EQ(RunJob(inputs, "c.ScenePolarHuemimic(\"c.pscenes\", \"m.polar\", strength=0.0)"),
                      input);
        }
        // Half-way lies between the clip and the full match.
        const std::string half = RunJob(inputs, "c.SceneHuemimic(\"c.scenes\", \"m.hist\", strength=0.5)");
        // Equal to the input would mean that half strength did nothing, equal to the full match
        // that the strength was ignored.
        EXPECT_NE(half, input);
        EXPECT_NE(half, RunJob(inputs, "c.Huemimic(\"c.hist\", \"m.hist\")"));
    }
}

TEST(SceneFunctions, WriteTheSameFilesAndFramesForAnyRequestsInFlight) {
    ForEachFormatWithInputs([](const Format& format, Inputs& inputs) {
        const bool rgb = format.format.rgb;
        // Reads the files of the same round, so it runs after the measuring job. For YUV the polar
        // match is joined on, which makes the output 68 frames, twice the 34 of the clip.
        std::string matches = "c.SceneHuemimic(\"c.scenes\", \"m.scenes\", strength=0.7)";
        if (!rgb) matches += " ++ c.ScenePolarHuemimic(\"c.pscenes\", \"m.pscenes\")";
        std::vector<std::string> files, frames;
        // One request at a time comes first and is the baseline that the runs with 3 and 8 are
        // compared with.
        for (const char* requests : {"-r 1", "-r 3", "-r 8"}) {
            RunJob(inputs, Measuring(rgb) + "c", requests);
            std::string written;
            // The files are read before the next round overwrites them. Each goes under its own
            // name, so that text moved from one file to another would not go unnoticed.
            for (const std::string& file : MeasuredFiles(rgb))
                written += file + ":\n" + ReadFile(inputs.dir.Path(file));
            files.push_back(written);
            frames.push_back(RunJob(inputs, matches, requests));
        }
        for (std::size_t k = 1; k < files.size(); ++k) {
            EXPECT_EQ(Difference(files[k], files[0]), "");
            EXPECT_EQ(frames[k], frames[0]);
        }
    });
}

// The detector looks at every frame; with the cuts given, only each scene's
// sampled frames are read, from its first.
TEST(SceneFunctions, ReadEveryFrameToDetectCutsAndOnlyTheSampledOnesWhenGiven) {
    struct Case {
        const char* cuts;  // "" to detect
        std::vector<int> read;
    };
    // With every=3 the scene from 0 to 6 gives frames 0, 3 and 6, and the scene from 7 to 9 gives
    // 7 alone, since 10 lies past its end; counting from the start of the clip would have read 9.
    // In the first row each frame appears once: those sampled for the histograms may not be
    // requested a second time.
    const Case cases[] = {
        {"", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"0 6\n7 9\n", {0, 3, 6, 7}},
        {"# one\n0 9\n", {0, 3, 6, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cuts);
        TestHost host;
        ScratchDirectory scratch;
        const avs25::VideoInfo vi = MakeVideoInfo(avs25::VideoInfo::CS_YV12, 8, 4, 10);
        // The plain pointer is kept only to ask for Requests() after the call. The object belongs
        // to the counted reference clip, so it must not be deleted here and is valid while clip
        // lives.
        auto* generated = new GeneratedClip(&host.Env(), vi, [](int n) -> SampleFunction {
            // n is captured by value, because the inner function is used after the outer one has
            // returned. Luma is 10 * n, at most 90 for frame 9, so it fits a byte.
            return [n](int plane, int x, int) {
                return static_cast<std::uint8_t>(plane == avs25::PLANAR_Y ? 10 * n : 100 + x);
            };
        });
        const avs25::PClip clip(generated);
        std::vector<NamedArgument> named = {{"every", 3}};
        const std::string cuts = scratch.Path("cuts.list");
        // A case without text leaves the cuts argument out altogether; it does not pass an empty
        // name.
        if (*c.cuts != '\0') {
            WriteFile(cuts, c.cuts);
            named.push_back({"cuts", cuts.c_str()});
        }
        host.Call("WriteSceneHistograms", {clip, scratch.Path("s.scenes")}, named);
        std::vector<int> read = generated->Requests();
        // The order of the requests is not under test, so they are sorted. Repeats stay in the
        // list and would make the comparison fail.
        std::sort(read.begin(), read.end());
        EXPECT_EQ(read, c.read);
        EXPECT_TRUE(FileExists(scratch.Path("s.scenes")));
    }
}

// RGB32's one plane of B, G, R, A bytes: channel k is byte k, as in
// WriteHistogram's file; two flat scenes of other colours.
TEST(SceneFunctions, MeasureAndMatchPackedRGB32AsTheOrdinaryFunctionsDo) {
    Inputs inputs;
    // This head takes the place of the one for raw files and makes its clips in the script. a has
    // 14 frames and b has 13, so c has 27, with the scenes 0 to 13 and 14 to 26 that the file is
    // expected to name.
    inputs.head =
        "a = BlankClip(width=16, height=8, length=14, pixel_type=\"RGB32\", color=$102030)\n"
        "b = BlankClip(width=16, height=8, length=13, pixel_type=\"RGB32\", color=$a05070)\n"
        "t = BlankClip(width=16, height=8, length=3, pixel_type=\"RGB32\", color=$405060)\n"
        "c = a ++ b\n";
    const std::string frames = RunJob(inputs,
                                      "c.WriteSceneHistograms(\"c.scenes\")\na.WriteHistogram(\"a.hist\")\n"
                                      "b.WriteHistogram(\"b.hist\")\nt.WriteHistogram(\"t.hist\")\nc");
    EXPECT_EQ(ReadFile(inputs.dir.Path("c.scenes")), "scene 0 13\n" + ReadFile(inputs.dir.Path("a.hist")) +
                                                         "scene 14 26\n" +
                                                         ReadFile(inputs.dir.Path("b.hist")));
    // t.hist is a plain histogram and so the target of both scenes, whose flat colours differ; the
    // script compared with it therefore uses it for a and for b.
    const std::string matched =
        RunJob(inputs, "c.SceneHuemimic(\"c.scenes\", \"t.hist\", affectsecond=false)");
    EXPECT_NE(matched, frames);
    EXPECT_EQ(matched, RunJob(inputs,
                              "a.Huemimic(\"a.hist\", \"t.hist\", affectsecond=false) ++ "
                              "b.Huemimic(\"b.hist\", \"t.hist\", affectsecond=false)"));
}

TEST(SceneFunctions, RefuseWhatTheyCannotUseNamingItAndWriteNothing) {
    const Format& format = kFormats[0];
    Inputs inputs;
    WriteInputs(inputs, format);
    // Leaves the files that the refused calls are given: valid scene files, c.hist as a histogram
    // without scene lines, and short.scenes, which ends at frame 29 because it was measured on the
    // first 30 frames only.
    RunJob(inputs,
           Measuring(false) +
               "c.Trim(0, 29).WriteSceneHistograms(\"short.scenes\")\nc.WriteHistogram(\"c.hist\")\nc");
    // Valid for the clip, since its three scenes cover frames 0 to 33. It can be measured with,
    // and only the match against the two scenes of m.scenes is refused.
    WriteFile(inputs.dir.Path("three.list"), "0 9\n10 19\n20 33\n");
    WriteFile(inputs.dir.Path("gap.list"), "# cuts\n0 9\n11 33\n");
    // Has no gap, but its last scene runs to frame 40 while the clip ends at 33.
    WriteFile(inputs.dir.Path("past.list"), "0 9\n10 40\n");
    struct Refusal {
        std::string call;
        std::string message;
    };
    // Each message is searched for inside the error text, so a row states just as much as it pins
    // down: the full sentence for a strength out of range, but only the function name for every=0
    // and only the file name for a polar file given as the target.
    const Refusal refusals[] = {
        {"c.SceneHuemimic(\"c.scenes\", \"m.scenes\", strength=1.5)",
         "SceneHuemimic: strength must be from 0 to 1, not 1.5"},
        {"c.ScenePolarHuemimic(\"c.pscenes\", \"m.pscenes\", strength=-0.25)",
         "ScenePolarHuemimic: strength must be from 0 to 1, not -0.25"},
        {"c.Trim(0, 29).SceneHuemimic(\"c.scenes\", \"m.scenes\")",
         "SceneHuemimic: the scenes of 'c.scenes' do not cover the clip of 30 frames: scene 2 (18 33) goes "
         "past"},
        {"c.SceneHuemimic(\"short.scenes\", \"c.hist\")",
         "SceneHuemimic: the scenes of 'short.scenes' do not cover the clip of 34 frames: the scenes end at "
         "frame "
         "29 of a clip of 34 frames: frame 30 is not covered"},
        {"c.WriteSceneHistograms(\"x.scenes\", cuts=\"three.list\")\nc.SceneHuemimic(\"x.scenes\", "
         "\"m.scenes\")",
         "the source has 3 scenes, the target 2"},
        {"c.SceneHuemimic(\"c.scenes\", \"c.pscenes\")", "'c.pscenes'"},
        {"c.SceneHuemimic(\"c.hist\", \"m.scenes\")",
         "SceneHuemimic: cannot read scene histogram file 'c.hist'"},
        {"c.WriteSceneHistograms(\"x.scenes\", cuts=\"gap.list\")",
         "WriteSceneHistograms: cannot read scene file 'gap.list': line 3"},
        {"c.WriteSceneHistograms(\"x.scenes\", cuts=\"past.list\")",
         "WriteSceneHistograms: the scenes of 'past.list' do not fit the clip of 34 frames"},
        {"c.WriteSceneHistograms(\"x.scenes\", cuts=\"c.list\", every=0)", "WriteSceneHistograms: "},
        {"c.WriteSceneList(\"x.scenes\", threshold=-1)",
         "WriteSceneList: threshold must be 0 (the adaptive threshold) or more, not -1"},
        {"c.WritePolarSceneHistograms(\"x.scenes\", min_scene=0)",
         "WritePolarSceneHistograms: min_scene must be 1 or more, not 0"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.call);
        // Written anew for each row, because the row with three.list does measure into x.scenes
        // before its match is refused.
        WriteFile(inputs.dir.Path("x.scenes"), "previous");
        const std::string error = RunError(inputs, refusal.call);
        EXPECT_NE(error.find(refusal.message), std::string::npos) << error;
    }
    // The last call names x.scenes as its output and is refused for min_scene, so the earlier
    // content has to be still in place: the argument is checked before the file is touched.
    EXPECT_EQ(ReadFile(inputs.dir.Path("x.scenes")), "previous");
}

}  // namespace
