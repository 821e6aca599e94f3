// What the file source tests share: our frame server with the file sources
// registered, a scratch folder, and ffmpeg for the files and the references
// they read.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "frameserver/sources/file_sources.h"
#include "tests/support/test_support.h"

class FileSourceTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterFileSources(host.Env()); }
    avs25::IScriptEnvironment* Env() { return &host.Env(); }

    // Runs ffmpeg with the given arguments; fails the test if it fails.
    void Ffmpeg(const std::string& arguments) {
        std::string output;
        ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y " + arguments, &output), 0) << output;
    }

    TestHost host;
    ScratchDirectory dir;
};
