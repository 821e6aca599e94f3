// The huemimic command: runs a script and writes its frames, as vspipe does.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "frameserver/cli/command_runner.h"
#include "frameserver/environment/temporary_registry.h"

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

}  // namespace

int main(int argc, char** argv) {
    KeepStandardErrorOpen();
    HandleInterruptions();
    return RunCommandLine(argc, argv);
}
