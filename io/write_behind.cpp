/*
 * Turns each report of appended bytes into up to two sync_file_range calls. The pacer keeps
 * running totals and picks the ranges; WriteBehind starts the new chunks first, then waits for the
 * oldest ones.
 */
#include "io/write_behind.h"

#include <fcntl.h>

#include <cerrno>

WriteBackPacer::Steps WriteBackPacer::Grew(std::uint64_t bytes) {
    written_ += bytes;
    Steps steps;
    // Rounds down to whole chunks: 20 MiB written gives 16 MiB, and the other 4 MiB stay unstarted
    // until their chunk fills.
    const std::uint64_t complete = written_ / kChunkBytes * kChunkBytes;
    if (complete > started_) {
        steps.start = {started_, complete - started_};
        started_ = complete;
    }
    const std::uint64_t window = kChunksInFlight * kChunkBytes;
    if (started_ > waited_ + window) {
        // The window is 64 MiB: with 72 MiB started, until is 8 MiB, so the first chunk is waited
        // for.
        const std::uint64_t until = started_ - window;
        steps.wait = {waited_, until - waited_};
        waited_ = until;
    }
    return steps;
}

namespace {

int SyncRange(int descriptor, const FileRange& range, unsigned int flags) {
    // sync_file_range takes a length of 0 as "to the end of the file", so an empty range must not
    // reach it.
    if (range.length == 0) return 0;
    const int result = sync_file_range(descriptor, static_cast<off_t>(range.offset),
                                       static_cast<off_t>(range.length), flags);
    return result == 0 ? 0 : errno;
}

}  // namespace

int WriteBehind::Grew(std::size_t bytes) {
    if (descriptor_ < 0) return 0;
    const WriteBackPacer::Steps steps = pacer_.Grew(bytes);
    int error = SyncRange(descriptor_, steps.start, SYNC_FILE_RANGE_WRITE);
    if (error == 0)
        error = SyncRange(descriptor_, steps.wait,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    // Not a file system that writes back early (or not a regular file): the final sync does it all.
    if (error == EINVAL || error == ESPIPE || error == ENOSYS) {
        // With -1 here, later calls return 0 before the pacer counts anything.
        descriptor_ = -1;
        return 0;
    }
    return error;
}
