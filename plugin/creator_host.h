// What the steps that every frame server's creators share (files, histogram
// readers) need of the host that called the creator: its error, which
// unwinds the creator, and its record of the run's files, if it keeps one.
// Our own script environment is one; each other host's adapter wraps its
// environment in one.
#pragma once

#include <cstdlib>

class RunFiles;

class CreatorHost {
public:
    // Raises the host's error with a fixed message; never returns.
    [[noreturn]] void ThrowError(const char* message) {
        RaiseError(message);
        std::abort();  // RaiseError always throws
    }

    // The host's record of the files its run reads and writes, which every
    // file a function opens goes through (io/run_files.h); null when the
    // host keeps none.
    virtual RunFiles* Files() { return nullptr; }

protected:
    CreatorHost() = default;
    CreatorHost(const CreatorHost&) = default;
    CreatorHost& operator=(const CreatorHost&) = default;
    virtual ~CreatorHost() = default;

    // Throws the host's error; each host implements it.
    virtual void RaiseError(const char* message) = 0;
};
