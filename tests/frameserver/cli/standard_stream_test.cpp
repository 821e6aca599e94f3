// Outputs that are the command's own standard streams, by any of their names:
// they are written to the stream as the command got it, and the file a stream
// points to is never replaced (a shell may be appending to it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

constexpr const char* kClip = "'BlankClip(width=2, height=2, length=1)'";
constexpr const char* kLogBefore = "earlier lines of the log\n";

class StandardStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(symlink("/dev/stdout", scratch_.Path("to-stdout").c_str()), 0);
        const CommandOutcome frames = RunHuemimic(scratch_.Root(), std::string("--eval ") + kClip + " -");
        const CommandOutcome info = RunHuemimic(scratch_.Root(), std::string("-i --eval ") + kClip + " -");
        const CommandOutcome histogram =
            RunHuemimic(scratch_.Root(),
                        "--eval 'BlankClip(width=2, height=2, length=1).WriteHistogram(\"/dev/stdout\")' --");
        ASSERT_EQ(frames.status, 0) << frames.err;
        ASSERT_EQ(info.status, 0) << info.err;
        ASSERT_EQ(histogram.status, 0) << histogram.err;
        frames_ = frames.out;
        info_ = info.out;
        histogram_ = histogram.out;
        ASSERT_EQ(histogram_.rfind("Y\t", 0), 0u);
    }

    // Runs huemimic with standard output to out.txt and standard error
    // appended to log.txt, as a user's shell would set them up.
    int Run(const std::string& arguments) {
        WriteFile(scratch_.Path("log.txt"), kLogBefore);
        WriteFile(scratch_.Path("out.txt"), "");
        std::string shell;
        // Grouped, so that the redirections RunCommand adds do not override these.
        return RunCommand("{ cd " + ShellQuote(scratch_.Root()) + " && " HUEMIMIC_CLI_PATH " " + arguments +
                              " < /dev/null > out.txt 2>> log.txt; }",
                          &shell);
    }

    ScratchDirectory scratch_;
    std::string frames_, info_, histogram_;
};

TEST_F(StandardStreamTest, AnOutputNamedForAStreamIsWrittenToThatStream) {
    const std::string clip = std::string("--eval ") + kClip;
    const std::string measure = "--eval 'BlankClip(width=2, height=2, length=1).WriteHistogram(\"";
    struct Row {
        std::string arguments;
        std::string out;  // what out.txt holds afterwards
        std::string log;  // what log.txt holds afterwards
    };
    const std::vector<Row> rows = {
        {"-i " + clip + " /dev/stdout", info_, kLogBefore},
        {"-i " + clip + " /proc/self/fd/1", info_, kLogBefore},
        {clip + " /dev/stdout", frames_, kLogBefore},
        {clip + " /dev/fd/1", frames_, kLogBefore},
        {clip + " to-stdout", frames_, kLogBefore},
        {clip + " out.txt", frames_, kLogBefore},
        {clip + " /dev/stderr", "", kLogBefore + frames_},
        {clip + " log.txt", "", kLogBefore + frames_},
        {measure + "/dev/stdout\")' --", histogram_, kLogBefore},
        {measure + "/dev/stderr\")' --", "", kLogBefore + histogram_},
        {measure + "log.txt\")' --", "", kLogBefore + histogram_},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments);
        EXPECT_EQ(Run(row.arguments), 0) << ReadFile(scratch_.Path("log.txt"));
        EXPECT_EQ(ReadFile(scratch_.Path("out.txt")), row.out);
        EXPECT_EQ(ReadFile(scratch_.Path("log.txt")), row.log);
    }
}

TEST_F(StandardStreamTest, StandardInputIsNoOutput) {
    WriteFile(scratch_.Path("in.txt"), "kept");
    const std::string clip = std::string("--eval ") + kClip;
    for (const std::string output : {"/dev/stdin", "in.txt"}) {
        SCOPED_TRACE(output);
        std::string shell;
        const int status = RunCommand("cd " + ShellQuote(scratch_.Root()) + " && " HUEMIMIC_CLI_PATH " " +
                                          clip + " " + output + " < in.txt",
                                      &shell);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(shell, "huemimic: the output '" + output + "' is standard input\n");
        EXPECT_EQ(ReadFile(scratch_.Path("in.txt")), "kept");
    }
}

// As `cat x >> x` refuses: a file the run reads may not be where standard
// output or error writes, by `>>` (the run would append to its own input) or
// by `>` (the shell has emptied it: the run must not succeed on what is left).
TEST_F(StandardStreamTest, AnInputThatAStreamWritesIntoIsRefused) {
    const std::string frame = "FRAME\n" + std::string(6, '\x50');
    const std::string clip = "YUV4MPEG2 W2 H2 F25:1 Ip A1:1 C420jpeg\n" + frame + frame;
    struct Row {
        std::string arguments;  // run in the scratch directory
        std::string message;
        std::string file;  // the input, which the run must leave as the shell left it
        bool emptied;      // the shell truncated it (>)
    };
    const std::string y4m = "--eval 'Y4MSource(\"x.y4m\")' - ";
    const std::vector<Row> rows = {
        {y4m + ">> x.y4m", "Y4MSource: the input 'x.y4m' is also standard output", "x.y4m", false},
        {"--eval 'VideoSource(\"x.y4m\")' - >> x.y4m",
         "VideoSource: the input 'x.y4m' is also standard output", "x.y4m", false},
        {y4m + "> x.y4m", "Y4MSource: the input 'x.y4m' is also standard output", "x.y4m", true},
        {"--eval 'BlankClip(width=2, height=2, length=1).Huemimic(\"a.hist\", \"a.hist\")' - >> a.hist",
         "Huemimic: the input 'a.hist' is also standard output", "a.hist", false},
        {"job.avs - >> job.avs", "the script 'job.avs' is also standard output", "job.avs", false},
        {"--eval 'Y4MSource(\"x.y4m\")' -- 2>> x.y4m", "Y4MSource: the input 'x.y4m' is also standard error",
         "x.y4m", false},
        {"--eval 'Y4MSource(\"-\")' - < x.y4m >> x.y4m",
         "Y4MSource: the input '/dev/stdin' is also standard output", "x.y4m", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments);
        WriteFile(scratch_.Path("x.y4m"), clip);
        WriteFile(scratch_.Path("a.hist"), histogram_);
        WriteFile(scratch_.Path("job.avs"), "Y4MSource(\"x.y4m\")\n");
        const std::string before = ReadFile(scratch_.Path(row.file));
        std::string shell;
        // Standard input is the row's own where it names one (the last redirection wins).
        const int status =
            RunCommand("{ cd " + ShellQuote(scratch_.Root()) + " && " HUEMIMIC_CLI_PATH " < /dev/null " +
                           row.arguments + "; } 2>&1",
                       &shell);
        EXPECT_EQ(status, 1) << shell;
        const std::string after = ReadFile(scratch_.Path(row.file));
        if (row.arguments.find("2>>") != std::string::npos) {
            // The refusal itself goes where standard error goes: after the file.
            EXPECT_EQ(after.substr(0, before.size()), before);
            EXPECT_NE(after.find(row.message, before.size()), std::string::npos)
                << after.substr(before.size());
        } else {
            EXPECT_NE(shell.find(row.message), std::string::npos) << shell;
            EXPECT_EQ(after, row.emptied ? "" : before);
        }
    }
}

}  // namespace
