// The host's record of the files of one run: the standard streams as the
// process got them, the script and the command's own output. An input may
// not be the command's output, which is written last, nor a regular file
// that standard output or error writes into (as `cat x >> x` refuses); a
// standard stream is written, never replaced. What the script's functions
// read and wrote is the environment's ScriptFiles.
#pragma once

#include <optional>
#include <string>

#include "io/file_identity.h"
#include "io/run_files.h"

class HostRunFiles final : public RunFiles {
public:
    // Takes descriptors 0, 1 and 2 as they are now.
    explicit HostRunFiles(TemporaryFiles& temporaries);

    // Standard output was moved away from descriptor 1: its writes go to
    // `descriptor` (-1 when it was closed).
    void SetStandardOutput(int descriptor);
    // "" or why the run may not read the script (standard output writes into it).
    std::string SetScript(const std::string& path);
    // The command's output, named before the script runs; "" or why it may not be written.
    std::string SetCommandOutput(const std::string& name);
    // The script has run: from now on only the command itself writes, and
    // its output may be the file it named.
    void ScriptFinished() { script_running_ = false; }

    std::string InputRefusal(const std::string& name) override;
    std::string OutputRefusal(const std::string& name) override;
    int StandardStreamOf(const std::string& name) override;
    int StandardStreamDescriptor(int stream) override;
    TemporaryFiles& Temporaries() override { return temporaries_; }

private:
    struct Stream {
        int descriptor = -1;
        FileIdentity file;
    };
    // "" or why `name` may not be read: standard output or error writes into
    // it. `role` begins the reason ("the input").
    std::string WrittenByAStream(const std::string& role, const std::string& name) const;

    TemporaryFiles& temporaries_;
    Stream streams_[3];
    std::optional<std::string> script_;
    std::optional<std::string> command_output_;
    bool script_running_ = true;
};
