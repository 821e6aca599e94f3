// Where the frames go: a file, standard output or nowhere. Writes are whole
// or an error; a reader that closes the pipe is told apart from other errors.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/output_target.h"

class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The reader of a pipe went away (EPIPE).
class OutputClosedError : public OutputError {
public:
    using OutputError::OutputError;
};

// Points descriptor 1 at standard error, so that stray prints of anything
// loaded into the process cannot corrupt the frames, and returns a private
// duplicate of the old standard output for the frames alone (-1 when
// standard output was closed).
int GuardStandardOutput();

class OutputStream {
public:
    // Frames to a descriptor the caller keeps (the guarded standard output).
    static OutputStream ToDescriptor(int descriptor, std::string description);
    // An output by name, by the rules of io/output_target.h: a regular file
    // (or a new one) is written beside its target and moved into place by
    // Commit, so that a failed run keeps the previous file; devices, pipes
    // and standard streams are written directly. `files`, when set, decides
    // which names are standard streams, refuses a file the run reads, and
    // tracks the temporary file.
    static OutputStream ToFile(const std::string& path, RunFiles* files = nullptr);
    static OutputStream Discard();

    OutputStream(OutputStream&& other) noexcept;
    OutputStream& operator=(OutputStream&& other) noexcept;
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;
    // Without a Commit, a temporary file is removed.
    ~OutputStream();

    // Raises OutputClosedError on EPIPE, OutputError on any other failure.
    void Write(const void* data, std::size_t size);
    // Writes the spans in order, as one Write of their bytes would, without
    // gathering them into one buffer first. The spans are used up: a short
    // write advances them in place.
    void WriteGathered(std::vector<iovec>& spans);
    // Ends the output: syncs and renames a temporary file, closes an owned descriptor.
    void Commit();

    bool Discards() const { return discard_; }
    // "'out.y4m'" or "standard output", for messages.
    const std::string& Description() const { return description_; }

private:
    OutputStream() = default;
    [[noreturn]] void Fail(int error_number) const;
    void Release() noexcept;

    int descriptor_ = -1;
    bool discard_ = false;
    std::string description_;
    OutputTarget target_;  // unused for a descriptor of the caller's
};
