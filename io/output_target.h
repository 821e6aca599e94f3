// Where an output's bytes go, by its name: a standard stream of the process,
// a device or pipe written in place, or a regular file (links followed,
// dangling ones included) replaced atomically on Commit. Used by every
// writer, so that all outputs follow one set of rules.
#pragma once

#include <string>

#include "io/file_replacement.h"
#include "io/run_files.h"

struct OutputFailure {
    int error = 0;        // an errno, when the system refused
    std::string refusal;  // else the run's reason ("the output 'x' is the script itself")
    bool Failed() const { return error != 0 || !refusal.empty(); }
};

class OutputTarget {
public:
    OutputTarget() = default;
    OutputTarget(OutputTarget&& other) noexcept;
    OutputTarget& operator=(OutputTarget&& other) noexcept;
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;
    ~OutputTarget() { Release(); }

    // `files` may be null: then the process's descriptors are taken as they
    // are now and no temporary is tracked.
    OutputFailure Open(const std::string& name, RunFiles* files);
    int Descriptor() const { return descriptor_; }
    // The writer appended `bytes` to the descriptor; see FileReplacement::Grew.
    int Grew(std::size_t bytes) { return replacement_.Active() ? replacement_.Grew(bytes) : 0; }
    // Finishes the output: replaces the file, or closes a device we opened
    // (late write errors show there). 0 or an errno. A second call does nothing.
    int Commit();
    // True when the output is a standard stream or a device written in place.
    bool InPlace() const { return !replacement_.Active() && descriptor_ >= 0; }

private:
    void Release() noexcept;

    FileReplacement replacement_;
    int descriptor_ = -1;
    bool owns_descriptor_ = false;
};

// Writes every byte, retrying interrupted and partial writes; 0 or an errno.
int WriteAll(int descriptor, const void* data, std::size_t size);
