// Our frame server's conversions give the bytes of VapourSynth's resize for
// the same conversion of the same samples (both are zimg, called alike).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frameserver/conversions/conversion_functions.h"
#include "frameserver/environment/pixel_types.h"
#include "tests/host_integration/host_runners.h"
#include "tests/support/sample_pattern.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// Each case pairs one of our conversion functions with the VapourSynth expression that must give
// the same bytes. The test converts a generated clip in this process, writes the samples of that
// same clip to a raw file, and lets vspipe convert the file with a script built from the case.
// Both results are strings of all frames in order, planar even where ours is RGB32, so one byte
// comparison covers the whole clip. A new case needs only a new row, as long as its argument
// values are strings, bools or ints.
struct ConversionCase {
    const char* source_type;  // our pixel type
    int width, height;
    const char* function;
    std::vector<NamedArgument> arguments;
    const char* vs_source;      // "RawClip(path, w, h, 'YUV420P8')" is built from this preset, or "BGRA"
    const char* vs_conversion;  // applied to `c`
};

constexpr int kFrames = 3;

// The script reads 'in.raw' by a relative name, so it must run in the directory where the test
// wrote that file. The first case gives c = RawClip('in.raw', 38, 22, 'YUV420P8').
std::string VpyScript(const ConversionCase& c) {
    std::string script = "import vapoursynth as vs\nfrom y4m_clip import RawClip, BGRAClip\ncore = vs.core\n";
    const std::string size = std::to_string(c.width) + ", " + std::to_string(c.height);
    // Wrapping the pointer in std::string makes == compare the text, not the addresses.
    script += std::string(c.vs_source) == "BGRA"
                  ? "c = BGRAClip('in.raw', " + size + ")\n"
                  : "c = RawClip('in.raw', " + size + ", '" + c.vs_source + "')\n";
    return script + "c = " + c.vs_conversion + "\nc.set_output()\n";
}

// G, B, R planes of BGRA rows (vspipe's order for RGB), and whether every
// alpha byte is opaque.
std::string PlanesOfBGRA(const std::string& rows, bool* opaque) {
    // Planes are gathered over the whole input, so a call must pass one frame: two frames together
    // would put both greens before any blue. Pixels 10 20 30 255 and 40 50 60 255 come out as 20
    // 50 10 40 30 60.
    std::string planes[3];
    *opaque = true;
    // Adding 3 to the index, rather than subtracting it from the unsigned size, keeps empty input
    // from wrapping round; it gives no bytes and counts as opaque.
    for (std::size_t at = 0; at + 3 < rows.size(); at += 4) {
        planes[0] += rows[at + 1];
        planes[1] += rows[at];
        planes[2] += rows[at + 2];
        *opaque = *opaque && static_cast<unsigned char>(rows[at + 3]) == 255;
    }
    return planes[0] + planes[1] + planes[2];
}

TEST(VapourSynthConversions, GiveTheBytesOfResize) {
    // Sizes fit the subsampling: odd heights appear only where chroma is not halved vertically.
    // The interlaced case is 20 rows high, so each field has 10 luma and 5 chroma rows; 22 would
    // leave 11 chroma rows to split between two fields. Cases without arguments compare the
    // defaults of both sides.
    const std::vector<ConversionCase> cases = {
        {"YV12", 38, 22, "ConvertToYV24", {}, "YUV420P8", "core.resize.Bicubic(c, format=vs.YUV444P8)"},
        {"YV12",
         38,
         22,
         "ConvertToPlanarRGB",
         {{"matrix", "Rec709"}},
         "YUV420P8",
         "core.resize.Bicubic(c, format=vs.RGB24, matrix_in_s='709')"},
        {"YUV420P10",
         38,
         22,
         "ConvertBits",
         {{"bits", 16}},
         "YUV420P10",
         "core.resize.Point(c, format=vs.YUV420P16)"},
        {"YUV420P16",
         38,
         22,
         "ConvertBits",
         {{"bits", 10}},
         "YUV420P16",
         "core.resize.Point(c, format=vs.YUV420P10)"},
        {"YUV420P16",
         38,
         22,
         "ConvertBits",
         {{"bits", 10}, {"dither", 0}},
         "YUV420P16",
         "core.resize.Point(c, format=vs.YUV420P10, dither_type='ordered')"},
        {"YUV420P16",
         38,
         22,
         "ConvertBits",
         {{"bits", 10}, {"dither", 1}},
         "YUV420P16",
         "core.resize.Point(c, format=vs.YUV420P10, dither_type='error_diffusion')"},
        {"YV12",
         38,
         22,
         "ConvertBits",
         {{"fulld", true}},
         "YUV420P8",
         "core.resize.Point(c, format=vs.YUV420P8, range_s='full')"},
        {"RGB32",
         46,
         26,
         "ConvertToYV12",
         {{"matrix", "Rec601"}},
         "BGRA",
         "core.resize.Bicubic(c, format=vs.YUV420P8, matrix_s='170m')"},
        {"RGBP16",
         33,
         17,
         "ConvertToYUV444",
         {{"matrix", "Rec2020"}},
         "RGB48",
         "core.resize.Bicubic(c, format=vs.YUV444P16, matrix_s='2020ncl')"},
        {"YUV422P10",
         42,
         17,
         "ConvertToRGB32",
         {{"matrix", "PC.709"}},
         "YUV422P10",
         "core.resize.Bicubic(c, format=vs.RGB24, matrix_in_s='709', range_s='limited')"},
        {"YV12",
         38,
         20,
         "ConvertToYV24",
         {{"interlaced", true}, {"ChromaInPlacement", "DV"}},
         "YUV420P8",
         "core.resize.Bicubic(core.std.SetFieldBased(c, 2), format=vs.YUV444P8, chromaloc_in_s='top_left')"},
        {"YV24",
         34,
         18,
         "ConvertToYV12",
         {{"chromaresample", "spline36"}, {"ChromaOutPlacement", "center"}},
         "YUV444P8",
         "core.resize.Spline36(c, format=vs.YUV420P8, chromaloc_s='center')"},
        {"YUV444P12",
         34,
         17,
         "ConvertToYUV422",
         {{"chromaresample", "lanczos"}},
         "YUV444P12",
         "core.resize.Lanczos(c, format=vs.YUV422P12)"},
    };
    for (const ConversionCase& c : cases) {
        std::string shown = std::string(c.source_type) + "." + c.function + "(";
        for (const NamedArgument& argument : c.arguments) {
            const AVSValue& value = argument.value;
            // Whatever is neither string nor bool is read as an int, which holds for every
            // argument in the table. A label reads like YUV420P16.ConvertBits(bits=10 dither=0 )
            // at 38x22.
            shown += argument.name + "=" +
                     (value.IsString() ? "\"" + std::string(value.AsString()) + "\""
                      : value.IsBool() ? (value.AsBool() ? "true" : "false")
                                       : std::to_string(value.AsInt())) +
                     " ";
        }
        SCOPED_TRACE(shown + ") at " + std::to_string(c.width) + "x" + std::to_string(c.height));

        TestHost host;
        // Registration comes before host.Call, which finds the conversion by its name.
        RegisterConversions(host.Env());
        const VideoInfo vi = MakeVideoInfo(PixelTypeFromName(c.source_type), c.width, c.height, kFrames);
        const PClip source = NoisyRampClip(&host.Env(), vi);
        const PClip converted = host.Call(c.function, {AVSValue(source)}, c.arguments).AsClip();
        // Input and output are tested apart, since a case may have RGB32 on one side only.
        const bool packed_in = vi.IsRGB32(), packed_out = converted->GetVideoInfo().IsRGB32();
        std::string input, ours;
        bool opaque = true;
        // The source stays BGRA in the input file, as BGRAClip reads it; only our output is split
        // into planes, frame by frame.
        for (int n = 0; n < kFrames; ++n) {
            input += FrameSamples(source->GetFrame(n, &host.Env()), !packed_in);
            const std::string frame = FrameSamples(converted->GetFrame(n, &host.Env()), !packed_out);
            // Stays true for planar output, where PlanesOfBGRA is not called.
            bool frame_opaque = true;
            ours += packed_out ? PlanesOfBGRA(frame, &frame_opaque) : frame;
            opaque = opaque && frame_opaque;
        }
        // PlanesOfBGRA drops the alpha bytes and vspipe's RGB24 has none, so the comparison below
        // cannot see a wrong alpha.
        EXPECT_TRUE(opaque) << "RGB32 made from another layout is opaque";

        ScratchDirectory dir;
        WriteFile(dir.Path("in.raw"), input);
        WriteFile(dir.Path("convert.vpy"), VpyScript(c));
        const CommandOutcome run = RunVspipe(dir.Root(), "convert.vpy out.raw");
        TRACE_RUN(run);
        // A failed run ends the whole test, so later cases are not tried.
        ASSERT_EQ(run.status, 0);
        const std::string theirs = ReadFile(dir.Path("out.raw"));
        EXPECT_EQ(Difference(ours, theirs), "");
        // Guards against both sides handing the samples through. It matters most where the size
        // stays the same, as in 8-bit to 8-bit with fulld or 10 to 16 bits, both stored in two
        // bytes.
        EXPECT_NE(ours, input) << "the conversion changed nothing";
    }
}

}  // namespace
