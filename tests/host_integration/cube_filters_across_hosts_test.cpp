// ApplyCube and ColorTransfer in our frame server, AviSynth+ and VapourSynth
// on the same raw files of 8-bit and 12-bit planar RGB (and RGB32 in ours
// and AviSynth+, VapourSynth having none): the frames each makes must be
// the same bytes; a YUV clip refused in each with its own way to convert it.
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "histogram/joint_histogram_file.h"
#include "lut/cube.h"
#include "tests/host_integration/deep_host_jobs.h"
#include "tests/host_integration/host_runners.h"

namespace {

// Both names mean planar 8-bit RGB: VapourSynth's RGB24 counts the bits of a whole pixel and still
// keeps three planes. A row of 37 samples is no multiple of the usual row alignments, so padding
// that leaked into an output would show as a difference.
const DeepFormat kRgbP8{"RGBP8", "RGB24", PlanarRgb(8), 37, 21};

// A 3-D cube that mixes the channels, and a 1-D one of three curves.
std::string MixingCubeText(CubeDimensions dimensions, int size) {
    // Each point of the identity cube holds its own coordinates, so the loop can read a point's
    // input colour from the values it is about to replace.
    Cube cube = IdentityCube(dimensions, size);
    for (std::size_t n = 0; n < cube.Points(); ++n) {
        float* v = &cube.values[3 * n];
        // Copied before any write: in the 3-D case each result needs channels other than its own,
        // and v[0] is overwritten before v[1] and v[2] are worked out from r.
        const float r = v[0], g = v[1], b = v[2];
        // A 1-D cube has one curve per channel, so there each result may depend on its own channel
        // alone. In the 3-D case the point (1, 0.5, 0) becomes (0.3, 0.95, 0.75). The weights keep
        // every result within 0 to 1 for inputs in that range.
        v[0] = dimensions == CubeDimensions::kOne ? std::sqrt(r) : 0.6f * g + 0.4f * b * b;
        v[1] = dimensions == CubeDimensions::kOne ? g * g : 0.9f * std::sqrt(r) + 0.05f;
        v[2] = dimensions == CubeDimensions::kOne ? 1.0f - b : 0.5f * r + 0.5f * (1.0f - g);
    }
    std::ostringstream text;
    WriteCube(text, cube);
    return text.str();
}

// A joint histogram whose bins lean by `lean` from the grey diagonal.
std::string JointText(int lean) {
    JointHistogram histogram;
    // Keyed by code so that the loop below appends the bins in ascending code. No two bins share a
    // place, because i and j are themselves two of the three coordinates.
    std::map<std::int64_t, JointBin> bins;
    for (int i = 0; i < 128; i += 3) {
        for (int j = 0; j < 128; j += 11) {
            // With lean 30, i = 60 and j = 121 the middle coordinate is 60 + 30 * 57 / 64 = 86,
            // the division being of integers; with lean 0 it is i itself. The clamp matters at the
            // ends: i = 0 and j = 0 would give -30. The count runs from 1 to 7, never 0, so each
            // bin listed is occupied.
            const JointBin bin{i, std::clamp(i + lean * (j - 64) / 64, 0, 127), std::clamp(j, 0, 127),
                               static_cast<std::uint64_t>(1 + (i * j) % 7)};
            bins[JointBinCode(bin, kJointBins)] = bin;
        }
    }
    for (const auto& [code, bin] : bins) histogram.occupied.push_back(bin);
    std::ostringstream text;
    WriteJointHistogramFile(text, histogram);
    return text.str();
}

// The file names are those kCalls uses, without a path, so each directory a host runs in needs its
// own set. The two joint files differ in lean; from equal ones ColorTransfer would have no change
// of colour to make.
void WriteCubeInputs(const ScratchDirectory& dir) {
    WriteFile(dir.Path("t.cube"), MixingCubeText(CubeDimensions::kThree, 17));
    WriteFile(dir.Path("curves.cube"), MixingCubeText(CubeDimensions::kOne, 256));
    WriteFile(dir.Path("s.joint"), JointText(0));
    WriteFile(dir.Path("t.joint"), JointText(30));
}

// The prefixes are left out because OurFrames, AvsSplice and the VapourSynth splice each add their
// own.
struct Call {
    std::string avs;  // after "c."
    std::string vpy;  // after "c.huemimic."
};
// The order counts: our frames are joined in it and both splices follow it, so the bytes line up
// call by call. The refusal test also picks entries 0 and 3 by index, as one ApplyCube and one
// ColorTransfer.
const std::vector<Call> kCalls = {
    {"ApplyCube(\"t.cube\")", "ApplyCube(\"t.cube\")"},
    {"ApplyCube(\"t.cube\", interpolation=\"trilinear\")",
     "ApplyCube(\"t.cube\", interpolation=\"trilinear\")"},
    {"ApplyCube(\"curves.cube\")", "ApplyCube(\"curves.cube\")"},
    {"ColorTransfer(\"s.joint\", \"t.joint\")", "ColorTransfer(\"s.joint\", \"t.joint\")"},
    {"ColorTransfer(\"s.joint\", \"t.joint\", method=\"mkl\", size=9, strength=0.5)",
     "ColorTransfer(\"s.joint\", \"t.joint\", method=\"mkl\", size=9, strength=0.5)"},
};

// Our frames, one run per call (our scripts have no splice), one after another.
std::string OurFrames(const ScratchDirectory& dir, const std::string& source) {
    std::string frames;
    for (const Call& call : kCalls) {
        // Both job.avs and out.raw are reused by each call, so the output has to be read before
        // the next turn.
        WriteFile(dir.Path("job.avs"), source + "c." + call.avs + "\n");
        const CommandOutcome ours = RunHuemimic(dir.Root(), "-c raw job.avs out.raw");
        TRACE_RUN(ours);
        EXPECT_EQ(ours.status, 0);
        frames += ReadFile(dir.Path("out.raw"));
    }
    return frames;
}

std::string AvsSplice() {
    // In AviSynth + puts one clip after another, so a single run yields the frames of all the
    // calls in the order of kCalls.
    std::string splice;
    for (const Call& call : kCalls) splice += (splice.empty() ? "c." : " + c.") + call.avs;
    return splice + "\n";
}

TEST(CubeFiltersAcrossHosts, GiveTheSameFramesInEveryHost) {
    for (const DeepFormat* format : {&kRgbP8, &kRgbP12}) {
        SCOPED_TRACE(format->avs);
        ScratchDirectory ours, avs, vs;
        const std::string input = EncodeRaw(DeepClip(*format));
        for (const ScratchDirectory* dir : {&ours, &avs, &vs}) {
            WriteFile(dir->Path("c.raw"), input);
            WriteCubeInputs(*dir);
        }
        const std::string source = AvsRawSource("c", "c.raw", *format);
        const std::string our_frames = OurFrames(ours, source);
        // Fatal, since substr below throws when it starts beyond the end. For the 8-bit clip of 3
        // frames the input is 37 * 21 * 3 * 3 = 6993 bytes, and five calls make 34965.
        ASSERT_EQ(our_frames.size(), input.size() * kCalls.size());
        // Without this the hosts could agree merely because a filter passed its clip through.
        for (std::size_t k = 0; k < kCalls.size(); ++k)
            EXPECT_NE(our_frames.substr(k * input.size(), input.size()), input)
                << kCalls[k].avs << " changed nothing";

        const CommandOutcome avs_run = RunAvsJob(avs, source + AvsSplice(), "out.raw");
        TRACE_RUN(avs_run);
        EXPECT_EQ(avs_run.status, 0);
        EXPECT_EQ(Difference(our_frames, ReadFile(avs.Path("out.raw"))), "") << "against AviSynth+";

        std::string splice;
        for (const Call& call : kCalls)
            splice += (splice.empty() ? "c.huemimic." : " + c.huemimic.") + call.vpy;
        // The parentheses make set_output() apply to the whole splice; in Python the method call
        // binds tighter than +, and would otherwise take only the last clip.
        const CommandOutcome vs_run = RunVpyJob(
            vs, VpyHead() + VpyRawClip("c", "c.raw", *format) + "(" + splice + ").set_output()\n", "out.raw");
        TRACE_RUN(vs_run);
        EXPECT_EQ(vs_run.status, 0);
        EXPECT_EQ(Difference(our_frames, ReadFile(vs.Path("out.raw"))), "") << "against VapourSynth";
    }
}

// RGB32's bytes blue, green, red, alpha, read by both RawSources alike.
TEST(CubeFiltersAcrossHosts, GiveTheSameRgb32FramesInOursAndAviSynthPlus) {
    std::string input;
    // A row is 38 * 4 = 152 bytes, so i / 152 counts the rows and shifts each by 7 more. As 89 is
    // odd, no value repeats within a row. The fourth byte of each pixel varies too, so what
    // becomes of alpha is compared as well.
    for (int i = 0; i < 38 * 22 * 4 * 2; ++i)
        input.push_back(static_cast<char>((i * 89 + i / 152 * 7) % 256));
    ScratchDirectory ours, avs;
    for (const ScratchDirectory* dir : {&ours, &avs}) {
        WriteFile(dir->Path("c.raw"), input);
        WriteCubeInputs(*dir);
    }
    const std::string source = "c = RawSource(\"c.raw\", 38, 22, pixel_type=\"RGB32\")\n";
    const std::string our_frames = OurFrames(ours, source);
    ASSERT_EQ(our_frames.size(), input.size() * kCalls.size());
    const CommandOutcome avs_run = RunAvsJob(avs, source + AvsSplice(), "out.raw");
    TRACE_RUN(avs_run);
    EXPECT_EQ(avs_run.status, 0);
    EXPECT_EQ(Difference(our_frames, ReadFile(avs.Path("out.raw"))), "");
    EXPECT_NE(our_frames.substr(0, input.size()), input);
}

TEST(CubeFiltersAcrossHosts, RefuseAYuvClipWithEachHostsConversion) {
    const std::string avs_advice = "Convert it with ConvertToPlanarRGB(matrix=\"Rec709\") first";
    const std::string vs_advice = "core.resize.Bicubic(clip, format=vs.RGB24, matrix_in_s=\"709\")";
    for (const Call& call : {kCalls[0], kCalls[3]}) {
        SCOPED_TRACE(call.avs);
        ScratchDirectory avs, vs;
        // The cube and joint files are there, so the run cannot fail for want of them before the
        // clip's format is judged.
        WriteCubeInputs(avs);
        WriteCubeInputs(vs);
        const CommandOutcome avs_run = RunAvsJob(
            avs, "c = BlankClip(pixel_type=\"YV12\", width=16, height=16, length=2)\nc." + call.avs + "\n",
            "out.raw");
        TRACE_RUN(avs_run);
        EXPECT_NE(avs_run.status, 0);
        // Each host must name the format in its own words, YV12 here and YUV420P8 below; other
        // text may surround the message.
        EXPECT_NE(avs_run.err.find("this clip is YV12. " + avs_advice), std::string::npos);
        const CommandOutcome vs_run = RunVpyJob(
            vs,
            VpyHead() + "c = core.std.BlankClip(format=vs.YUV420P8, width=16, height=16, length=2)\n" +
                "c.huemimic." + call.vpy + ".set_output()\n",
            "out.raw");
        TRACE_RUN(vs_run);
        EXPECT_NE(vs_run.status, 0);
        EXPECT_NE(vs_run.err.find("this clip is YUV420P8. Convert it with " + vs_advice), std::string::npos);
    }
}

}  // namespace
