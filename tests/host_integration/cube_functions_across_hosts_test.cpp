// WriteJointHistogram, WriteTransferCube and WriteCurveCube in our frame
// server (one worker and several), AviSynth+ and VapourSynth on the same raw
// planar RGB files: every file each writes must be the same bytes, and the
// clip returned the same frames; a YUV clip is refused in each host's words,
// and the conversion each suggests is taken.
#include <string>
#include <vector>

#include "tests/host_integration/deep_host_jobs.h"
#include "tests/host_integration/host_runners.h"
#include "tests/support/format_refusals.h"

namespace {

const DeepFormat kRgbP8{"RGBP8", "RGB24", PlanarRgb(8), 37, 21};

// The order is needed: the joint and channel histograms must be written before the cube functions
// read them. The closing c makes the source clip the script's output, which is why out.raw can be
// compared with c.raw.
constexpr const char* kAvsStatements =
    "c.WriteJointHistogram(\"c.joint\")\nr.WriteJointHistogram(\"r.joint\", every=2)\n"
    "c.WriteHistogram(\"c.hist\")\nr.WriteHistogram(\"r.hist\")\n"
    "x = WriteTransferCube(\"idt.cube\", \"c.joint\", \"r.joint\")\n"
    "y = WriteTransferCube(\"mkl.cube\", \"c.joint\", \"r.joint\", method=\"mkl\", size=17, strength=0.5)\n"
    "z = WriteCurveCube(\"curves.cube\", \"c.hist\", \"r.hist\")\nc\n";
// The same steps in the same order. Here c is replaced by the clip WriteJointHistogram returns, so
// out.raw holds the frames of that returned clip. The cube functions take no clip and are
// therefore called on the namespace itself.
constexpr const char* kVpyStatements =
    "c = c.huemimic.WriteJointHistogram(\"c.joint\")\nr.huemimic.WriteJointHistogram(\"r.joint\", every=2)\n"
    "c.huemimic.WriteHistogram(\"c.hist\")\nr.huemimic.WriteHistogram(\"r.hist\")\n"
    "hm.WriteTransferCube(\"idt.cube\", \"c.joint\", \"r.joint\")\n"
    "hm.WriteTransferCube(\"mkl.cube\", \"c.joint\", \"r.joint\", method=\"mkl\", size=17, strength=0.5)\n"
    "hm.WriteCurveCube(\"curves.cube\", \"c.hist\", \"r.hist\")\nc.set_output()\n";

TEST(CubeFunctionsAcrossHosts, WriteTheSameFilesInEveryHostAndAtAnyNumberOfWorkers) {
    for (const DeepFormat* format : {&kRgbP8, &kRgbP12}) {
        SCOPED_TRACE(format->avs);
        // Each run has a directory to itself because all of them write files of the same names.
        // The one made with a single worker is what the other three are compared with.
        ScratchDirectory one, many, avs, vs;
        for (const ScratchDirectory* dir : {&one, &many, &avs, &vs}) {
            WriteFile(dir->Path("c.raw"), EncodeRaw(DeepClip(*format)));
            // Three frames instead of the default two, so that every=2 on this clip has more than
            // one frame to count and still one to pass over.
            WriteFile(dir->Path("r.raw"), EncodeRaw(DeepReferenceClip(*format, format->format.bits, 3)));
        }
        // RGB32 (of the 8-bit clip, converted without loss) where the host has it.
        const bool packed = format->format.bits == 8;
        // The extra RGB32 statement goes only into the scripts for our frame server and AviSynth+,
        // and only for the 8-bit clip. It comes before the shared statements, so the script's
        // output remains c.
        const std::string sources =
            AvsRawSource("c", "c.raw", *format) + AvsRawSource("r", "r.raw", *format) +
            (packed ? "c.ConvertToRGB32().WriteJointHistogram(\"packed.joint\")\n" : "");
        // Both runs get the same script and differ only in the number given to -r; a result that
        // depended on how frames were shared among workers would differ between the two
        // directories.
        for (const auto& [dir, requests] : {std::pair{&one, "1"}, {&many, "4"}}) {
            WriteFile(dir->Path("job.avs"), sources + kAvsStatements);
            const CommandOutcome ours =
                RunHuemimic(dir->Root(), std::string("-r ") + requests + " -c raw job.avs out.raw");
            TRACE_RUN(ours);
            // Fatal, like the checks after the other runs: the comparisons below need the files of
            // all four.
            ASSERT_EQ(ours.status, 0);
        }
        const CommandOutcome client = RunAvsJob(avs, sources + kAvsStatements, "out.raw");
        TRACE_RUN(client);
        ASSERT_EQ(client.status, 0);
        const CommandOutcome vspipe = RunVpyJob(vs,
                                                VpyHead() + VpyRawClip("c", "c.raw", *format) +
                                                    VpyRawClip("r", "r.raw", *format) + kVpyStatements,
                                                "out.raw");
        TRACE_RUN(vspipe);
        ASSERT_EQ(vspipe.status, 0);

        for (const char* file : {"c.joint", "r.joint", "idt.cube", "mkl.cube", "curves.cube", "out.raw"}) {
            SCOPED_TRACE(file);
            const std::string ours = ReadFile(one.Path(file));
            // Four empty or cut-off files would also be equal to one another, so the size is
            // checked before the comparisons.
            EXPECT_GT(ours.size(), 256u);
            EXPECT_EQ(Difference(ReadFile(many.Path(file)), ours), "") << "our frame server with -r 4";
            EXPECT_EQ(Difference(ReadFile(avs.Path(file)), ours), "") << "AviSynth+";
            EXPECT_EQ(Difference(ReadFile(vs.Path(file)), ours), "") << "VapourSynth";
        }
        // Checked for one directory only; the loop above has already compared the other three
        // outputs with this one.
        EXPECT_EQ(ReadFile(one.Path("out.raw")), ReadFile(one.Path("c.raw")))
            << "the clip is returned as it was";
        if (packed) {
            // The same pixels in another memory layout must give the same histogram, so each
            // packed.joint is compared with the c.joint measured from planes. VapourSynth is left
            // out, its script having no RGB32 step.
            for (const ScratchDirectory* dir : {&one, &many, &avs})
                EXPECT_EQ(Difference(ReadFile(dir->Path("packed.joint")), ReadFile(one.Path("c.joint"))), "")
                    << "RGB32 in " << dir->Root();
        }
        // rfind with position 0 can match only at the very start, so 0 means that the file begins
        // with this line. The newline in the pattern ends the depth: 12 must be followed by
        // nothing else.
        EXPECT_EQ(ReadFile(one.Path("c.joint"))
                      .rfind("JOINT bins 128 depth " + std::to_string(format->format.bits) + "\n", 0),
                  0u);
    }
}

TEST(CubeFunctionsAcrossHosts, RefuseAYuvClipNamingTheirOwnConversionWhichIsTaken) {
    // Our frame server and AviSynth+ are held to this one text; VapourSynth has its own below,
    // with its own format names and its own conversion.
    const std::string avs_refusal =
        RefusalOf("WriteJointHistogram", kTakesRGB, "YV12") +
        " Convert it with ConvertToPlanarRGB(matrix=\"Rec709\") first (the matrix it was made in).";
    const std::string vs_refusal =
        "WriteJointHistogram requires RGB of 8 to 16 bits per sample, integer: RGB24 to RGB48; this clip is "
        "YUV420P8. Convert it with core.resize.Bicubic(clip, format=vs.RGB24, matrix_in_s=\"709\") first "
        "(RGB48 "
        "for deeper clips; the matrix it was made in).";
    ScratchDirectory ours, avs, vs;
    // One YUV clip for all three directories, used first for the refusals and again, converted,
    // for the runs that must succeed.
    for (const ScratchDirectory* dir : {&ours, &avs, &vs})
        WriteFile(dir->Path("c.raw"), EncodeRaw(DeepClip(kYuv420P8)));
    const std::string source = AvsRawSource("c", "c.raw", kYuv420P8);
    const std::string vpy_source = VpyHead() + VpyRawClip("c", "c.raw", kYuv420P8);

    WriteFile(ours.Path("job.avs"), source + "c.WriteJointHistogram(\"c.joint\")\n");
    const CommandOutcome refused_ours = RunHuemimic(ours.Root(), "-c raw job.avs --");
    // Our own program must exit with exactly 1; of the two hosts only a status other than 0 is
    // asked.
    EXPECT_EQ(refused_ours.status, 1);
    EXPECT_NE(refused_ours.err.find(avs_refusal), std::string::npos) << refused_ours.err;
    const CommandOutcome refused_avs =
        RunAvsJob(avs, source + "c.WriteJointHistogram(\"c.joint\")\n", "out.raw");
    EXPECT_NE(refused_avs.status, 0);
    EXPECT_NE(refused_avs.err.find(avs_refusal), std::string::npos) << refused_avs.err;
    const CommandOutcome refused_vs =
        RunVpyJob(vs, vpy_source + "c.huemimic.WriteJointHistogram(\"c.joint\").set_output()\n", "out.raw");
    EXPECT_NE(refused_vs.status, 0);
    EXPECT_NE(refused_vs.err.find(vs_refusal), std::string::npos) << refused_vs.err;
    // A refused call must leave no file behind. The second half relies on this too: the same
    // directories are used again, so a c.joint found at the end can only come from the converted
    // clip.
    for (const ScratchDirectory* dir : {&ours, &avs, &vs}) EXPECT_FALSE(FileExists(dir->Path("c.joint")));

    // What each refusal suggests is taken.
    const std::string converted =
        source + "c.ConvertToPlanarRGB(matrix=\"Rec709\").WriteJointHistogram(\"c.joint\")\n";
    // Replaces the refused job; c.raw is still in place from before.
    WriteFile(ours.Path("job.avs"), converted);
    const CommandOutcome taken_ours = RunHuemimic(ours.Root(), "-c raw job.avs --");
    EXPECT_EQ(taken_ours.status, 0) << taken_ours.err;
    const CommandOutcome taken_avs = RunAvsJob(avs, converted, "out.raw");
    EXPECT_EQ(taken_avs.status, 0) << taken_avs.err;
    // The conversion is the one quoted in vs_refusal, applied to the clip c, and the joint
    // histogram is then taken from its result.
    const CommandOutcome taken_vs = RunVpyJob(
        vs,
        vpy_source +
            "core.resize.Bicubic(c, format=vs.RGB24, matrix_in_s=\"709\").huemimic.WriteJointHistogram("
            "\"c.joint\").set_output()\n",
        "out.raw");
    EXPECT_EQ(taken_vs.status, 0) << taken_vs.err;
    // Only the first line is compared, not the bins, since each host converts with its own resizer
    // and the samples may differ slightly. Depth 8 shows that the 8-bit clip was measured as 8-bit
    // RGB.
    for (const ScratchDirectory* dir : {&ours, &avs, &vs})
        EXPECT_EQ(ReadFile(dir->Path("c.joint")).rfind("JOINT bins 128 depth 8\n", 0), 0u);
}

}  // namespace
