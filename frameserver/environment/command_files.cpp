#include "frameserver/environment/command_files.h"

#include "frameserver/environment/messages.h"
#include "io/follow_links.h"

namespace {

// Devices and pipes are written in place, so nothing read through one is lost.
bool Replaceable(const FileIdentity& file) { return !file.exists || file.regular; }

bool IsNow(const FileIdentity& file, const std::string& recorded_path) {
    return SameFile(file, IdentifyFile(recorded_path));
}

}  // namespace

HostRunFiles::HostRunFiles(TemporaryFiles& temporaries) : temporaries_(temporaries) {
    for (int stream = 0; stream < 3; ++stream) {
        streams_[stream].file = IdentifyDescriptor(stream);
        streams_[stream].descriptor = streams_[stream].file.exists ? stream : -1;
    }
}

void HostRunFiles::SetStandardOutput(int descriptor) {
    streams_[1].descriptor = descriptor;
    streams_[1].file = IdentifyDescriptor(descriptor);
}

std::string HostRunFiles::SetScript(const std::string& path) {
    script_ = IdentifyFile(path).path;
    return WrittenByAStream("the script", path);
}

std::string HostRunFiles::WrittenByAStream(const std::string& role, const std::string& name) const {
    // Files are kept by where their names lead and looked at afresh each
    // time, the streams by the file they had when the process started:
    // `>> x` appends to that file whatever its name leads to later.
    const FileIdentity file = IdentifyFile(name);
    if (!file.exists || !file.regular) return "";
    static constexpr const char* kStreams[] = {"", "standard output", "standard error"};
    for (const int stream : {1, 2}) {
        const FileIdentity& held = streams_[stream].file;
        if (held.exists && held.regular && held.device == file.device && held.inode == file.inode)
            return role + " " + Quoted(name) + " is also " + kStreams[stream];
    }
    return "";
}

std::string HostRunFiles::SetCommandOutput(const std::string& name) {
    if (StandardStreamOf(name) >= 1) return "";
    std::string refusal = OutputRefusal(name);
    const FileIdentity file = IdentifyFile(name);
    if (refusal.empty() && Replaceable(file) && !file.path.empty()) command_output_ = file.path;
    return refusal;
}

std::string HostRunFiles::InputRefusal(const std::string& name) {
    const FileIdentity file = IdentifyFile(name);
    if (command_output_ && IsNow(file, *command_output_))
        return "the input " + Quoted(name) + " is also the command's output";
    return WrittenByAStream("the input", name);
}

std::string HostRunFiles::OutputRefusal(const std::string& name) {
    const int stream = StandardStreamOf(name);
    if (stream == 0) return "the output " + Quoted(name) + " is standard input";
    if (stream > 0) return "";
    const FileIdentity file = IdentifyFile(name);
    if (!Replaceable(file)) return "";
    if (script_ && IsNow(file, *script_)) return "the output " + Quoted(name) + " is the script itself";
    // The command's output is written last and would replace what a function
    // of the script wrote there.
    if (script_running_ && command_output_ && IsNow(file, *command_output_))
        return "the output " + Quoted(name) + " is also the command's output";
    return "";
}

int HostRunFiles::StandardStreamOf(const std::string& name) {
    const LinkTarget target = FollowLinks(name);
    if (target.error != 0) return -1;
    if (target.descriptor >= 0) return target.descriptor <= 2 ? target.descriptor : -1;
    // The same regular file by another name: a stream appending to it (2>>log)
    // would lose what it wrote if the file were replaced under it.
    const FileIdentity file = IdentifyFile(target.path);
    if (!file.exists || !file.regular) return -1;
    for (const int stream : {1, 2, 0}) {
        const FileIdentity& held = streams_[stream].file;
        if (held.exists && held.regular && held.device == file.device && held.inode == file.inode)
            return stream;
    }
    return -1;
}

int HostRunFiles::StandardStreamDescriptor(int stream) {
    return stream >= 0 && stream <= 2 ? streams_[stream].descriptor : -1;
}
