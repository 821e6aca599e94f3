#include "plugin/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <locale>
#include <string_view>

#include "plugin/host_interface.h"

namespace {

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Follows symbolic links so that the file they point to is replaced, not the
// link. A dangling link resolves to where it points; a loop gives ELOOP.
bool ResolveLinks(std::string* path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (lstat(path->c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        char buffer[PATH_MAX];
        const ssize_t length = readlink(path->c_str(), buffer, sizeof buffer - 1);
        if (length <= 0) return true;
        std::string target(buffer, static_cast<std::size_t>(length));
        *path = target.front() == '/' ? target : DirectoryOf(*path) + "/" + target;
    }
    return false;
}

// The process umask, read without changing it.
unsigned CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) return static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
    }
    return 022;
}

bool WriteAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

OutputFile::OutputFile(std::string path, std::string function, IScriptEnvironment* env)
    : path_(std::move(path)), function_(std::move(function)), env_(env) {
    text_.imbue(std::locale::classic());
    if (path_.empty()) Fail(ENOENT);
    target_ = path_;
    if (!ResolveLinks(&target_)) Fail(ELOOP);

    struct stat info {};
    if (stat(target_.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) Fail(EISDIR);
        if (!S_ISREG(info.st_mode)) {
            // Devices and named pipes are written in place, never replaced.
            descriptor_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC);
            if (descriptor_ < 0) Fail(errno);
            return;
        }
        replace_mode_known_ = true;
        replace_mode_ = info.st_mode & 07777;
        replace_owner_ = info.st_uid;
        replace_group_ = info.st_gid;
    }

    std::string name = target_.substr(target_.rfind('/') == std::string::npos ? 0 : target_.rfind('/') + 1);
    std::string pattern = DirectoryOf(target_) + "/." + name + ".tmp-XXXXXX";
    descriptor_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor_ < 0) Fail(errno);
    temporary_ = pattern;
    // An existing file may forbid us to write it even where the directory allows it.
    if (replace_mode_known_ && access(target_.c_str(), W_OK) != 0) Fail(errno);
}

OutputFile::~OutputFile() {
    if (descriptor_ >= 0) close(descriptor_);
    if (!temporary_.empty()) unlink(temporary_.c_str());
}

void OutputFile::Commit() {
    if (committed_) return;
    committed_ = true;
    const std::string bytes = std::move(text_).str();
    if (!WriteAll(descriptor_, bytes)) Fail(errno);
    if (temporary_.empty()) {
        const int closed = close(std::exchange(descriptor_, -1));
        if (closed != 0 && errno != EINTR) Fail(errno);
        return;
    }
    const unsigned mode = replace_mode_known_ ? replace_mode_ : (0666u & ~CurrentUmask());
    // Keep the replaced file's owner where that is allowed (as root); when it
    // is not, the new file stays ours, as any write by us would leave it.
    // Ownership goes first because fchown clears set-id bits.
    if (replace_mode_known_ && fchown(descriptor_, replace_owner_, replace_group_) != 0 && errno != EPERM)
        Fail(errno);
    if (fchmod(descriptor_, mode) != 0) Fail(errno);
    if (fsync(descriptor_) != 0) Fail(errno);
    if (close(std::exchange(descriptor_, -1)) != 0) Fail(errno);
    if (rename(temporary_.c_str(), target_.c_str()) != 0) Fail(errno);
    temporary_.clear();
}

void OutputFile::Fail(int error_number) {
    if (descriptor_ >= 0) close(std::exchange(descriptor_, -1));
    if (!temporary_.empty()) unlink(std::exchange(temporary_, std::string()).c_str());
    const std::string message =
        function_ + ": cannot write '" + path_ + "': " + std::strerror(error_number);
    env_->ThrowError(message.c_str());
}
