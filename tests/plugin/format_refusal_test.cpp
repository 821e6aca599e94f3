/*
 * Runs each listed function on a clip of each listed pixel format and checks that it is refused
 * with the exact message, or taken. Two tables drive this: one says what a function takes, the
 * other describes each format, and the expected refusal is worked out from the pair, so a new row
 * in either table is tested against the whole of the other. A second test checks that a refused
 * writer leaves an existing output as it was.
 */
#include <gtest/gtest.h>

#include "tests/support/format_refusals.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// What a function takes, as AviSynth+ takes it: planar YUV of every
// subsampling and planar RGB at every depth, and RGB32; the polar functions
// YUV only; ApplyAMP 8 bits only; the joint histogram RGB only.
enum class Takes { kYUVOrRGB, kYUV, kEightBits, kRGB };

struct FunctionCall {
    std::string name;
    Takes takes;
    bool writes_output;  // the second argument names a file to write
};

// Twelve calls against the nineteen formats below make 228 pairs. A name added here also needs its
// arguments in ArgumentsFor, unless a clip and an output path suit it.
const FunctionCall kCalls[] = {
    {"WriteHistogram", Takes::kYUVOrRGB, true},
    {"WritePolarHistogram", Takes::kYUV, true},
    {"Huemimic", Takes::kYUVOrRGB, false},
    {"PolarHuemimic", Takes::kYUV, false},
    {"ApplyAMP", Takes::kEightBits, false},
    {"SaturationGamma", Takes::kYUV, false},
    {"WriteJointHistogram", Takes::kRGB, true},
    {"WriteSceneList", Takes::kYUVOrRGB, true},
    {"WriteSceneHistograms", Takes::kYUVOrRGB, true},
    {"WritePolarSceneHistograms", Takes::kYUV, true},
    {"SceneHuemimic", Takes::kYUVOrRGB, false},
    {"ScenePolarHuemimic", Takes::kYUV, false},
};

// At most one of yuv and rgb is set; with both false, Expected gives a refusal for every function.
// The name goes into the expected message, so it has to be spelled as the functions print it:
// CS_BGR32 is "RGB32".
struct Format {
    const char* name;
    int pixel_type;
    bool yuv;  // planar YUV
    bool rgb;  // planar RGB or RGB32
    int bits;
};

const Format kFormats[] = {
    {"YV12", VideoInfo::CS_YV12, true, false, 8},
    {"I420", VideoInfo::CS_I420, true, false, 8},
    {"YV16", VideoInfo::CS_YV16, true, false, 8},
    {"YV24", VideoInfo::CS_YV24, true, false, 8},
    {"YUV420P10", VideoInfo::CS_YUV420P10, true, false, 10},
    {"YUV420P16", VideoInfo::CS_YUV420P16, true, false, 16},
    {"YUV422P10", VideoInfo::CS_YUV422P10, true, false, 10},
    {"YUV422P14", VideoInfo::CS_YUV422P14, true, false, 14},
    {"YUV444P12", VideoInfo::CS_YUV444P12, true, false, 12},
    {"YUV444P16", VideoInfo::CS_YUV444P16, true, false, 16},
    {"RGBP8", VideoInfo::CS_RGBP8, false, true, 8},
    {"RGBP12", VideoInfo::CS_RGBP12, false, true, 12},
    {"RGBP16", VideoInfo::CS_RGBP16, false, true, 16},
    {"RGB32", VideoInfo::CS_BGR32, false, true, 8},
    // Taken by none.
    {"RGB24", VideoInfo::CS_BGR24, false, false, 8},
    {"YUY2", VideoInfo::CS_YUY2, false, false, 8},
    {"Y8", VideoInfo::CS_Y8, false, false, 8},
    {"Y10", VideoInfo::CS_Y10, false, false, 10},
    {"Y16", VideoInfo::CS_Y16, false, false, 16},
};

// The refusal of the format, or "" when the function takes it.
std::string Expected(const FunctionCall& call, const Format& format) {
    switch (call.takes) {
        case Takes::kYUVOrRGB:
            return format.yuv || format.rgb ? "" : RefusalOf(call.name, kTakesYUVOrRGB, format.name);
        case Takes::kYUV:
            return format.yuv ? "" : RefusalOf(call.name, kTakesYUV, format.name);
        case Takes::kEightBits:
            // The layout is judged before the depth: Y16 gets the layout refusal although it is
            // also too deep, while YUV420P10 passes here and gets the depth refusal for 10 bits.
            if (!format.yuv && !format.rgb) return RefusalOf(call.name, kTakesEightBitYUVOrRGB, format.name);
            return format.bits == 8 ? "" : ApplyAMPDepthRefusalOf(format.bits);
        case Takes::kRGB:
            if (format.rgb) return "";
            // A YUV clip is told how to convert it; one taken by none is not.
            return RefusalOf(call.name, kTakesRGB, format.name) +
                   (format.yuv
                        ? " Convert it with ConvertToPlanarRGB(matrix=\"Rec709\") first (the matrix it "
                          "was made in)."
                        : "");
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return "";
}

std::vector<AVSValue> ArgumentsFor(const FunctionCall& call, const PClip& clip,
                                   const ScratchDirectory& scratch) {
    if (call.name == "SaturationGamma") return {clip, 2.0};
    // Neither histogram is created in the scratch directory, so these calls can fail on a taken
    // format too, but for a reason other than the format.
    if (call.name == "Huemimic" || call.name == "PolarHuemimic" || call.name == "SceneHuemimic" ||
        call.name == "ScenePolarHuemimic")
        return {clip, scratch.Path("source.hist"), scratch.Path("target.hist")};
    if (call.name == "ApplyAMP") return {clip, scratch.Path("curve.amp")};
    return {clip, scratch.Path("out.hist")};
}

TEST(FormatRefusal, EachFunctionRefusesExactlyTheFormatsItDoesNotTake) {
    TestHost host;
    for (const FunctionCall& call : kCalls) {
        for (const Format& format : kFormats) {
            const std::string refusal = Expected(call, format);
            SCOPED_TRACE(call.name + " on " + format.name + (refusal.empty() ? " (taken)" : " (refused)"));
            // A new directory for each pair, so out.hist can exist only if this very call wrote
            // it.
            ScratchDirectory scratch;
            // Small and short, so that a function that is built finishes quickly.
            const PClip clip = MakeClip(&host.Env(), MakeVideoInfo(format.pixel_type, 16, 8, 2),
                                        [](int, int x, int y) { return static_cast<std::uint8_t>(x + y); });
            // Stays in place when nothing is thrown, so a format wrongly taken fails the
            // comparison with its refusal. An exception of another type is not caught here and
            // fails the test.
            std::string error = "no error";
            try {
                host.Call(call.name, ArgumentsFor(call, clip, scratch));
            } catch (const AvisynthError& raised) {
                error = raised.what();
            }
            // For a taken format, only the word "requires" in the error counts as a refusal.
            // Writers are held to more: their file must exist as well.
            if (refusal.empty()) {
                // Another error (a missing input file) is fine here.
                EXPECT_EQ(error.find("requires"), std::string::npos) << error;
                if (call.writes_output) {
                    EXPECT_TRUE(FileExists(scratch.Path("out.hist")));
                }
            } else {
                EXPECT_EQ(error, refusal);
                if (call.writes_output) {
                    EXPECT_FALSE(FileExists(scratch.Path("out.hist")));
                }
            }
        }
    }
}

TEST(FormatRefusal, ARefusedWriterLeavesThePreviousOutput) {
    TestHost host;
    ScratchDirectory scratch;
    const std::string path = scratch.Path("out.hist");
    // One writer for each of three kinds of Takes; YUY2 is neither planar YUV nor RGB here, so all
    // three refuse it.
    for (const char* name : {"WriteHistogram", "WritePolarHistogram", "WriteJointHistogram"}) {
        SCOPED_TRACE(name);
        // Written anew for each writer, so one that damages the file cannot affect the check of
        // the next.
        WriteFile(path, "previous");
        const PClip clip =
            host.Call("BlankClip", {}, {{"width", 16}, {"height", 8}, {"pixel_type", "YUY2"}}).AsClip();
        EXPECT_THROW(host.Call(name, {clip, path}), AvisynthError);
        EXPECT_EQ(ReadFile(path), "previous");
    }
}

}  // namespace
