// What the file sources share to read frames: an owned descriptor, and reads
// that put samples straight into the visible bytes of each frame row, never
// into the gaps between row size and pitch.
#pragma once

#include <sys/uio.h>

#include <cstdint>
#include <vector>

#include "plugin/host_interface.h"

// An open file descriptor, closed with its owner.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd, bool owned = true) : fd_(fd), owned_(owned) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();
    // Takes `fd` in place of the one held.
    void Reset(int fd, bool owned = true);
    int Get() const { return fd_; }

private:
    int fd_ = -1;
    bool owned_ = false;
};

// The visible bytes of each row of the given planes, plane after plane.
std::vector<iovec> FrameRows(const avs25::VideoFrame& frame, const std::vector<int>& planes);

// Fills `rows` in one gathered read (preadv at `offset`), retrying short
// reads. Returns the bytes read, fewer only at the end of the file, or -1
// with errno set.
std::int64_t ReadRows(int fd, std::int64_t offset, std::vector<iovec> rows);
