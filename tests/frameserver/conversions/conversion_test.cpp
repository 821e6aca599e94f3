// ConvertBits and the ConvertTo* conversions in our frame server: what they
// refuse, the description they hand on, and frames that do not depend on
// how many workers ask. Their samples are checked against VapourSynth in
// tests/host_integration/vapoursynth_conversion_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "frameserver/conversions/conversion_functions.h"
#include "frameserver/conversions/conversion_names.h"
#include "frameserver/environment/clip_description.h"
#include "frameserver/environment/pixel_types.h"
#include "tests/support/sample_pattern.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// Exercises the conversions through the host's function table, as a script call would reach them.
// Each test builds a noisy source clip, calls a conversion by name, and then checks the error
// text, the clip's type and description, or the samples of a frame. Samples are read into strings
// so that whole frames can be compared with one assertion. Expected samples are not written down
// here: two conversions, or a source and its result, are compared with each other. The last test
// runs the command itself instead of the fixture.
class Conversions : public ::testing::Test {
protected:
    // host_ is declared below but is already built when this body runs, so its environment can
    // take the functions. Convert() finds them by name, so they must be registered before the
    // first call.
    Conversions() { RegisterConversions(host_.Env()); }

    // The type is given by its pixel type name. Two frames are the default, so tests may ask for
    // frame 0 or 1. Without a description the clip carries default tags, which tests use as the
    // untagged case.
    PClip Source(const char* type, int width, int height, int frames = 2,
                 const VideoDescription& description = {}) {
        return NoisyRampClip(&host_.Env(), MakeVideoInfo(PixelTypeFromName(type), width, height, frames),
                             description);
    }
    // The clip is the only positional argument and the rest go by name, so a case lists just the
    // arguments it is about. No frame is requested here: a refusal seen through this helper was
    // raised by the call itself, not by a later GetFrame.
    PClip Convert(const PClip& clip, const std::string& function,
                  const std::vector<NamedArgument>& named = {}) {
        return host_.Call(function, {AVSValue(clip)}, named).AsClip();
    }
    // The flag handed to FrameSamples is false for RGB32 alone. Equal strings mean equal samples,
    // and the alpha test also indexes into the string byte by byte.
    std::string Frame(const PClip& clip, int n) {
        return FrameSamples(clip->GetFrame(n, &host_.Env()), !clip->GetVideoInfo().IsRGB32());
    }

    TestHost host_;
};

TEST_F(Conversions, RefuseWhatTheyDoNotTakeNamingTheFunctionAndWhatIsTaken) {
    // The lists of accepted names come from the conversions' own constants, so a name added there
    // does not need a second edit in these messages.
    const std::string matrices = std::string("; it is ") + kMatrixNames;
    const std::string placements = std::string("; it is ") + kChromaPlacementNames;
    // The ConvertToYV* functions take 8-bit sources only, while ConvertToYUV*, ConvertToPlanarRGB
    // and ConvertToRGB32 take any depth in the next list. The hint to call ConvertBits(8) first is
    // expected for YUV420P10 and RGBP12, where only the depth is in the way, and not for Y8, whose
    // layout is refused.
    const std::string eight_bit = "takes 8-bit YV12, I420, YV16, YV24, RGBP8 or RGB32, not ";
    const std::string any_depth =
        "takes planar YUV (4:2:0, 4:2:2 or 4:4:4) or planar RGB of 8 to 16 bits, or RGB32, not ";
    struct Case {
        const char* type;
        int width, height;
        const char* function;
        std::vector<NamedArgument> arguments;
        std::string message;
    };
    // The size cases sit just off each target's grid. 33x16 fails for YV16 on its width alone, and
    // 34x17 for 4:2:0 on its height alone, although that message names both. 34x18 is even both
    // ways but fails when interlaced: each field has 9 rows, which cannot be halved for chroma,
    // hence the multiple of 4. Ordered dither is refused going from 8 to 10 bits because no
    // precision is lost there.
    const std::vector<Case> cases = {
        {"Y8", 32, 16, "ConvertToYV12", {}, "ConvertToYV12: " + eight_bit + "Y8"},
        {"YUV420P10",
         32,
         16,
         "ConvertToYV24",
         {},
         "ConvertToYV24: " + eight_bit + "YUV420P10; ConvertBits(8) first"},
        {"RGBP12",
         32,
         16,
         "ConvertToYV16",
         {},
         "ConvertToYV16: " + eight_bit + "RGBP12; ConvertBits(8) first"},
        {"Y16", 32, 16, "ConvertToPlanarRGB", {}, "ConvertToPlanarRGB: " + any_depth + "Y16"},
        {"YUY2", 32, 16, "ConvertToRGB32", {}, "ConvertToRGB32: " + any_depth + "YUY2"},
        {"Y10", 32, 16, "ConvertToYUV444", {}, "ConvertToYUV444: " + any_depth + "Y10"},
        {"YUY2",
         32,
         16,
         "ConvertBits",
         {},
         "ConvertBits: takes planar YUV, planar RGB or grey of 8 to 16 bits, or RGB32, not YUY2"},
        {"YV12",
         32,
         16,
         "ConvertToRGB32",
         {{"matrix", "Rec.709"}},
         "ConvertToRGB32: matrix \"Rec.709\" is not taken" + matrices},
        {"YV12",
         32,
         16,
         "ConvertToYV24",
         {{"matrix", "709:medium"}},
         "ConvertToYV24: matrix \"709:medium\" is not taken" + matrices},
        {"RGB32",
         32,
         16,
         "ConvertToYV12",
         {{"matrix", "average"}},
         "ConvertToYV12: matrix \"average\" is not taken" + matrices},
        {"YV12",
         32,
         16,
         "ConvertToPlanarRGB",
         {{"matrix", "Rec601:full"}},
         "ConvertToPlanarRGB: matrix \"Rec601:full\" is not taken" + matrices},
        {"YV12",
         32,
         16,
         "ConvertBits",
         {{"bits", 9}},
         "ConvertBits: bits=9 is not taken; the depths are 8, 10, 12, 14 and 16 (9-bit types are not taken)"},
        {"YUV420P16",
         32,
         16,
         "ConvertBits",
         {{"bits", 32}},
         "ConvertBits: bits=32 is not taken; the depths are 8, 10, 12, 14 and 16 (float types are not "
         "taken)"},
        {"RGB32",
         32,
         16,
         "ConvertBits",
         {{"bits", 16}},
         "ConvertBits: RGB32 stays at 8 bits (RGB64 is not taken); ConvertToPlanarRGB() first for 16-bit "
         "planar RGB"},
        {"YUV420P10",
         32,
         16,
         "ConvertBits",
         {{"bits", 16}, {"truerange", false}},
         "ConvertBits: truerange=false (the samples kept, only the type changed) is not taken"},
        {"YUV420P16",
         32,
         16,
         "ConvertBits",
         {{"bits", 10}, {"dither", 2}},
         "ConvertBits: dither=2 is not taken; it is -1 (none), 0 (ordered) or 1 (Floyd-Steinberg error "
         "diffusion)"},
        {"YV12",
         32,
         16,
         "ConvertBits",
         {{"bits", 10}, {"dither", 0}},
         "ConvertBits: dithering is allowed only for scale down"},
        {"YUV420P16",
         32,
         16,
         "ConvertBits",
         {{"bits", 8}, {"dither", 1}, {"dither_bits", 6}},
         "ConvertBits: dither_bits=6 is not taken; zimg dithers to bits (8)"},
        {"YV24",
         33,
         17,
         "ConvertToYV12",
         {},
         "ConvertToYV12: YV12 needs an even width and height, not 33x17"},
        {"YV24", 33, 16, "ConvertToYV16", {}, "ConvertToYV16: YV16 needs an even width, not 33x16"},
        {"RGBP10",
         34,
         17,
         "ConvertToYUV420",
         {},
         "ConvertToYUV420: YUV420P10 needs an even width and height, not 34x17"},
        {"YV24",
         34,
         18,
         "ConvertToYV12",
         {{"interlaced", true}},
         "ConvertToYV12: interlaced 4:2:0 needs a height that is a multiple of 4, not 18"},
        {"YV12",
         32,
         16,
         "ConvertToYV24",
         {{"chromaresample", "gauss"}},
         std::string("ConvertToYV24: chromaresample \"gauss\" is not taken; it is ") + kResamplerNames},
        {"YV12",
         32,
         16,
         "ConvertToYV24",
         {{"ChromaInPlacement", "middle"}},
         "ConvertToYV24: ChromaInPlacement \"middle\" is not taken" + placements},
        {"YV24",
         32,
         16,
         "ConvertToYV12",
         {{"ChromaOutPlacement", "dvd"}},
         "ConvertToYV12: ChromaOutPlacement \"dvd\" is not taken" + placements},
        {"YV24",
         32,
         16,
         "ConvertToYV12",
         {{"ChromaInPlacement", "left"}},
         "ConvertToYV12: ChromaInPlacement is for 4:2:0 and 4:2:2 sources, not YV24"},
    };
    for (const Case& c : cases) {
        // Type and function do not single out a case, as YV12.ConvertToYV24 occurs several times;
        // the expected message tells those apart.
        SCOPED_TRACE(std::string(c.type) + "." + c.function);
        EXPECT_HOST_ERROR(Convert(Source(c.type, c.width, c.height), c.function, c.arguments), c.message);
    }
}

TEST_F(Conversions, TakeAviSynthPlusNamesInAnyCase) {
    // Each spelling gives the frames of the one it stands for.
    struct Case {
        const char* function;
        std::vector<NamedArgument> given;
        // The reference arguments: the frames made with them must equal those made with the given
        // ones.
        std::vector<NamedArgument> meant;
    };
    // Some pairs pin down defaults as well as spellings. "Lanczos4" must equal lanczos with
    // param1=4. The last pair leaves chromaresample out on the reference side, so it passes only
    // if bicubic is the default resampler and param2 defaults to 1/3.
    const std::vector<Case> cases = {
        {"ConvertToPlanarRGB", {{"matrix", "rec709"}}, {{"matrix", "709:limited"}}},
        {"ConvertToPlanarRGB", {{"matrix", "PC709"}}, {{"matrix", "PC.709"}}},
        {"ConvertToPlanarRGB", {{"matrix", "pc.709"}}, {{"matrix", "709:same"}}},
        {"ConvertToPlanarRGB", {{"matrix", "Rec601:auto"}}, {{"matrix", "170M:L"}}},
        {"ConvertToPlanarRGB", {{"matrix", "auto"}}, {{"matrix", "Rec601"}}},
        {"ConvertToPlanarRGB", {{"matrix", "2020"}}, {{"matrix", "Rec2020"}}},
        {"ConvertToYV24", {{"ChromaInPlacement", "MPEG1"}}, {{"ChromaInPlacement", "center"}}},
        {"ConvertToYV24", {{"ChromaInPlacement", "dv"}}, {{"ChromaInPlacement", "Top_Left"}}},
        {"ConvertToYV24", {{"ChromaInPlacement", "auto"}}, {{"ChromaInPlacement", "mpeg2"}}},
        {"ConvertToYV24", {{"chromaresample", "Lanczos4"}}, {{"chromaresample", "lanczos"}, {"param1", 4}}},
        {"ConvertToYV24",
         {{"chromaresample", "BICUBIC"}, {"param1", 0.0}},
         {{"param1", 0.0}, {"param2", 1.0 / 3}}},
    };
    // One source serves both sides of each comparison, so a difference in the frames can only come
    // from the arguments.
    const PClip source = Source("YV12", 36, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + c.given.front().name + "=" +
                     c.given.front().value.AsString("(a number)"));
        EXPECT_EQ(Frame(Convert(source, c.function, c.given), 1),
                  Frame(Convert(source, c.function, c.meant), 1));
    }
    // And the names do change the frames.
    EXPECT_NE(Frame(Convert(source, "ConvertToPlanarRGB", {{"matrix", "Rec709"}}), 1),
              Frame(Convert(source, "ConvertToPlanarRGB", {{"matrix", "PC.709"}}), 1));
    // Without these inequalities the cases above would also pass if an argument were accepted and
    // then ignored.
    EXPECT_NE(Frame(Convert(source, "ConvertToYV24", {{"ChromaInPlacement", "center"}}), 1),
              Frame(Convert(source, "ConvertToYV24"), 1));
    EXPECT_NE(Frame(Convert(source, "ConvertToYV24", {{"chromaresample", "point"}}), 1),
              Frame(Convert(source, "ConvertToYV24"), 1));
}

TEST_F(Conversions, KeepTheTagsThatStillHoldAndSetRangeAndSiting) {
    // The range is left unset, so this source stands for a stream that does not state one.
    VideoDescription described;
    described.interlacing = 't';
    described.aspect_numerator = 16;
    described.aspect_denominator = 15;
    described.chroma_siting = "420paldv";
    const PClip yv12 = Source("YV12", 36, 20, 2, described);
    // Same interlacing and aspect as above, but with a stated full range. The siting is cleared
    // because 4:4:4 has a chroma sample for each pixel and so nothing to place.
    VideoDescription full = described;
    full.range = ColourRange::kFull;
    full.chroma_siting = "";
    const PClip yv24_full = Source("YV24", 36, 20, 2, full);
    const PClip rgb32 = Source("RGB32", 36, 20);
    struct Case {
        PClip clip;
        const char* function;
        std::vector<NamedArgument> arguments;
        ColourRange range;
        std::string siting;
    };
    // The first two cases differ in depth: at 10 bits the siting is dropped although the layout is
    // still 4:2:0, while a range change at 8 bits keeps it. Placement "top" leaves the siting
    // empty where "jpeg" gives 420jpeg. For a YUV source the matrix argument does not set the
    // result's range: "709:limited" still yields RGB marked full.
    const std::vector<Case> cases = {
        // Only 8-bit 4:2:0 carries a siting; an unstated range stays unstated.
        {yv12, "ConvertBits", {{"bits", 10}}, ColourRange::kUnknown, ""},
        {yv12, "ConvertBits", {{"fulld", true}}, ColourRange::kFull, "420paldv"},
        {yv12, "ConvertToYV24", {}, ColourRange::kUnknown, ""},
        {yv24_full, "ConvertToYV12", {}, ColourRange::kFull, "420mpeg2"},
        {yv24_full, "ConvertToYV12", {{"ChromaOutPlacement", "jpeg"}}, ColourRange::kFull, "420jpeg"},
        {yv24_full, "ConvertToYV12", {{"ChromaOutPlacement", "top"}}, ColourRange::kFull, ""},
        {yv24_full, "ConvertToRGB32", {{"matrix", "PC.601"}}, ColourRange::kFull, ""},
        {yv24_full, "ConvertToPlanarRGB", {{"matrix", "709:limited"}}, ColourRange::kFull, ""},
        // Limited YUV from RGB of no stated range is what a reader assumes; full is said.
        {rgb32, "ConvertToYV12", {{"matrix", "Rec709"}}, ColourRange::kUnknown, "420mpeg2"},
        {rgb32, "ConvertToYV12", {{"matrix", "PC.709"}}, ColourRange::kFull, "420mpeg2"},
        {rgb32, "ConvertToYV24", {{"matrix", "709:full"}}, ColourRange::kFull, ""},
    };
    for (const Case& c : cases) {
        // The pointer difference is the case's index, needed because several cases share a
        // function. It holds only while c is a reference into the vector; a copy would make the
        // subtraction meaningless.
        SCOPED_TRACE(std::string(c.function) + " #" + std::to_string(&c - cases.data()));
        const PClip result = Convert(c.clip, c.function, c.arguments);
        const VideoDescription made = DescriptionOf(*result);
        // Interlacing and aspect are compared with the source's own description rather than with
        // constants, because the RGB32 source was given none of the tags set above.
        const VideoDescription source = DescriptionOf(*c.clip);
        EXPECT_EQ(made.interlacing, source.interlacing);
        EXPECT_EQ(made.aspect_numerator, source.aspect_numerator);
        EXPECT_EQ(made.aspect_denominator, source.aspect_denominator);
        EXPECT_EQ(made.range, c.range);
        EXPECT_EQ(made.chroma_siting, c.siting);
    }
}

TEST_F(Conversions, ReadTheSourcesSitingUnlessTold) {
    VideoDescription jpeg;
    jpeg.chroma_siting = "420jpeg";
    const PClip plain = Source("YV12", 36, 20);
    const PClip centred = Source("YV12", 36, 20, 2, jpeg);
    // No placement is passed, so the 420jpeg tag is the only thing that can make this frame differ
    // from the plain clip's.
    const std::string from_tag = Frame(Convert(centred, "ConvertToYV24"), 0);
    EXPECT_EQ(from_tag, Frame(Convert(plain, "ConvertToYV24", {{"ChromaInPlacement", "center"}}), 0));
    EXPECT_NE(from_tag, Frame(Convert(plain, "ConvertToYV24"), 0));
    // An explicit placement wins over the tag: "left" on the tagged clip must match the untagged
    // clip's default.
    EXPECT_EQ(Frame(Convert(centred, "ConvertToYV24", {{"ChromaInPlacement", "left"}}), 0),
              Frame(Convert(plain, "ConvertToYV24"), 0));
}

TEST_F(Conversions, ReturnTheClipWhenThereIsNothingToDo) {
    struct Case {
        const char* type;
        const char* function;
        std::vector<NamedArgument> arguments;
    };
    // Each case asks for what the clip already is. I420 counts as YV12, and a matrix alone does
    // not force a conversion between YUV types. Dither at an unchanged depth is accepted here,
    // unlike in the step up from 8 to 10 bits that is refused above. Full to full is no range
    // change.
    const std::vector<Case> cases = {
        {"YV12", "ConvertToYV12", {}},
        {"I420", "ConvertToYV12", {{"matrix", "Rec709"}}},
        {"YUV422P10", "ConvertToYUV422", {}},
        {"RGBP10", "ConvertToPlanarRGB", {}},
        {"RGB32", "ConvertToRGB32", {}},
        {"YUV420P12", "ConvertBits", {{"bits", 12}, {"dither", 0}}},
        {"YV24", "ConvertBits", {{"fulls", true}, {"fulld", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.function);
        const PClip source = Source(c.type, 36, 20);
        // This compares the clip handles, not samples, so a new filter that merely passed the
        // frames through would fail.
        EXPECT_EQ(Convert(source, c.function, c.arguments), source);
    }
}

TEST_F(Conversions, RGB32KeepsItsAlphaThroughARangeChange) {
    const PClip source = Source("RGB32", 36, 20);
    // Full to limited range at the same depth, so the colour bytes are rescaled while the pixel
    // stays four bytes wide.
    const PClip studio = Convert(source, "ConvertBits", {{"fulls", true}, {"fulld", false}});
    const std::string before = Frame(source, 1), after = Frame(studio, 1);
    // The sizes must match before the loop below indexes both strings with one position.
    ASSERT_EQ(before.size(), after.size());
    // Shows that the range change took place; otherwise unchanged alpha would prove nothing.
    EXPECT_NE(before, after);
    // RGB32 stores blue, green, red and alpha in that order, so alpha is at bytes 3, 7, 11 and so
    // on.
    for (std::size_t at = 3; at < before.size(); at += 4) ASSERT_EQ(after[at], before[at]) << "byte " << at;
}

TEST_F(Conversions, GiveTheSameFramesToAnyNumberOfWorkers) {
    // Error diffusion passes rounding errors from pixel to pixel, so working state shared between
    // threads would show in its frames. The interlaced case needs a height that is a multiple of
    // 4, which the 44 rows below provide.
    const std::vector<std::pair<const char*, std::vector<NamedArgument>>> conversions = {
        {"ConvertBits", {{"bits", 8}, {"dither", 1}}},
        {"ConvertToRGB32", {{"matrix", "Rec709"}}},
        {"ConvertToYUV420", {{"interlaced", true}}},
    };
    constexpr int kFrames = 12;
    for (const auto& [function, arguments] : conversions) {
        SCOPED_TRACE(function);
        const PClip converted = Convert(Source("YUV444P10", 70, 44, kFrames), function, arguments);
        std::vector<std::string> serial;
        // The reference frames are made one after another from the same clip that the threads use
        // afterwards.
        for (int n = 0; n < kFrames; ++n) serial.push_back(Frame(converted, n));
        // Sized before the threads start, so each one writes to its own elements and the vector
        // never reallocates under them.
        std::vector<std::string> parallel(kFrames);
        std::vector<std::thread> workers;
        for (int worker = 0; worker < 4; ++worker) {
            // The worker number is captured by value because the loop variable changes while the
            // threads run; the rest is shared by reference.
            workers.emplace_back([&, worker] {
                // Each worker takes every fourth frame, counting down: worker 0 makes 11, 7 and 3,
                // worker 3 makes 8, 4 and 0. Together they cover all 12 frames once, in an order
                // unlike the serial run.
                for (int n = kFrames - 1 - worker; n >= 0; n -= 4) parallel[n] = Frame(converted, n);
            });
        }
        // The joins must come before the comparison, which reads what the threads wrote, and
        // before the vector goes, since destroying a joinable std::thread ends the program.
        for (std::thread& thread : workers) thread.join();
        EXPECT_EQ(parallel, serial);
    }
}

TEST_F(Conversions, GiveTheirTargetsPixelTypes) {
    struct Case {
        const char* type;
        const char* function;
        std::vector<NamedArgument> arguments;
        const char* result;
    };
    // ConvertBits keeps the layout and changes the depth. ConvertToYUV* and ConvertToPlanarRGB
    // keep the depth, so YUV422P14 becomes YUV420P14 and RGB32 becomes RGBP8. RGB32 as a target is
    // 8-bit whatever the source depth.
    const std::vector<Case> cases = {
        {"YUV420P10", "ConvertBits", {{"bits", 16}}, "YUV420P16"},
        {"RGBP16", "ConvertBits", {{"bits", 12}}, "RGBP12"},
        {"Y16", "ConvertBits", {{"bits", 8}}, "Y8"},
        {"I420", "ConvertToYV24", {}, "YV24"},
        {"RGB32", "ConvertToYV16", {}, "YV16"},
        {"YUV422P14", "ConvertToYUV420", {}, "YUV420P14"},
        {"RGBP12", "ConvertToYUV444", {}, "YUV444P12"},
        {"RGB32", "ConvertToPlanarRGB", {}, "RGBP8"},
        {"YUV420P10", "ConvertToPlanarRGB", {}, "RGBP10"},
        {"YUV444P16", "ConvertToRGB32", {}, "RGB32"},
        {"RGBP14", "ConvertToRGB32", {}, "RGB32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.function);
        const PClip result = Convert(Source(c.type, 36, 20), c.function, c.arguments);
        EXPECT_EQ(PixelTypeName(result->GetVideoInfo().pixel_type), c.result);
        // Two is the default length of Source(), so the conversion must not change the frame
        // count.
        EXPECT_EQ(result->GetVideoInfo().num_frames, 2);
        // Asking for a frame makes the conversion run, which checking the clip's properties alone
        // would not do.
        EXPECT_FALSE(Frame(result, 1).empty());
    }
}

TEST(ConversionCommand, ScriptsCallTheConversionsByTheirNames) {
    ScratchDirectory dir;
    // With -i the command prints the clip's properties. The calls are chained, so the type shown
    // must reflect both: 4:4:4 from the first conversion and 10 bits from the second.
    const CommandOutcome info = RunHuemimic(
        dir.Root(),
        "-i --eval 'BlankClip(width=38, height=22, length=3).ConvertToYV24().ConvertBits(10, fulld=true)'");
    EXPECT_EQ(info.status, 0) << info.err;
    // The line break is part of the search text, so a longer type name beginning the same way
    // would not match.
    EXPECT_NE(info.out.find("pixel_type: YUV444P10\n"), std::string::npos) << info.out;
    const CommandOutcome refused = RunHuemimic(
        dir.Root(), "--eval 'BlankClip(width=38, height=22).ConvertToRGB32(matrix=\"Rec.601\")' out.y4m");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("eval:1:32: ConvertToRGB32: matrix \"Rec.601\" is not taken"),
              std::string::npos)
        << refused.err;
    // The script is refused before any output is opened, so a failed run must not leave an empty
    // or partial file.
    EXPECT_FALSE(FileExists(dir.Path("out.y4m")));
}

}  // namespace
