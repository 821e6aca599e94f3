// The registration strings every host is given are generated from the
// functions' descriptions: they must stay exactly the ones scripts know.
#include "plugin/function_descriptions.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// One index ties the three generated tables to the rows here, so adding, dropping or moving a
// function in the descriptions means the same change in the rows. The fourth column is worked out
// from the description when the test runs.
TEST(FunctionDescriptions, GenerateTheAvisynthSignaturesAndVapourSynthArguments) {
    struct Row {
        std::string name;
        std::string avisynth;
        std::string vapoursynth;
        std::string vapoursynth_returns;
    };
    // Each fragment ends in a semicolon, so it can be joined to what precedes and follows it
    // without a separator.
    const std::string channel_flags = "affectfirst:int:opt;affectsecond:int:opt;affectthird:int:opt;";
    const std::string scene_measuring =
        "clip:vnode;path:data;every:int:opt;cuts:data:opt;threshold:float:opt;min_scene:int:opt;";
    // A required parameter is a bare letter in the first host's text and an optional one has its
    // name in brackets, while the second host names them all and marks the optional ones with opt.
    // So "cs[every]i" stands beside "clip:vnode;path:data;every:int:opt;". The b flags become int
    // there, since both spellings come from one parameter type. The rows that take no clip have an
    // empty return text.
    const Row rows[] = {
        {"WriteHistogram", "cs[every]i", "clip:vnode;path:data;every:int:opt;", "clip:vnode;"},
        {"WritePolarHistogram", "cs[every]i", "clip:vnode;path:data;every:int:opt;", "clip:vnode;"},
        {"CopyPolarHistogram", "ss", "source:data;path:data;", ""},
        {"WriteHuemimicCurve", "sss", "path:data;source:data;target:data;", ""},
        {"Huemimic", "css[affectfirst]b[affectsecond]b[affectthird]b",
         "clip:vnode;source:data;target:data;" + channel_flags, "clip:vnode;"},
        {"PolarHuemimic", "css[affectfirst]b[affectsecond]b[affectthird]b",
         "clip:vnode;source:data;target:data;" + channel_flags, "clip:vnode;"},
        {"ApplyAMP", "cs", "clip:vnode;path:data;", "clip:vnode;"},
        {"SaturationGamma", "cf[fixed]f", "clip:vnode;gamma:float;fixed:float:opt;", "clip:vnode;"},
        {"WriteJointHistogram", "cs[every]i", "clip:vnode;path:data;every:int:opt;", "clip:vnode;"},
        {"WriteTransferCube", "sss[method]s[size]i[strength]f",
         "path:data;source:data;target:data;method:data:opt;size:int:opt;strength:float:opt;", ""},
        {"WriteCurveCube", "sss", "path:data;source:data;target:data;", ""},
        {"ApplyCube", "cs[interpolation]s", "clip:vnode;path:data;interpolation:data:opt;", "clip:vnode;"},
        {"ColorTransfer", "css[method]s[size]i[strength]f",
         "clip:vnode;source:data;target:data;method:data:opt;size:int:opt;strength:float:opt;",
         "clip:vnode;"},
        {"WriteSceneList", "cs[threshold]f[min_scene]i",
         "clip:vnode;path:data;threshold:float:opt;min_scene:int:opt;", "clip:vnode;"},
        {"WriteSceneHistograms", "cs[every]i[cuts]s[threshold]f[min_scene]i", scene_measuring, "clip:vnode;"},
        {"WritePolarSceneHistograms", "cs[every]i[cuts]s[threshold]f[min_scene]i", scene_measuring,
         "clip:vnode;"},
        {"SceneHuemimic", "css[affectfirst]b[affectsecond]b[affectthird]b[strength]f",
         "clip:vnode;source:data;target:data;" + channel_flags + "strength:float:opt;", "clip:vnode;"},
        {"ScenePolarHuemimic", "css[affectfirst]b[affectsecond]b[affectthird]b[strength]f",
         "clip:vnode;source:data;target:data;" + channel_flags + "strength:float:opt;", "clip:vnode;"},
    };
    // A difference in count has to stop the test, because the loop would otherwise index past the
    // shorter table.
    ASSERT_EQ(kFunctionDescriptions.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(kFunctionDescriptions[i].name, rows[i].name);
        // The text is read both up to its terminator and by its stored length, so a missing
        // terminator or a length that counts spare room shows in one of the two.
        EXPECT_EQ(std::string(kAvisynthSignatures[i].c_str()), rows[i].avisynth);
        EXPECT_EQ(kAvisynthSignatures[i].View(), rows[i].avisynth);
        EXPECT_EQ(std::string(kVapourSynthArguments[i].c_str()), rows[i].vapoursynth);
        EXPECT_EQ(VapourSynthReturns(kFunctionDescriptions[i]), rows[i].vapoursynth_returns);
    }
}

// Texts with defaults and floats, as the functions to come take them.
TEST(FunctionDescriptions, SpellOptionalTextsInEveryHost) {
    using namespace function_description_parts;
    // Being constexpr, the description also proves that these helpers work at compile time. The 6
    // is the number of parameters listed and has to follow that list when it changes.
    constexpr FunctionDescription made{
        "ColorTransfer",
        {kClip, Text("source"), Text("target"), OptionalText("method", "idt"),
         Optional(ParameterType::kInt, "size", 33), Optional(ParameterType::kFloat, "strength", 1.0)},
        6,
        Returns::kNewClip};
    // The defaults "idt", 33 and 1.0 leave no trace in either text: the hosts learn only that a
    // parameter may be omitted.
    EXPECT_EQ(AvisynthSignature(made).View(), "css[method]s[size]i[strength]f");
    EXPECT_EQ(VapourSynthArguments(made).View(),
              "clip:vnode;source:data;target:data;method:data:opt;size:int:opt;strength:float:opt;");
    // Positions count from zero and include the clip, so the method after clip, source and target
    // is number 3.
    EXPECT_EQ(made.At(3).default_text, "idt");
}

}  // namespace
