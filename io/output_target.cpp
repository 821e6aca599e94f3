/*
 * Sorts an output name into a standard stream, something written in place, or a file replaced
 * through a temporary, and holds the descriptor for it. Open asks the run for a refusal first,
 * then follows links, then tries those destinations in that order. A replacement's descriptor
 * stays the property of replacement_; owns_descriptor_ marks the one this class must close itself.
 * Without a Commit, Release abandons the replacement and the old file stays.
 */
#include "io/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "io/follow_links.h"

OutputTarget::OutputTarget(OutputTarget&& other) noexcept
    : replacement_(std::move(other.replacement_)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      owns_descriptor_(std::exchange(other.owns_descriptor_, false)) {}

OutputTarget& OutputTarget::operator=(OutputTarget&& other) noexcept {
    if (this != &other) {
        Release();
        replacement_ = std::move(other.replacement_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        owns_descriptor_ = std::exchange(other.owns_descriptor_, false);
    }
    return *this;
}

OutputFailure OutputTarget::Open(const std::string& name, RunFiles* files) {
    Release();
    OutputFailure failure;
    if (files) {
        failure.refusal = files->OutputRefusal(name);
        if (failure.Failed()) return failure;
    }
    const LinkTarget target = FollowLinks(name);
    if (target.error != 0) {
        failure.error = target.error;
        return failure;
    }
    // A standard stream is written as it was when the process started, and
    // the file it points to is never replaced: a shell may append to it.
    const int stream =
        files ? files->StandardStreamOf(name) : (target.descriptor <= 2 ? target.descriptor : -1);
    // Without a run, only descriptors 0 to 2 count: a name that resolves to descriptor 3 gives -1
    // here and is opened in place below.
    if (stream >= 0) {
        descriptor_ = files ? files->StandardStreamDescriptor(stream) : stream;
        if (descriptor_ < 0) failure.error = EBADF;  // it was closed
        return failure;
    }
    struct stat info {};
    const bool exists = stat(target.path.c_str(), &info) == 0;
    // A name with no file yet goes on to Begin, and so does a directory, which Begin answers with
    // EISDIR.
    if (target.descriptor >= 0 || (exists && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))) {
        // Devices, pipes and our own descriptors are written in place, never replaced.
        descriptor_ = open(target.path.c_str(), O_WRONLY | O_CLOEXEC);
        if (descriptor_ < 0) failure.error = errno;
        owns_descriptor_ = descriptor_ >= 0;
        return failure;
    }
    failure.error = replacement_.Begin(target.path, files ? &files->Temporaries() : nullptr);
    descriptor_ = replacement_.Descriptor();
    return failure;
}

int OutputTarget::Commit() {
    if (replacement_.Active()) {
        descriptor_ = -1;
        return replacement_.Commit();
    }
    if (owns_descriptor_) {
        // Ownership is dropped before the close, so that a failed close is not repeated by the
        // destructor on a number that may be in use again.
        owns_descriptor_ = false;
        if (close(std::exchange(descriptor_, -1)) != 0) return errno;
    }
    descriptor_ = -1;
    return 0;
}

void OutputTarget::Release() noexcept {
    replacement_.Abandon();
    if (owns_descriptor_) close(descriptor_);
    owns_descriptor_ = false;
    descriptor_ = -1;
}

int WriteAll(int descriptor, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // A partial write moves the start on: if 4 of 10 bytes are taken, the next call offers the
    // remaining 6.
    while (size > 0) {
        const ssize_t written = write(descriptor, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}
