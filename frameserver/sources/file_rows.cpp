/*
 * Gives the frames of a file as views of its mapped pages, or reads them into rows of memory that
 * leave out the padding up to the pitch. Until MappedFrames::Map has run, Frame returns null. Null
 * with *shrank false tells the caller to read the frame itself, passing the rows from FrameRows to
 * ReadRows.
 */
#include "frameserver/sources/file_rows.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "frameserver/environment/frame_counting.h"
#include "frameserver/environment/gathered_io.h"

using namespace avs25;

FileDescriptor::~FileDescriptor() {
    if (owned_ && fd_ >= 0) close(fd_);
}

void FileDescriptor::Reset(int fd, bool owned) {
    if (owned_ && fd_ >= 0) close(fd_);
    fd_ = fd;
    owned_ = owned;
}

std::vector<iovec> FrameRows(const VideoFrame& frame, const std::vector<int>& planes) {
    std::size_t count = 0;
    for (const int plane : planes) count += static_cast<std::size_t>(frame.GetHeight(plane));
    std::vector<iovec> rows;
    rows.reserve(count);
    for (const int plane : planes) {
        std::uint8_t* row = frame.GetWritePtr(plane);
        const std::size_t pitch = static_cast<std::size_t>(frame.GetPitch(plane));
        const std::size_t row_size = static_cast<std::size_t>(frame.GetRowSize(plane));
        for (int y = 0; y < frame.GetHeight(plane); ++y, row += pitch) rows.push_back({row, row_size});
    }
    return rows;
}

std::int64_t ReadRows(int fd, std::int64_t offset, std::vector<iovec> rows) {
    std::int64_t total = 0;
    const int error = TransferSpans(
        rows,
        [&](const iovec* from, int count) {
            // Each call starts past the bytes already counted in total, so a short read resumes
            // where it stopped.
            return preadv(fd, from, count, static_cast<off_t>(offset + total));
        },
        [&](std::size_t got) {
            total += static_cast<std::int64_t>(got);
            return got > 0;
        });
    return error ? -1 : total;
}

namespace {

// The slot follows the plane, not the file order: in a YV12 file V comes before U, yet U keeps
// slot 1 and merely gets the larger offset.
int SlotOf(int plane) {
    switch (plane) {
        case PLANAR_U:
        case PLANAR_B:
            return 1;
        case PLANAR_V:
        case PLANAR_R:
            return 2;
        default:
            return 0;
    }
}

}  // namespace

void MappedFrames::Map(int fd, std::uint64_t size, const std::string& name, const VideoInfo& vi,
                       const std::vector<int>& planes) {
    std::size_t offset = 0;
    for (const int plane : planes) {
        PlaneLayout& layout = planes_[SlotOf(plane)];
        layout.offset = offset;
        layout.row_size = vi.RowSize(plane);
        layout.pitch = layout.row_size;
        layout.height = vi.PlaneHeight(plane);
        offset += static_cast<std::size_t>(layout.row_size) * static_cast<std::size_t>(layout.height);
    }
    frame_bytes_ = offset;
    // At least 1, since Frame takes the offset modulo this value.
    alignment_ = static_cast<std::uint64_t>(std::max(1, vi.ComponentSize()));
    file_ = MappedFile::Map(fd, size, name);
}

PVideoFrame MappedFrames::Frame(std::uint64_t offset, bool* shrank) const {
    // Once the file has shrunk under the mapping, no frame of it is served, read or mapped.
    *shrank = file_ && file_->Shrank();
    // Shrinkage is the one case here that the caller must not answer by reading; the others return
    // null with *shrank false.
    if (!file_ || *shrank || !ThreadCountsFrames() || offset % alignment_ != 0 ||
        offset + frame_bytes_ > file_->Size())
        return PVideoFrame();
    return file_->Frame(offset, frame_bytes_, planes_);
}
