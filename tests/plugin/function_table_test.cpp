/*
 * Loads the plug-in into a script environment in two ways, by calling its entry point directly and
 * by opening the built library, and checks what the environment then holds. The direct call
 * settles the names, signatures and order of the functions, and the library tests show that the
 * same entry point is found and its creators run. The failure tests expect an error that names the
 * path and the reason, with the function list as long as before. Each load gets a new environment,
 * so no registration carries over.
 */
#include "plugin/function_table.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/format_refusals.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// Holds just the two texts a script can observe; the user data is the same for each function and
// is checked in the loop.
struct Registration {
    std::string name;
    std::string signature;
};

TEST(PluginEntry, RegistersItsFunctionsInOrder) {
    // The order counts as well as the content: entry i is compared with the i-th function added by
    // the plug-in.
    const std::vector<Registration> expected = {
        {"WriteHistogram", "cs[every]i"},
        {"WritePolarHistogram", "cs[every]i"},
        {"CopyPolarHistogram", "ss"},
        {"WriteHuemimicCurve", "sss"},
        {"Huemimic", "css[affectfirst]b[affectsecond]b[affectthird]b"},
        {"PolarHuemimic", "css[affectfirst]b[affectsecond]b[affectthird]b"},
        {"ApplyAMP", "cs"},
        {"SaturationGamma", "cf[fixed]f"},
        {"WriteJointHistogram", "cs[every]i"},
        {"WriteTransferCube", "sss[method]s[size]i[strength]f"},
        {"WriteCurveCube", "sss"},
        {"ApplyCube", "cs[interpolation]s"},
        {"ColorTransfer", "css[method]s[size]i[strength]f"},
        {"WriteSceneList", "cs[threshold]f[min_scene]i"},
        {"WriteSceneHistograms", "cs[every]i[cuts]s[threshold]f[min_scene]i"},
        {"WritePolarSceneHistograms", "cs[every]i[cuts]s[threshold]f[min_scene]i"},
        {"SceneHuemimic", "css[affectfirst]b[affectsecond]b[affectthird]b[strength]f"},
        {"ScenePolarHuemimic", "css[affectfirst]b[affectsecond]b[affectthird]b[strength]f"},
    };
    ScriptEnvironment env;
    // The environment may start with functions of its own, so the plug-in's are found by counting
    // from here and not from zero.
    const std::size_t builtins = env.Functions().size();
    EXPECT_EQ(env.RegisterPlugin(AvisynthPluginInit2), "Huemimic plugin");
    // Stops the test on a wrong count, since the loop reads up to builtins + expected.size() - 1.
    ASSERT_EQ(env.Functions().size(), builtins + expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const RegisteredFunction& function = env.Functions()[builtins + i];
        EXPECT_EQ(function.name, expected[i].name) << "row " << i + 1;
        EXPECT_EQ(function.signature_text, expected[i].signature) << "row " << i + 1;
        EXPECT_EQ(function.user_data, nullptr) << "row " << i + 1;
    }
}

TEST(PluginEntry, LoadsFromTheBuiltLibrary) {
    ScriptEnvironment env;
    EXPECT_EQ(env.LoadPlugin(HUEMIMIC_PLUGIN_PATH), "Huemimic plugin");
    // The spelling differs from the registered "Huemimic" and "SaturationGamma" on purpose: lookup
    // has to ignore case.
    EXPECT_TRUE(env.FunctionExists("huemimic"));
    EXPECT_TRUE(env.FunctionExists("SATURATIONGAMMA"));
    // The loaded library's creators run: its format test answers.
    const PClip clip =
        env.Call("BlankClip", {}, {{"pixel_type", "YUY2"}, {"width", 8}, {"height", 8}}).AsClip();
    // The gamma of 2 is acceptable as a number, so the refusal can come only from the YUY2 clip.
    EXPECT_HOST_ERROR(env.Call("SaturationGamma", {clip, 2}),
                      RefusalOf("SaturationGamma", kTakesYUV, "YUY2"));
}

TEST(PluginEntry, FindsThePluginBuiltWithTheHost) {
    namespace fs = std::filesystem;
    const std::string path = DefaultPluginPath();
    ASSERT_TRUE(fs::exists(path)) << path;
    // Compares the files themselves and not the spelling of the paths, so a relative path or a
    // symbolic link to the same library passes.
    EXPECT_TRUE(fs::equivalent(path, HUEMIMIC_PLUGIN_PATH)) << path;
    ScriptEnvironment env;
    EXPECT_EQ(env.LoadPlugin(path), "Huemimic plugin");
}

TEST(PluginEntry, ReportsALibraryThatCannotBeLoaded) {
    ScratchDirectory scratch;
    const std::string text_file = scratch.Path("notes.so");
    // The file is longer than an ELF header, so the loader gets as far as looking at the content.
    // The empty file below is refused earlier, for its size.
    WriteFile(text_file, std::string(4096, 'x'));
    const std::string empty_file = scratch.Path("empty.so");
    WriteFile(empty_file, "");
    struct Row {
        std::string path;
        std::string reason;  // part of the loader's own explanation
    };
    const std::vector<Row> rows = {
        {scratch.Path("missing.so"), "cannot open shared object file: No such file or directory"},
        {text_file, "invalid ELF header"},
        {empty_file, "file too short"},
        {scratch.Root(), "cannot read file data: Is a directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        ScriptEnvironment env;
        // Taken before the attempt, so that a failed load can be shown to leave nothing half
        // registered.
        const std::size_t before = env.Functions().size();
        try {
            env.LoadPlugin(row.path);
            // Records the failure without leaving the loop body, so the function count below is
            // still checked.
            ADD_FAILURE() << "loaded";
        } catch (const AvisynthError& error) {
            const std::string message = error.what();
            // The path is named once, then the loader's reason.
            EXPECT_EQ(message.rfind("cannot load plug-in '" + row.path + "': ", 0), 0u) << message;
            // The first and last places where the path occurs coincide only if it occurs once. The
            // check above has already proved that it is there.
            EXPECT_EQ(message.find(row.path), message.rfind(row.path)) << message;
            EXPECT_NE(message.find(row.reason), std::string::npos) << message;
        }
        EXPECT_EQ(env.Functions().size(), before);
    }
}

TEST(PluginEntry, ReportsALibraryWithoutTheEntryPoint) {
    ScriptEnvironment env;
    const std::size_t before = env.Functions().size();
    // The maths library is found by its bare name on the loader's search path and opens normally,
    // so this error comes from the later step, the search for the entry point.
    EXPECT_HOST_ERROR(env.LoadPlugin("libm.so.6"),
                      "cannot load plug-in 'libm.so.6': it has no entry point AvisynthPluginInit2");
    EXPECT_EQ(env.Functions().size(), before);
}

}  // namespace
