#include <gtest/gtest.h>

#include "plugin/function_table.h"
#include "tests/support/test_support.h"

namespace {

struct Registration {
    std::string name;
    std::string signature;
};


TEST(PluginEntry, RegistersTheEightFunctionsInOrder) {
    const std::vector<Registration> expected = {
        {"WriteHistogram", "cs[every]i"},
        {"WritePolarHistogram", "cs[every]i"},
        {"CopyPolarHistogram", "ss"},
        {"WriteHuemimicCurve", "sss"},
        {"Huemimic", "css[affectfirst]b[affectsecond]b[affectthird]b"},
        {"PolarHuemimic", "css[affectfirst]b[affectsecond]b[affectthird]b"},
        {"ApplyAMP", "cs"},
        {"SaturationGamma", "cf[fixed]f"},
    };
    ScriptEnvironment env;
    const std::size_t builtins = env.Functions().size();
    EXPECT_EQ(env.RegisterPlugin(AvisynthPluginInit2), "Huemimic plugin");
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
    EXPECT_TRUE(env.FunctionExists("huemimic"));
    EXPECT_TRUE(env.FunctionExists("SATURATIONGAMMA"));
}

}  // namespace
