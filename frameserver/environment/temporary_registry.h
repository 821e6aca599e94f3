// The process's account of its temporary files, and what it does when it is
// interrupted: on SIGINT, SIGTERM or SIGHUP every temporary file still listed
// is removed and the process ends with status 128 + the signal's number.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "io/temporary_files.h"

class TemporaryFileRegistry final : public TemporaryFiles {
public:
    int Create(const std::string& path) override;
    int MoveIntoPlace(const std::string& path, const std::string& target) override;
    void Remove(const std::string& path) override;

    // Removes every listed file and ends the process; the registry stays
    // locked, so no thread can make another one meanwhile.
    [[noreturn]] void RemoveAllAndExit(int status);
    std::vector<std::string> Listed();

private:
    void Forget(const std::string& path);

    std::mutex mutex_;
    std::vector<std::string> paths_;
};

// The one registry of the process.
TemporaryFileRegistry& ProcessTemporaryFiles();

// Takes over SIGINT, SIGTERM and SIGHUP (those not ignored when the process
// started, as a shell's background jobs have them) for the clean-up above.
// Call it before any thread starts, since every thread must block them.
void HandleInterruptions();
