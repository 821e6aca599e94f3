/*
 * Opens a function's input and keeps a failed open as text for the caller to report, while a
 * refusal by the host's run record is raised at once, before the file is touched.
 */
#include "plugin/input_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <locale>

#include "io/run_files.h"
#include "plugin/creator_host.h"

namespace {

// Tells the host that `reader` reads `path`, raising its refusal; the file is
// in use until the returned use ends.
FileUse NoteInputFile(const std::string& path, const char* reader, CreatorHost* env) {
    if (RunFiles* files = env->Files()) {
        const std::string refusal = files->InputRefusal(path);
        if (!refusal.empty()) env->ThrowError((std::string(reader) + ": " + refusal).c_str());
    }
    // Without a script record the use returned is empty.
    ScriptFiles* script = env->FunctionFiles();
    return script ? script->Read(path, reader) : FileUse();
}

}  // namespace

InputFile::InputFile(std::string path, bool binary) : path_(std::move(path)) {
    struct stat info {};
    // A stream may open a directory and fail only at the first read, so it is caught here.
    if (stat(path_.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        failure_ = std::strerror(EISDIR);
        return;
    }
    // Cleared so that an older error is not reported as this one's; if the open sets none, ENOENT
    // stands in.
    errno = 0;
    stream_.open(path_, binary ? std::ios::in | std::ios::binary : std::ios::in);
    if (!stream_.is_open()) {
        failure_ = std::strerror(errno != 0 ? errno : ENOENT);
        return;
    }
    // Keeps number parsing independent of the global locale, so 1.5 reads alike everywhere.
    stream_.imbue(std::locale::classic());
}

// The path is copied, not moved, because both arguments use it and their evaluation order is
// unspecified.
InputFile::InputFile(std::string path, const char* reader, CreatorHost* env, bool binary)
    : InputFile(path, NoteInputFile(path, reader, env), binary) {}

InputFile::InputFile(std::string path, FileUse use, bool binary) : InputFile(std::move(path), binary) {
    use_ = std::move(use);
}

void RaiseReadError(CreatorHost* env, const std::string& function, const std::string& what,
                    const std::string& path, const std::string& description) {
    const std::string message = function + ": cannot read " + what + " '" + path + "': " + description;
    env->ThrowError(message.c_str());
}
