// What the file sources share to read frames: an owned descriptor, and reads
// that put samples straight into the visible bytes of each frame row, never
// into the gaps between row size and pitch.
#pragma once

#include <sys/uio.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frameserver/environment/frame_allocation_mapped.h"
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

// The frames of a regular file whose frames lie at known offsets, served to
// threads that count frames as views of the file's mapped pages (no copy),
// and read into frames of their own for every other thread.
class MappedFrames {
public:
    MappedFrames() = default;
    // Maps the file; frames whose samples are not aligned to their sample
    // size (a 16-bit frame at an odd offset) are always read.
    void Map(int fd, std::uint64_t size, const std::string& name, const avs25::VideoInfo& vi,
             const std::vector<int>& planes);
    // The mapped frame at `offset` for a thread that counts frames, or null
    // when it is to be read. Sets *shrank, and returns null, once the file
    // has shrunk under the mapping.
    avs25::PVideoFrame Frame(std::uint64_t offset, bool* shrank) const;

private:
    std::shared_ptr<MappedFile> file_;
    avs25::PlaneLayout planes_[3]{};  // packed, as the file holds them
    std::size_t frame_bytes_ = 0;
    std::uint64_t alignment_ = 1;
};
