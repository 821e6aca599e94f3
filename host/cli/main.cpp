// The huemimic command: runs a script and writes its frames, as vspipe does.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>

#include "host/analysis/analysis_functions.h"
#include "host/cli/command_line.h"
#include "host/cli/command_runner.h"
#include "host/core/script_environment.h"
#include "host/core/temporary_registry.h"

namespace {

// With standard error closed, the next file opened would take descriptor 2
// and receive the messages; /dev/null takes it instead, so that the run goes
// on and its messages go nowhere.
void KeepStandardErrorOpen() {
    if (fcntl(STDERR_FILENO, F_GETFD) >= 0 || errno != EBADF) return;
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || null == STDERR_FILENO) return;
    dup2(null, STDERR_FILENO);
    close(null);
}

// --picture and --distance look at histogram files only: no script, no plug-in.
int RunHistogramTool(const CommandLine& command) {
    try {
        ScriptEnvironment env;
        const std::vector<std::string>& files = command.options.histogram_paths;
        if (command.action == CommandLine::Action::kPicture) {
            WriteMatchPicture(files[0], files[1], command.options.picture_path, &env);
            return kExitSuccess;
        }
        const std::string report = HistogramDistanceText(files[0], files[1], &env);
        std::fputs(report.c_str(), stdout);
        return std::fflush(stdout) == 0 ? kExitSuccess : kExitRuntimeError;
    } catch (const AvisynthError& error) {
        std::fprintf(stderr, "huemimic: %s\n", error.what());
        return kExitRuntimeError;
    }
}

}  // namespace

int main(int argc, char** argv) {
    KeepStandardErrorOpen();
    HandleInterruptions();
    try {
        const CommandLine command = ParseCommandLine(argc, argv);
        switch (command.action) {
            case CommandLine::Action::kPrint:
                std::fputs(command.text.c_str(), stdout);
                return std::fflush(stdout) == 0 ? kExitSuccess : kExitRuntimeError;
            case CommandLine::Action::kUsageError:
                std::fprintf(stderr, "huemimic: %s\n", command.text.c_str());
                return kExitUsageError;
            case CommandLine::Action::kRun: return RunHuemimic(command.options);
            case CommandLine::Action::kPicture:
            case CommandLine::Action::kDistance: return RunHistogramTool(command);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "huemimic: %s\n", error.what());
    }
    return kExitRuntimeError;
}
