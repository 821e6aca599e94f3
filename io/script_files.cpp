/*
 * Keeps three lists under one mutex: uses that are still open, everything read, and everything
 * written. Read adds an entry to the first two and returns a FileUse, whose end removes only the
 * open one. OutputRefusal checks a name against the lists, and a writer calls Wrote so that later
 * checks can find its file.
 */
#include "io/script_files.h"

#include <algorithm>
#include <utility>

#include "io/file_identity.h"
#include "io/follow_links.h"

namespace {

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

}  // namespace

FileUse& FileUse::operator=(FileUse&& other) noexcept {
    if (this != &other) {
        End();
        files_ = std::move(other.files_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

// The use shares ownership of the record, so the record outlives its last filter. A use that was
// moved from holds no record and ends nothing.
void FileUse::End() noexcept {
    if (files_) files_->EndUse(id_);
    files_.reset();
}

std::shared_ptr<ScriptFiles> ScriptFiles::Make(Rewrites rewrites) {
    return std::shared_ptr<ScriptFiles>(new ScriptFiles(rewrites));
}

FileUse ScriptFiles::Read(const std::string& name, const std::string& reader) {
    const std::string path = IdentifyFile(name).path;
    if (path.empty()) return {};  // leads nowhere: nothing there to replace
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::uint64_t id = next_id_++;
    uses_.push_back({id, path, reader});
    // Both entries carry the same id, so that a writer's own input can be passed over in either
    // list.
    reads_.push_back({id, path, reader});
    return FileUse(shared_from_this(), id);
}

void ScriptFiles::EndUse(std::uint64_t id) {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(uses_, [id](const Entry& use) { return use.id == id; });
}

std::string ScriptFiles::OutputRefusal(const std::string& name, std::uint64_t own_input) {
    // A process's own descriptors, devices and pipes are written in place:
    // nothing read through one is lost.
    if (FollowLinks(name).descriptor >= 0) return "";
    const FileIdentity file = IdentifyFile(name);
    if (file.exists && !file.regular) return "";
    const auto is = [&file](const Entry& entry) { return SameFile(file, IdentifyFile(entry.path)); };
    const auto input_of = [&name](const Entry& entry) {
        return "the output " + Quoted(name) + " is also an input of " + entry.function;
    };
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& use : uses_) {
        // Ids start at 1, so an own_input of 0 passes over no entry.
        if (use.id != own_input && is(use)) return input_of(use);
    }
    const auto written = std::find_if(writes_.begin(), writes_.end(), is);
    // A file the environment made may be made again where rewrites are
    // allowed; one it was given may not be replaced once a function has read it.
    if (rewrites_ == Rewrites::kRefused || written == writes_.end()) {
        for (const Entry& read : reads_) {
            if (read.id != own_input && is(read)) return input_of(read);
        }
    }
    if (rewrites_ == Rewrites::kRefused && written != writes_.end())
        return "the output " + Quoted(name) + " was written already by " + written->function;
    return "";
}

void ScriptFiles::Wrote(const std::string& name, const std::string& writer) {
    const std::string path = IdentifyFile(name).path;
    if (path.empty()) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    // Writes are never ended or looked up by id, so 0 serves for them.
    writes_.push_back({0, path, writer});
}
