// An input file opened by a creator. Opening never raises: a file that cannot
// be opened is reported where the function first reads it, so that format
// tests keep their precedence.
#pragma once

#include <fstream>
#include <string>

#include "io/script_files.h"

class CreatorHost;

class InputFile {
public:
    explicit InputFile(std::string path, bool binary = false);
    // As above, for a function's input: tells the host that `reader` reads
    // the file, and raises the host's refusal ("<reader>: the input 'x' is
    // also the command's output") when the run may not read it. The file is
    // in use while this lives, or, once taken, while the filter that holds
    // its use lives.
    InputFile(std::string path, const char* reader, CreatorHost* env, bool binary = false);

    bool IsOpen() const { return failure_.empty(); }
    // The system's reason when the file could not be opened.
    const std::string& Failure() const { return failure_; }
    const std::string& Path() const { return path_; }
    std::istream& Stream() { return stream_; }
    const FileUse& Use() const { return use_; }
    FileUse TakeUse() { return std::move(use_); }

private:
    InputFile(std::string path, FileUse use, bool binary);

    std::string path_;
    std::string failure_;
    std::ifstream stream_;
    FileUse use_;
};

// "<function>: cannot read <what> '<path>': <description>" through the host.
[[noreturn]] void RaiseReadError(CreatorHost* env, const std::string& function, const std::string& what,
                                 const std::string& path, const std::string& description);
