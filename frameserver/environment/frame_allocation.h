// How the host lays out frames: every plane row starts on a 64-byte boundary
// and the pitch is always larger than the row size, so every filter meets a
// gap after each row. In AddressSanitizer builds the gaps are poisoned: any
// read or write of them stops the run.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "plugin/host_interface.h"

struct PlaneShape {
    int row_size = 0;
    int height = 0;
};

// The planes of a layout in the order the frame stores them: Y, U, V for
// planar YUV, G, B, R for planar RGB, and one plane (PLANAR_Y) for grey and
// interleaved layouts.
struct FramePlanes {
    std::array<int, 3> ids{};
    int count = 0;
};
FramePlanes PlanesOf(const avs25::VideoInfo& vi);

// The plane shapes of a layout, in the order of PlanesOf.
std::array<PlaneShape, 3> PlaneShapesOf(const avs25::VideoInfo& vi, int* plane_count);

int PitchFor(int row_size);

// Bytes of one frame with no gap after any row, as raw files and Y4M hold it.
std::size_t PackedFrameBytes(const avs25::VideoInfo& vi);

avs25::PVideoFrame AllocateFrame(const std::array<PlaneShape, 3>& shapes, int plane_count);
avs25::PVideoFrame AllocateFrame(const avs25::VideoInfo& vi);

struct AlignedBlock;

// Frames of one layout whose memory is kept, once the last frame over it
// goes, for the next frame: a stream that reads each frame into fresh
// memory from malloc (which hands out its oldest free block first) writes
// to memory long out of the cache, where a block just let go is likely still
// in it, and is mapped. Frames may be let go on any thread, and may outlive
// every other holder of the pool. At most `keep` blocks wait for reuse.
class FramePool : public std::enable_shared_from_this<FramePool> {
public:
    // keep = kKeepAll keeps every block let go: the pool then holds, at most,
    // as many blocks as frames of it were alive at once.
    static constexpr std::size_t kKeepAll = static_cast<std::size_t>(-1);
    static std::shared_ptr<FramePool> Make(const avs25::VideoInfo& vi, std::size_t keep);
    static std::shared_ptr<FramePool> Make(const std::array<PlaneShape, 3>& shapes, int plane_count,
                                           std::size_t keep);
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;
    ~FramePool();

    // A frame of the pool's layout; its bytes are whatever the block held last.
    avs25::PVideoFrame Allocate();
    // Blocks that wait for reuse.
    std::size_t Kept() const;

private:
    class Buffer;
    FramePool(const avs25::PlaneLayout (&planes)[3], int plane_count, std::size_t size, std::size_t keep);
    void Return(const AlignedBlock& memory) noexcept;

    const avs25::PlaneLayout planes_[3];
    const int plane_count_;
    const std::size_t size_;
    const std::size_t keep_;
    mutable std::mutex mutex_;
    std::vector<AlignedBlock> free_;  // the last let go at the back
};

// The frame memory of a host's NewVideoFrame and copies: one pool for each
// layout, keeping every block. Frames made and let go at the rate of a
// stream (a 2160p frame is 12 MB) otherwise go back to the system and come
// again as new pages, which the kernel faults in and zeroes once more for
// every frame; a pool faults each page in once, and its memory at the peak
// is the most frames of the layout that were alive at once. Thread-safe.
class FramePools {
public:
    avs25::PVideoFrame Allocate(const avs25::VideoInfo& vi);
    avs25::PVideoFrame Allocate(const std::array<PlaneShape, 3>& shapes, int plane_count);
    // The blocks that wait for reuse, over every layout.
    std::size_t Kept() const;

private:
    struct Entry {
        std::array<PlaneShape, 3> shapes;
        int plane_count;
        std::shared_ptr<FramePool> pool;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> pools_;  // few: a script's clips have few layouts
};

// A new frame with the same planes and the same row bytes (gaps not copied).
// Its memory comes from `pools` when given.
avs25::PVideoFrame CopyFrame(const avs25::VideoFrame& frame, FramePools* pools = nullptr);

// True in builds where pitch gaps are poisoned.
bool PitchGapsArePoisoned();
