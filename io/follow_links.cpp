#include "io/follow_links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace {

// As the kernel allows for one name.
constexpr int kMaxLinks = 40;

bool ParseNumber(std::string_view text, long* value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && end == text.data() + text.size();
}

// The descriptor that "/proc/<pid>/fd/N" or "/proc/<pid>/task/<tid>/fd/N"
// names when <pid> is this process; -1 for any other path. The directory
// has been resolved, so "self", "thread-self" and /dev/fd are numbers here.
int DescriptorNamed(std::string_view path) {
    constexpr std::string_view kProc = "/proc/";
    if (path.substr(0, kProc.size()) != kProc) return -1;
    path.remove_prefix(kProc.size());
    const std::size_t slash = path.find('/');
    long pid = 0;
    if (slash == std::string_view::npos || !ParseNumber(path.substr(0, slash), &pid) || pid != getpid())
        return -1;
    path.remove_prefix(slash + 1);
    constexpr std::string_view kTask = "task/";
    if (path.substr(0, kTask.size()) == kTask) {
        const std::size_t end = path.find('/', kTask.size());
        if (end == std::string_view::npos) return -1;
        path.remove_prefix(end + 1);
    }
    constexpr std::string_view kFd = "fd/";
    long descriptor = 0;
    if (path.substr(0, kFd.size()) != kFd || !ParseNumber(path.substr(kFd.size()), &descriptor)) return -1;
    return descriptor >= 0 && descriptor <= INT_MAX ? static_cast<int>(descriptor) : -1;
}

}  // namespace

LinkTarget FollowLinks(const std::string& name) {
    LinkTarget result;
    if (name.empty()) {
        result.error = ENOENT;
        return result;
    }
    std::string current = name;
    for (int links = 0; links <= kMaxLinks; ++links) {
        const std::size_t slash = current.rfind('/');
        const std::string directory =
            slash == std::string::npos ? "." : (slash == 0 ? "/" : current.substr(0, slash));
        const std::string base = slash == std::string::npos ? current : current.substr(slash + 1);
        char resolved[PATH_MAX];
        if (!realpath(directory.c_str(), resolved)) {
            result.error = errno;
            return result;
        }
        const std::string resolved_directory = resolved;
        if (base.empty() || base == "." || base == "..") {
            // A directory by its name: nothing to follow, and no file to write.
            result.path = realpath(current.c_str(), resolved) ? resolved : current;
            return result;
        }
        const std::string path = (resolved_directory == "/" ? "" : resolved_directory) + "/" + base;
        result.path = path;
        const int descriptor = DescriptorNamed(path);
        if (descriptor >= 0) {
            // A descriptor of our own to a regular file stands for that file
            // (a shell's 3>out.y4m); the standard streams and pipes stay descriptors.
            struct stat info {};
            char held[PATH_MAX];
            const ssize_t length = readlink(path.c_str(), held, sizeof held - 1);
            if (descriptor <= 2 || fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || length <= 0 ||
                held[0] != '/') {
                result.descriptor = descriptor;
                return result;
            }
            current.assign(held, static_cast<std::size_t>(length));
            continue;
        }
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT) return result;  // a new file: it is made here
            result.error = errno;
            return result;
        }
        if (!S_ISLNK(info.st_mode)) return result;
        char held[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), held, sizeof held - 1);
        if (length < 0) {
            result.error = errno;
            return result;
        }
        const std::string text(held, static_cast<std::size_t>(length));
        current = !text.empty() && text[0] == '/' ? text : resolved_directory + "/" + text;
    }
    result.error = ELOOP;
    return result;
}
