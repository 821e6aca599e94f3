/*
 * Writes a file's new content under a temporary name and swaps it in at the end. Begin records the
 * old file's owner and mode and opens the temporary; the caller writes to its descriptor, then
 * Commit or Abandon ends the attempt. descriptor_ marks an attempt in progress, and temporary_
 * names what still has to be cleaned up.
 */
#include "io/file_replacement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace {

// Random names clash rarely; a directory full of our temporaries should not hang us.
constexpr int kNameAttempts = 100;

}  // namespace

// The source is left with no descriptor and an empty name, so its destructor neither closes nor
// removes what has moved here.
FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : temporaries_(other.temporaries_),
      target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, std::string())),
      descriptor_(std::exchange(other.descriptor_, -1)),
      replaces_(other.replaces_),
      mode_(other.mode_),
      owner_(other.owner_),
      group_(other.group_),
      write_behind_(std::exchange(other.write_behind_, WriteBehind())) {}

FileReplacement& FileReplacement::operator=(FileReplacement&& other) noexcept {
    if (this != &other) {
        // Ends this object's own attempt first, or its descriptor and temporary would be lost.
        Abandon();
        temporaries_ = other.temporaries_;
        target_ = std::move(other.target_);
        temporary_ = std::exchange(other.temporary_, std::string());
        descriptor_ = std::exchange(other.descriptor_, -1);
        replaces_ = other.replaces_;
        mode_ = other.mode_;
        owner_ = other.owner_;
        group_ = other.group_;
        write_behind_ = std::exchange(other.write_behind_, WriteBehind());
    }
    return *this;
}

int FileReplacement::Begin(const std::string& path, TemporaryFiles* temporaries) {
    Abandon();
    temporaries_ = temporaries;
    target_ = path;
    struct stat info {};
    // A failed stat counts as no old file, and Commit then leaves the temporary's own owner and
    // mode alone.
    replaces_ = stat(path.c_str(), &info) == 0;
    if (replaces_) {
        if (S_ISDIR(info.st_mode)) return EISDIR;
        // An existing file may forbid us to write it even where the directory allows it.
        if (access(path.c_str(), W_OK) != 0) return errno;
        mode_ = info.st_mode & 07777;
        owner_ = info.st_uid;
        group_ = info.st_gid;
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = TemporaryNameFor(path);
        const int descriptor = CreateTemporary(name);
        if (descriptor >= 0) {
            descriptor_ = descriptor;
            write_behind_ = WriteBehind(descriptor);
            temporary_ = std::move(name);
            return 0;
        }
        // Only a name clash is worth another try; other errors would meet the next name too.
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int FileReplacement::Commit() {
    if (descriptor_ < 0) return EBADF;
    // Ownership goes first because fchown clears set-id bits. Where we may
    // not give the file away (not root), the new file stays ours, as any
    // file we write would.
    int error = 0;
    if (replaces_ && fchown(descriptor_, owner_, group_) != 0 && errno != EPERM) error = errno;
    if (error == 0 && replaces_ && fchmod(descriptor_, mode_) != 0) error = errno;
    if (error == 0 && fsync(descriptor_) != 0) error = errno;
    // Dropped before the close, while the descriptor it was given is still open.
    write_behind_ = WriteBehind();
    // The descriptor is given up even if close fails, and an earlier error is kept over this one.
    if (close(std::exchange(descriptor_, -1)) != 0 && error == 0) error = errno;
    if (error == 0 && MoveIntoPlace() != 0) error = errno;
    if (error != 0) RemoveTemporary();
    // Empties the name so that a later Abandon does not remove anything under it.
    temporary_.clear();
    return error;
}

void FileReplacement::Abandon() noexcept {
    write_behind_ = WriteBehind();
    if (descriptor_ >= 0) close(std::exchange(descriptor_, -1));
    if (!temporary_.empty()) RemoveTemporary();
    temporary_.clear();
}

int FileReplacement::CreateTemporary(const std::string& path) {
    return temporaries_ ? temporaries_->Create(path) : CreateExclusively(path);
}

int FileReplacement::MoveIntoPlace() {
    return temporaries_ ? temporaries_->MoveIntoPlace(temporary_, target_)
                        : std::rename(temporary_.c_str(), target_.c_str());
}

void FileReplacement::RemoveTemporary() {
    if (temporaries_) {
        temporaries_->Remove(temporary_);
    } else {
        unlink(temporary_.c_str());
    }
}
