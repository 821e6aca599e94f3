// The huemimic command: runs a script and writes its frames, as vspipe does.
#include <cstdio>
#include <exception>

#include "host/command_line.h"
#include "host/command_runner.h"

int main(int argc, char** argv) {
    try {
        const CommandLine command = ParseCommandLine(argc, argv);
        switch (command.action) {
            case CommandLine::Action::kPrint:
                std::fputs(command.text.c_str(), stdout);
                // fputs may only fill the buffer, so the flush is what lets a failed write, for
                // example to a full disk, reach the exit status.
                return std::fflush(stdout) == 0 ? kExitSuccess : kExitRuntimeError;
            case CommandLine::Action::kUsageError:
                std::fprintf(stderr, "huemimic: %s\n", command.text.c_str());
                return kExitUsageError;
            case CommandLine::Action::kRun: return RunHuemimic(command.options);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "huemimic: %s\n", error.what());
    }
    // Reached after an exception, once its message has gone to standard error; the three actions
    // return inside the switch.
    return kExitRuntimeError;
}
