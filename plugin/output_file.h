// Every output file of the plug-in goes through this helper. Text is gathered
// in memory and written, on Commit, to the output the host's rules give the
// name (io/output_target.h): a regular file is replaced atomically, so a
// function that fails leaves the previous file untouched and nothing
// half-written. An output that is a file the script still needs is refused
// (io/script_files.h).
#pragma once

#include <sstream>
#include <string>

#include "io/output_target.h"

class CreatorHost;
class InputFile;

class OutputFile {
public:
    // Opens the output now, so that one that cannot be written is reported
    // at once: "<function>: cannot write '<path>': <reason>", or the host's
    // refusal ("<function>: the output '<path>' is the script itself").
    // `rewritten`: the function's input, which it reads whole before Commit,
    // so it may be this file.
    OutputFile(std::string path, std::string function, CreatorHost* env,
               const InputFile* rewritten = nullptr);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Text written here uses the classic locale ("." as decimal point).
    std::ostream& Stream() { return text_; }

    // Writes the text and finishes the output; raises through the host,
    // naming the function and the file, when any step fails. A second call
    // does nothing.
    void Commit();

    const std::string& Path() const { return path_; }

private:
    [[noreturn]] void Fail(int error_number);

    std::string path_;
    std::string function_;
    CreatorHost* env_;
    OutputTarget target_;
    bool committed_ = false;
    std::ostringstream text_;
};
