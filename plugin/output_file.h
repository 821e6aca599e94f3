// Every output file of the plug-in goes through this helper. Text is gathered
// in memory and written to a temporary file beside the target, which replaces
// the target only on Commit: a function that fails leaves the previous file
// untouched and nothing half-written, and an input may also be the output.
#pragma once

#include <sstream>
#include <string>

class IScriptEnvironment;

class OutputFile {
public:
    // Creates the temporary file now, so that an output that cannot be
    // written is reported at once: "<function>: cannot write '<path>': <reason>".
    OutputFile(std::string path, std::string function, IScriptEnvironment* env);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Without a Commit the temporary file is removed and the target kept.
    ~OutputFile();

    // Text written here uses the classic locale ("." as decimal point).
    std::ostream& Stream() { return text_; }

    // Writes the text, syncs it and moves it into place; raises through the
    // host, naming the function and the file, when any step fails. A second
    // call does nothing.
    void Commit();

    const std::string& Path() const { return path_; }

private:
    [[noreturn]] void Fail(int error_number);

    std::string path_;
    std::string function_;
    IScriptEnvironment* env_;
    std::string target_;     // the file that is replaced (symbolic links followed)
    std::string temporary_;  // empty when the target is written directly
    int descriptor_ = -1;
    bool replace_mode_known_ = false;
    unsigned replace_mode_ = 0;
    unsigned replace_owner_ = 0;
    unsigned replace_group_ = 0;
    bool committed_ = false;
    std::ostringstream text_;
};
