/*
 * Crosses a table of script functions with a table of pixel layouts and checks that a function's
 * refusal message comes up for exactly the pairs it does not take. The expected outcome is derived
 * from the flags in the two tables, and the arguments are built to fit each function, so that only
 * the layout can cause a refusal. A second test checks that a writer which refuses its clip leaves
 * an existing output file as it was.
 */
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// A call of one function on a clip of one layout, as a script would write it.
struct FunctionCall {
    std::string name;
    std::string refusal;  // the message for a layout the function does not take
    bool takes_rgb32;
    bool writes_output;  // the second argument names a file to write
};

const FunctionCall kCalls[] = {
    {"WriteHistogram", "WriteHistogram requires YV12 or RGB32.", true, true},
    {"WritePolarHistogram", "WritePolarHistogram requires YV12.", false, true},
    {"Huemimic", "Huemimic requires YV12 or RGB32.", true, false},
    {"PolarHuemimic", "PolarHuemimic requires YV12.", false, false},
    {"ApplyAMP", "ApplyAMP requires YV12 or RGB32.", true, false},
    {"SaturationGamma", "SaturationGamma requires YV12.", false, false},
};

struct Layout {
    std::string pixel_type;
    bool yv12;
    bool rgb32;
};

const Layout kLayouts[] = {
    {"YV12", true, false},   {"I420", true, false},  {"RGB32", false, true},
    {"RGB24", false, false}, {"YUY2", false, false},
};

std::vector<AVSValue> ArgumentsFor(const FunctionCall& call, const PClip& clip,
                                   const ScratchDirectory& scratch) {
    // Chosen by name; a name not listed here falls through to the last return, which suits the two
    // histogram writers. A new table row with other arguments needs its own branch.
    if (call.name == "SaturationGamma") return {clip, 2.0};
    if (call.name == "Huemimic" || call.name == "PolarHuemimic")
        return {clip, scratch.Path("source.hist"), scratch.Path("target.hist")};
    if (call.name == "ApplyAMP") return {clip, scratch.Path("curve.amp")};
    return {clip, scratch.Path("out.hist")};
}

TEST(FormatRefusal, EachFunctionRefusesExactlyTheLayoutsItDoesNotTake) {
    TestHost host;
    for (const FunctionCall& call : kCalls) {
        for (const Layout& layout : kLayouts) {
            // RGB24 and YUY2 have both flags false, so every function must refuse them; RGB32 is
            // accepted by Huemimic but refused by PolarHuemimic.
            const bool accepted = layout.yv12 || (layout.rgb32 && call.takes_rgb32);
            SCOPED_TRACE(call.name + " on " + layout.pixel_type + (accepted ? " (accepted)" : " (refused)"));
            // New for each pair, so the file check below cannot see the output of an earlier
            // accepted writer.
            ScratchDirectory scratch;
            // Small and short, so that a function that is already built finishes quickly.
            const PClip clip =
                host.Call("BlankClip", {},
                          {{"width", 16}, {"height", 8}, {"length", 2}, {"pixel_type", layout.pixel_type}})
                    .AsClip();
            const std::vector<AVSValue> arguments = ArgumentsFor(call, clip, scratch);
            // Stays if the call does not throw. It matches no refusal text, so it fails a refused
            // pair and passes an accepted one.
            std::string error = "no error";
            try {
                host.Call(call.name, arguments);
            } catch (const AvisynthError& raised) {
                error = raised.what();
            }
            if (accepted) {
                // Another error (a missing input file, a function not built yet) is fine here.
                EXPECT_NE(error, call.refusal);
                // Each refusal in the table contains this word, so a reworded refusal that kept it
                // would be caught too.
                EXPECT_EQ(error.find("requires"), std::string::npos) << error;
            } else {
                EXPECT_EQ(error, call.refusal);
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
    for (const char* name : {"WriteHistogram", "WritePolarHistogram"}) {
        SCOPED_TRACE(name);
        WriteFile(path, "previous");
        const PClip clip =
            host.Call("BlankClip", {}, {{"width", 16}, {"height", 8}, {"pixel_type", "YUY2"}}).AsClip();
        EXPECT_THROW(host.Call(name, {clip, path}), AvisynthError);
        EXPECT_EQ(ReadFile(path), "previous");
    }
}

}  // namespace
