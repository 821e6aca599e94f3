// An interrupted run keeps the previous output and leaves no temporary file:
// on SIGINT, SIGTERM or SIGHUP the command removes what it made and ends with
// status 128 + the signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Temporaries(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp-") != std::string::npos) names.push_back(name);
    }
    return names;
}

// Starts huemimic in `directory` with a pipe as its standard input, whose
// writing end is returned in *input; the signals the test sends have their
// default actions, whatever the test runner left them at.
pid_t StartHuemimic(const std::string& directory, const std::vector<std::string>& arguments, int* input) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
        close(ends[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const int number : {SIGINT, SIGTERM, SIGHUP}) ::signal(number, SIG_DFL);
        if (chdir(directory.c_str()) != 0) _exit(120);
        std::vector<char*> argv{const_cast<char*>(HUEMIMIC_CLI_PATH)};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(121);
    }
    close(ends[0]);
    *input = ends[1];
    return child;
}

TEST(InterruptTest, RemovesTheTemporaryFilesAndEndsWith128PlusTheSignal) {
    // The stream gives one frame of three and then nothing: the run waits
    // with its temporary file open until the signal comes.
    const std::string header = "YUV4MPEG2 W16 H16 F25:1 Ip A1:1 C420jpeg\n";
    const std::string frame = "FRAME\n" + std::string(16 * 16 * 3 / 2, '\x50');
    struct Run {
        const char* label;
        std::vector<std::string> arguments;
        const char* output;
    };
    const std::vector<Run> runs = {
        {"frames", {"--eval", "Y4MSource(\"-\", frames=3)", "out.y4m"}, "out.y4m"},
        {"WriteHistogram",
         {"--eval", "Y4MSource(\"-\", frames=3).WriteHistogram(\"h.hist\")", "--"},
         "h.hist"},
    };
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const Run& run : runs) {
            SCOPED_TRACE(std::string(run.label) + ", signal " + std::to_string(signal));
            ScratchDirectory scratch;
            WriteFile(scratch.Path(run.output), "previous");
            int input = -1;
            const pid_t child = StartHuemimic(scratch.Root(), run.arguments, &input);
            ASSERT_GT(child, 0);
            const std::string given = header + frame;
            ASSERT_EQ(write(input, given.data(), given.size()), static_cast<ssize_t>(given.size()));
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (Temporaries(scratch.Root()).empty() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const std::vector<std::string> made = Temporaries(scratch.Root());
            ASSERT_EQ(made.size(), 1u) << "the run made no temporary file to remove";
            EXPECT_EQ(made[0].rfind("." + std::string(run.output) + ".tmp-", 0), 0u) << made[0];
            EXPECT_EQ(made[0].size(), std::string(run.output).size() + 12) << made[0];

            kill(child, signal);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            close(input);
            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
            EXPECT_TRUE(Temporaries(scratch.Root()).empty());
            EXPECT_EQ(ReadFile(scratch.Path(run.output)), "previous");
        }
    }
}

}  // namespace
