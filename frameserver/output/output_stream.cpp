/*
 * Sends bytes to a descriptor of the caller's, to an output opened by name, or nowhere; the three
 * factories settle which. Write and WriteGathered go on until every byte is out, tell target_ of
 * each part through Grew, and leave through Fail on an error number. Commit ends the output, and a
 * stream destroyed or overwritten without it lets its target go uncommitted.
 */
#include "frameserver/output/output_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "frameserver/environment/gathered_io.h"
#include "frameserver/environment/messages.h"

int GuardStandardOutput() {
    // Text still in stdio's buffer was meant for the old standard output; flushed after dup2, it
    // would land on standard error.
    std::fflush(stdout);
    // A closed standard output is no error until frames are sent to it, but
    // descriptor 1 is filled all the same: else the next file opened (the
    // output) would become descriptor 1 and receive the stray prints.
    const int frames = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (frames < 0 && errno != EBADF)
        throw OutputError(std::string("cannot use standard output: ") + std::strerror(errno));
    if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        // Saved first, because close may change errno.
        const int error = errno;
        if (frames >= 0) close(frames);
        throw OutputError(std::string("cannot guard standard output: ") + std::strerror(error));
    }
    return frames;
}

OutputStream OutputStream::ToDescriptor(int descriptor, std::string description) {
    OutputStream stream;
    stream.descriptor_ = descriptor;
    stream.description_ = std::move(description);
    return stream;
}

OutputStream OutputStream::Discard() {
    OutputStream stream;
    stream.discard_ = true;
    stream.description_ = "nothing";
    return stream;
}

OutputStream OutputStream::ToFile(const std::string& path, RunFiles* files) {
    OutputStream stream;
    stream.description_ = Quoted(path);
    const OutputFailure failure = stream.target_.Open(path, files);
    if (!failure.refusal.empty()) throw OutputError(failure.refusal);
    if (failure.error != 0) stream.Fail(failure.error);
    stream.descriptor_ = stream.target_.Descriptor();
    return stream;
}

// The source is left with descriptor -1, so a Commit on it does nothing and only the new stream
// can end the output.
OutputStream::OutputStream(OutputStream&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      discard_(other.discard_),
      description_(std::move(other.description_)),
      target_(std::move(other.target_)) {}

OutputStream& OutputStream::operator=(OutputStream&& other) noexcept {
    if (this != &other) {
        Release();
        descriptor_ = std::exchange(other.descriptor_, -1);
        discard_ = other.discard_;
        description_ = std::move(other.description_);
        target_ = std::move(other.target_);
    }
    return *this;
}

OutputStream::~OutputStream() { Release(); }

void OutputStream::Release() noexcept {
    // Assigning an empty target gives up the old one. A descriptor of the caller's is only
    // forgotten here, not closed.
    target_ = OutputTarget();
    descriptor_ = -1;
}

void OutputStream::Fail(int error_number) const {
    const std::string message = "cannot write " + description_ + ": " + std::strerror(error_number);
    if (error_number == EPIPE) throw OutputClosedError(message);
    throw OutputError(message);
}

void OutputStream::Write(const void* data, std::size_t size) {
    if (discard_) return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // One write may take only a part: when 60 of 100 bytes go out, the next round starts 60 bytes
    // further on with 40 left.
    while (size > 0) {
        const ssize_t written = write(descriptor_, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail(errno);
        }
        if (const int error = target_.Grew(static_cast<std::size_t>(written))) Fail(error);
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

void OutputStream::WriteGathered(std::vector<iovec>& spans) {
    if (discard_) return;
    const int error = TransferSpans(
        spans, [&](const iovec* from, int count) { return writev(descriptor_, from, count); },
        [&](std::size_t written) {
            if (const int grew_error = target_.Grew(written)) Fail(grew_error);
            return true;
        });
    if (error) Fail(error);
}

void OutputStream::Commit() {
    if (discard_ || descriptor_ < 0) return;
    // Cleared before the target commits, so a second Commit returns at once even when the first
    // one raised.
    descriptor_ = -1;
    // Devices report a late write error only when closed.
    if (const int error = target_.Commit()) Fail(error);
}
