// The scene functions in our frame server (with one and with several
// requests in flight), AviSynth+ and VapourSynth, on a clip of two scenes
// of other casts at 8, 10, 12 and 16 bits: the scene lists and scene
// histogram files each writes and the frames each makes must be the same
// bytes.
#include <string>
#include <vector>

#include "tests/host_integration/deep_host_jobs.h"
#include "tests/host_integration/host_runners.h"

namespace {

// Frames 0 to 14 are the first scene and 15 to 28 the second, 29 in all. The lengths differ, so
// scenes taken in the wrong order would show in the ranges.
constexpr int kSceneA = 15, kSceneB = 14;

// 8-bit 4:4:4 (YV12's raw file holds its chroma planes in another order in
// our frame server).
const DeepFormat kYuv444P8{"YV24", "YUV444P8", Yuv444(8), 37, 21};

RawLook Look(double luma, double first, double second, unsigned seed) {
    return LookCentredOn(luma, first, second, seed);
}

// Both clips of the test come from here with the same scene lengths, so cuts found in one fit the
// other.
RawClip TwoScenes(const DeepFormat& format, const RawLook& a, const RawLook& b) {
    return MakeTwoSceneClip(format.format, format.width, format.height, kSceneA, a, kSceneB, b);
}

// Statements in AviSynth+'s words (ours too) and in VapourSynth's.
struct Body {
    std::string avs;
    std::string vpy;
};

Body Measuring(bool rgb) {
    // The order matters: c.list and c.scenes are written before later statements read them as
    // `cuts`, once from a scene list and once from a scene histogram file. `m` is measured with
    // the cuts of `c`, so the two files describe the same frame ranges.
    Body body{
        "c.WriteSceneList(\"c.list\")\nc.WriteSceneList(\"c1.list\", threshold=40, min_scene=3)\n"
        "c.WriteSceneHistograms(\"c.scenes\")\n"
        "m.WriteSceneHistograms(\"m.scenes\", cuts=\"c.scenes\")\n"
        "c.WriteSceneHistograms(\"c2.scenes\", every=2, cuts=\"c.list\")\nm.WriteHistogram(\"m.hist\")\n",
        "c.huemimic.WriteSceneList(\"c.list\")\nc.huemimic.WriteSceneList(\"c1.list\", threshold=40, "
        "min_scene=3)\n"
        "c.huemimic.WriteSceneHistograms(\"c.scenes\")\n"
        "m.huemimic.WriteSceneHistograms(\"m.scenes\", cuts=\"c.scenes\")\n"
        "c.huemimic.WriteSceneHistograms(\"c2.scenes\", every=2, cuts=\"c.list\")\n"
        "m.huemimic.WriteHistogram(\"m.hist\")\n"};
    if (!rgb) {
        // Has to follow the statements above, because the polar call on `m` takes its cuts from
        // c.scenes.
        body.avs +=
            "c.WritePolarSceneHistograms(\"c.pscenes\")\n"
            "m.WritePolarSceneHistograms(\"m.pscenes\", every=2, "
            "cuts=\"c.scenes\")\nm.WritePolarHistogram(\"m.polar\")\n";
        body.vpy +=
            "c.huemimic.WritePolarSceneHistograms(\"c.pscenes\")\n"
            "m.huemimic.WritePolarSceneHistograms(\"m.pscenes\", every=2, cuts=\"c.scenes\")\n"
            "m.huemimic.WritePolarHistogram(\"m.polar\")\n";
    }
    return body;
}

std::vector<std::string> WrittenFiles(bool rgb) {
    // m.hist and m.polar are left out: the filters read them, so a difference between hosts would
    // show in the frames only.
    std::vector<std::string> files = {"c.list", "c1.list", "c.scenes", "m.scenes", "c2.scenes"};
    if (!rgb) files.insert(files.end(), {"c.pscenes", "m.pscenes"});
    return files;
}

// The filters, spliced.
Body Matches(bool rgb) {
    // Each term gives one clip as long as `c`, so RGB makes two and YUV four. The first matches
    // scene file to scene file; the second matches scenes to the single histogram of a whole clip,
    // at half strength and with the third channel left alone.
    Body body{
        "c.SceneHuemimic(\"c.scenes\", \"m.scenes\") ++ c.SceneHuemimic(\"c2.scenes\", \"m.hist\", "
        "affectthird=false, strength=0.5)",
        "c.huemimic.SceneHuemimic(\"c.scenes\", \"m.scenes\") + c.huemimic.SceneHuemimic(\"c2.scenes\", "
        "\"m.hist\", affectthird=False, strength=0.5)"};
    if (!rgb) {
        body.avs +=
            " ++ c.ScenePolarHuemimic(\"c.pscenes\", \"m.pscenes\") ++ c.ScenePolarHuemimic(\"c.pscenes\", "
            "\"m.polar\", affectfirst=false, strength=0.25)";
        body.vpy +=
            " + c.huemimic.ScenePolarHuemimic(\"c.pscenes\", \"m.pscenes\") + "
            "c.huemimic.ScenePolarHuemimic(\"c.pscenes\", \"m.polar\", affectfirst=False, strength=0.25)";
    }
    return body;
}

TEST(SceneFunctionsAcrossHosts, WriteTheSameFilesAndMakeTheSameFramesInEveryHost) {
    for (const DeepFormat* format : {&kYuv444P8, &kYuv422P10, &kRgbP12, &kYuv444P16}) {
        SCOPED_TRACE(format->avs);
        const bool rgb = format->format.rgb;
        const RawClip cast = TwoScenes(*format, Look(0.6, 0.4, 0.62, 3), Look(0.35, 0.62, 0.42, 4));
        const RawClip master = TwoScenes(*format, Look(0.5, 0.5, 0.5, 5), Look(0.45, 0.55, 0.47, 6));
        // A folder for each run, since the runs write files of the same names; in a shared one a
        // file could be compared with itself.
        ScratchDirectory ours, ours_parallel, avs, vs;
        for (const ScratchDirectory* dir : {&ours, &ours_parallel, &avs, &vs}) {
            WriteFile(dir->Path("c.raw"), EncodeRaw(cast));
            WriteFile(dir->Path("m.raw"), EncodeRaw(master));
        }
        const Body measuring = Measuring(rgb), matches = Matches(rgb);
        const std::string avs_script = AvsRawSource("c", "c.raw", *format) +
                                       AvsRawSource("m", "m.raw", *format) + measuring.avs + matches.avs +
                                       "\n";
        WriteFile(ours.Path("job.avs"), avs_script);
        WriteFile(ours_parallel.Path("job.avs"), avs_script);
        // The run with one request is the reference for the other three. The status is asserted
        // after each run, so no comparison starts from the output of a failed one.
        const CommandOutcome one = RunHuemimic(ours.Root(), "-r 1 -c raw job.avs out.raw");
        ASSERT_EQ(one.status, 0) << one.err;
        const CommandOutcome several = RunHuemimic(ours_parallel.Root(), "-r 6 -c raw job.avs out.raw");
        ASSERT_EQ(several.status, 0) << several.err;
        const CommandOutcome client = RunAvsJob(avs, avs_script, "out.raw");
        ASSERT_EQ(client.status, 0) << client.err;
        // The brackets around the spliced clips are needed: in Python `.set_output()` binds
        // tighter than `+` and would otherwise apply to the last clip alone.
        const CommandOutcome pipe =
            RunVpyJob(vs,
                      VpyHead() + VpyRawClip("c", "c.raw", *format) + VpyRawClip("m", "m.raw", *format) +
                          measuring.vpy + "(" + matches.vpy + ").set_output()\n",
                      "out.raw");
        ASSERT_EQ(pipe.status, 0) << pipe.err;

        // Gives "15 28", so c.list must hold the lines "0 14" and "15 28". Agreement between hosts
        // alone would also pass if all of them found the same wrong cut.
        const std::string scene_b = std::to_string(kSceneA) + " " + std::to_string(kSceneA + kSceneB - 1);
        EXPECT_NE(
            ReadFile(ours.Path("c.list")).find("\n0 " + std::to_string(kSceneA - 1) + "\n" + scene_b + "\n"),
            std::string::npos);
        // The range found in `c` must turn up in the file of `m`, which shows that `cuts` was
        // used.
        EXPECT_NE(ReadFile(ours.Path("m.scenes")).find("scene " + scene_b + "\n"), std::string::npos);
        for (const std::string& file : WrittenFiles(rgb)) {
            SCOPED_TRACE(file);
            const std::string written = ReadFile(ours.Path(file));
            // Keeps files that are empty in every host from passing as equal.
            EXPECT_GT(written.size(), 8u);
            EXPECT_EQ(Difference(written, ReadFile(ours_parallel.Path(file))), "") << "with -r 6";
            EXPECT_EQ(Difference(written, ReadFile(avs.Path(file))), "") << "against AviSynth+";
            EXPECT_EQ(Difference(written, ReadFile(vs.Path(file))), "") << "against VapourSynth";
        }
        const std::string frames = ReadFile(ours.Path("out.raw"));
        const std::string input = EncodeRaw(cast);
        // For RGB this is 2 × 29 = 58 frames, for YUV 4 × 29 = 116. A filter that dropped or added
        // frames fails here, before the contents are compared.
        ASSERT_EQ(frames.size(), input.size() * (rgb ? 2 : 4));
        // Looks at the first filter's 29 frames only: equal output from all hosts would also come
        // from a filter that passed its clip through.
        EXPECT_NE(frames.substr(0, input.size()), input);
        EXPECT_EQ(frames, ReadFile(ours_parallel.Path("out.raw"))) << "with -r 6";
        EXPECT_EQ(Difference(frames, ReadFile(avs.Path("out.raw"))), "") << "frames against AviSynth+";
        EXPECT_EQ(Difference(frames, ReadFile(vs.Path("out.raw"))), "") << "frames against VapourSynth";
    }
}

}  // namespace
