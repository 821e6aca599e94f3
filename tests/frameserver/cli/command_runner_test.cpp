// The histogram tools run in-process through the runner: their report goes
// to standard output, and any failure becomes one line on standard error
// with the runtime error's status.
#include "frameserver/cli/command_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

using namespace avs25;

namespace {

struct ToolOutcome {
    int status = -1;
    std::string out;
    std::string err;
};

// The argument pointers borrow from `arguments`, which outlives the parse. Capturing starts after
// parsing, so the two texts hold what the runner itself prints. Both captures must be taken back
// before the next call, as gtest allows one at a time per stream.
ToolOutcome RunTool(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv = {"huemimic"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    const CommandLine command = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ToolOutcome outcome;
    outcome.status = RunCommand(command);
    outcome.out = testing::internal::GetCapturedStdout();
    outcome.err = testing::internal::GetCapturedStderr();
    return outcome;
}

TEST(HistogramToolRunner, ReportsOnStandardOutputAndFailsWithOneLine) {
    TestHost host;
    ScratchDirectory directory;
    const AVSValue clip = host.Call("BlankClip", {}, {{"width", 16}, {"height", 8}, {"length", 1}});
    const std::string hist = directory.Path("a.hist");
    host.Call("WriteHistogram", {clip, AVSValue(hist.c_str())});
    const std::string missing = directory.Path("missing.hist");
    const std::string svg = directory.Path("m.svg");

    // A file measured against itself has gap and distance 0. Only the first line, that of Y, is
    // compared.
    const ToolOutcome same = RunTool({"--distance", hist, hist});
    EXPECT_EQ(same.status, kExitSuccess) << same.err;
    EXPECT_EQ(same.out.substr(0, same.out.find('\n')),
              "Y: largest CDF gap 0.0000, earth mover's distance 0.00 levels");
    EXPECT_EQ(same.err, "");

    struct Row {
        std::vector<std::string> arguments;
        std::string err;
    };
    // The missing file stands second for --distance and first of the two inputs for --picture,
    // whose output path comes before them. The message names the script function,
    // HistogramDistance or MatchPicture, not the option.
    const Row rows[] = {
        {{"--distance", hist, missing},
         "huemimic: HistogramDistance: cannot read histogram file '" + missing +
             "': No such file or directory\n"},
        {{"--picture", svg, missing, hist},
         "huemimic: MatchPicture: cannot read histogram file '" + missing + "': No such file or directory\n"},
    };
    for (const Row& row : rows) {
        const ToolOutcome outcome = RunTool(row.arguments);
        EXPECT_EQ(outcome.status, kExitRuntimeError) << row.arguments[0];
        EXPECT_EQ(outcome.err, row.err);
        EXPECT_EQ(outcome.out, "");
    }
    // The second row named this path, so a missing input must be noticed without leaving a picture
    // there.
    EXPECT_FALSE(FileExists(svg));
}

}  // namespace
