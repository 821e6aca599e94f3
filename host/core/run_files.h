// The host's record of the files of one run: the standard streams as the
// process got them, the script, the command's own output, and every file
// read so far. An output may be none of the files read (it would replace
// what the run reads), and an input may not be the command's output, which
// is written last; a standard stream is written, never replaced.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "io/file_identity.h"
#include "io/run_files.h"

class HostRunFiles final : public RunFiles {
public:
    // Takes descriptors 0, 1 and 2 as they are now.
    explicit HostRunFiles(TemporaryFiles& temporaries);

    // Standard output was moved away from descriptor 1: its writes go to
    // `descriptor` (-1 when it was closed).
    void SetStandardOutput(int descriptor);
    void SetScript(const std::string& path);
    // The command's output, named before the script runs; "" or why it may not be written.
    std::string SetCommandOutput(const std::string& name);
    // The script has run: from now on only the command itself writes, and
    // its output may be the file it named.
    void ScriptFinished() { script_running_ = false; }

    std::string NoteInput(const std::string& name, const std::string& reader) override;
    std::string OutputRefusal(const std::string& name, bool rewrites_its_input) override;
    int StandardStreamOf(const std::string& name) override;
    int StandardStreamDescriptor(int stream) override;
    TemporaryFiles& Temporaries() override { return temporaries_; }

private:
    struct Stream {
        int descriptor = -1;
        FileIdentity file;
    };
    // Files are kept by where their names lead and looked at afresh each
    // time: an inode number of a file deleted since may have been reused.
    struct Input {
        std::string path;
        std::string reader;
    };

    TemporaryFiles& temporaries_;
    Stream streams_[3];
    std::optional<std::string> script_;
    std::optional<std::string> command_output_;
    bool script_running_ = true;
    std::vector<Input> inputs_;
};
