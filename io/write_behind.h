// Starts the write-back of a file as it is written, so that the sync that
// makes it durable finds little left to do, and keeps the pages that wait
// for the disk bounded: each completed chunk behind the write position is
// handed to the disk at once, and the writer waits for the chunks that are
// a window behind before it dirties more.
#pragma once

#include <cstddef>
#include <cstdint>

struct FileRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;  // 0: nothing
};

// Which bytes to hand to the disk, and which to wait for, as a file grows.
// A plain value: WriteBehind issues its steps.
class WriteBackPacer {
public:
    static constexpr std::uint64_t kChunkBytes = std::uint64_t{8} << 20;
    // Chunks handed to the disk and not yet waited for, at most.
    static constexpr std::uint64_t kChunksInFlight = 8;

    struct Steps {
        FileRange start;  // whole chunks, from where the last start ended
        FileRange wait;   // the oldest of those started, beyond the window
    };

    // The file grew by `bytes` at its end.
    Steps Grew(std::uint64_t bytes);

private:
    std::uint64_t written_ = 0;
    std::uint64_t started_ = 0;  // write-back was asked for bytes before this
    std::uint64_t waited_ = 0;   // bytes before this are written back
};

// A WriteBackPacer over a descriptor of a regular file written from offset 0
// on, in order.
class WriteBehind {
public:
    explicit WriteBehind(int descriptor = -1) : descriptor_(descriptor) {}

    // 0, or the errno of a failed write-back (EIO, ENOSPC). A file system
    // that cannot start write-back early is left to the final sync.
    int Grew(std::size_t bytes);

private:
    int descriptor_;
    WriteBackPacer pacer_;
};
