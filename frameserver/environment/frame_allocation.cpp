/*
 * Lays out, allocates and recycles the memory behind video frames. Shapes taken from a VideoInfo
 * become a layout of consecutive padded planes, one block is allocated for all of them, and a
 * reference-counted buffer owns that block until the last frame over it goes. The block is then
 * freed, or returned to the pool it came from, where a later frame of the same layout picks it up.
 * Pools are guarded by mutexes that are not held while memory is allocated or freed. In
 * address-sanitizer builds the padding after each row is poisoned, so code that strays past a row
 * is reported.
 */
#include "frameserver/environment/frame_allocation.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HUEMIMIC_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// Compilers announce the sanitizer in one of two ways. The definitions are identical, so one that
// announces it both ways still accepts them.
#define HUEMIMIC_ASAN 1
#endif
#ifdef HUEMIMIC_ASAN
#include <sanitizer/asan_interface.h>
#endif

using namespace avs25;

namespace {

// Serves both as the alignment of the data and as the unit of the pitch, which together keep every
// row of every plane aligned.
constexpr std::size_t kAlignment = 64;
constexpr std::uintptr_t kHugePageBytes = std::uintptr_t{2} << 20;
// A range of 4 MiB holds at least one whole aligned 2 MiB page wherever it starts, so marking is
// never in vain from this size on.
constexpr std::size_t kHugePageFrameBytes = std::size_t{4} << 20;

}  // namespace

// Frame memory comes from plain malloc, aligned by hand: with several workers
// allocating frames that another thread frees, glibc reuses malloc's blocks
// but kept aligned_alloc's (a 15-worker run grew to hundreds of MB).
struct AlignedBlock {
    void* block = nullptr;         // what malloc returned, for free
    std::uint8_t* data = nullptr;  // 64-byte aligned, inside the block
};

namespace {

// Asks for 64 spare bytes and moves the start up by at most 63, so the requested size still fits.
// An address 16 past a boundary moves by 48; the outer modulo turns the 64 of an aligned address
// into 0.
AlignedBlock AllocateBytes(std::size_t size) {
    AlignedBlock memory;
    memory.block = std::malloc(size + kAlignment);
    if (!memory.block) throw std::bad_alloc();
    const auto address = reinterpret_cast<std::uintptr_t>(memory.block);
    memory.data = static_cast<std::uint8_t*>(memory.block) + (kAlignment - address % kAlignment) % kAlignment;
    // Large frames (2160p is 12 MB) are read into and counted at memory
    // speed by many workers at once: huge pages spare them most page faults
    // and TLB misses (measured 0.32 s -> 0.26 s for a 2160p file measured by
    // 15 workers). Only the whole 2 MiB pages inside the block are marked.
    if (size >= kHugePageFrameBytes) {
        // The start is rounded up and the end down. A 12 MiB block at 5 MiB is marked from 6 to 16
        // MiB, leaving the partial pages that it may share with other allocations alone.
        const std::uintptr_t first = (address + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
        const std::uintptr_t end = (address + size) / kHugePageBytes * kHugePageBytes;
        // The result is ignored because this is only advice: if it fails, the memory works with
        // ordinary pages.
        if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
    return memory;
}

// Lifts the poison from the row gaps before the block goes back to malloc. The size must be the
// one the frame was laid out with, or some gaps stay poisoned; without the sanitizer it is unused.
void FreeBytes(const AlignedBlock& memory, [[maybe_unused]] std::size_t size) {
#ifdef HUEMIMIC_ASAN
    ASAN_UNPOISON_MEMORY_REGION(memory.data, size);
#endif
    std::free(memory.block);
}

class HostFrameBuffer final : public VideoFrameBuffer {
public:
    HostFrameBuffer(AlignedBlock memory, std::size_t size)
        : VideoFrameBuffer(memory.data, size), memory_(memory) {}
    ~HostFrameBuffer() override { FreeBytes(memory_, Size()); }

private:
    AlignedBlock memory_;
};

struct FrameLayout {
    PlaneLayout planes[3]{};
    int plane_count = 0;
    std::size_t size = 0;
};

// Each offset is a sum of multiples of 64, so every plane starts aligned. For 640x480 YV12 the
// pitches are 704, 384 and 384, the offsets 0, 337920 and 430080, and the size 522240. Planes past
// plane_count stay all zero, which CopyFrame relies on to count them.
FrameLayout LayoutOf(const std::array<PlaneShape, 3>& shapes, int plane_count) {
    FrameLayout layout;
    layout.plane_count = plane_count;
    for (int p = 0; p < plane_count; ++p) {
        // A negative number would turn into an enormous size once cast to size_t.
        if (shapes[p].row_size < 0 || shapes[p].height < 0)
            throw std::invalid_argument("AllocateFrame: a plane of " + std::to_string(shapes[p].row_size) +
                                        " x " + std::to_string(shapes[p].height) + " bytes");
        PlaneLayout& plane = layout.planes[p];
        plane.offset = layout.size;
        plane.pitch = PitchFor(shapes[p].row_size);
        plane.row_size = shapes[p].row_size;
        plane.height = shapes[p].height;
        layout.size += static_cast<std::size_t>(plane.pitch) * static_cast<std::size_t>(shapes[p].height);
    }
    return layout;
}

// Marks the bytes from the end of each row to the next one. PitchFor leaves at least one such
// byte, so no row lacks a gap.
void PoisonGaps([[maybe_unused]] std::uint8_t* data, [[maybe_unused]] const FrameLayout& layout) {
#ifdef HUEMIMIC_ASAN
    for (int p = 0; p < layout.plane_count; ++p) {
        const PlaneLayout& plane = layout.planes[p];
        for (int row = 0; row < plane.height; ++row) {
            std::uint8_t* gap =
                data + plane.offset + static_cast<std::size_t>(row) * plane.pitch + plane.row_size;
            ASAN_POISON_MEMORY_REGION(gap, static_cast<std::size_t>(plane.pitch - plane.row_size));
        }
    }
#endif
}

PVideoFrame FrameOver(CountedHandle<VideoFrameBuffer> buffer, const FrameLayout& layout) {
    return PVideoFrame(
        new VideoFrame(std::move(buffer), layout.planes[0], layout.planes[1], layout.planes[2]));
}

}  // namespace

// A pooled frame's memory, handed back to its pool when the last frame over it goes.
class FramePool::Buffer final : public VideoFrameBuffer {
public:
    // The pool's size is read while the base is initialised, which happens before the pointer is
    // moved into the member.
    Buffer(std::shared_ptr<FramePool> pool, AlignedBlock memory)
        : VideoFrameBuffer(memory.data, pool->size_), pool_(std::move(pool)), memory_(memory) {}
    // The pool is still alive here even if this buffer is its last owner, since the member is
    // released only after the body. In that case the pool's destructor then frees the block just
    // returned.
    ~Buffer() override { pool_->Return(memory_); }

private:
    std::shared_ptr<FramePool> pool_;
    AlignedBlock memory_;
};

// Rounds up to the next multiple of 64 strictly above the row size: 639 gives 640, but 640 gives
// 704.
int PitchFor(int row_size) {
    return (row_size / static_cast<int>(kAlignment) + 1) * static_cast<int>(kAlignment);
}

// The order of the ids is the order of the planes in memory. Interleaved layouts and grey clips
// have a single plane, asked for as PLANAR_Y.
FramePlanes PlanesOf(const VideoInfo& vi) {
    if (vi.IsPlanarRGB()) return {{PLANAR_G, PLANAR_B, PLANAR_R}, 3};
    if (vi.IsPlanar() && !vi.IsY()) return {{PLANAR_Y, PLANAR_U, PLANAR_V}, 3};
    return {{PLANAR_Y, 0, 0}, 1};
}

std::array<PlaneShape, 3> PlaneShapesOf(const VideoInfo& vi, int* plane_count) {
    const FramePlanes planes = PlanesOf(vi);
    std::array<PlaneShape, 3> shapes{};
    for (int p = 0; p < planes.count; ++p)
        shapes[p] = {vi.RowSize(planes.ids[p]), vi.PlaneHeight(planes.ids[p])};
    *plane_count = planes.count;
    return shapes;
}

// Counts rows without padding: 640x480 YV12 is 460800 bytes here, against the 522240 that its
// frame occupies.
std::size_t PackedFrameBytes(const VideoInfo& vi) {
    int plane_count = 0;
    const auto shapes = PlaneShapesOf(vi, &plane_count);
    std::size_t size = 0;
    for (int p = 0; p < plane_count; ++p)
        size += static_cast<std::size_t>(shapes[p].row_size) * static_cast<std::size_t>(shapes[p].height);
    return size;
}

PVideoFrame AllocateFrame(const std::array<PlaneShape, 3>& shapes, int plane_count) {
    const FrameLayout layout = LayoutOf(shapes, plane_count);
    const AlignedBlock memory = AllocateBytes(layout.size);
    CountedHandle<VideoFrameBuffer> buffer;
    // Nothing owns the block until the buffer exists, so a failure in between has to free it.
    // Plain free is enough, as the gaps are not poisoned yet.
    try {
        buffer = CountedHandle<VideoFrameBuffer>(new HostFrameBuffer(memory, layout.size));
    } catch (...) {
        std::free(memory.block);
        throw;
    }
    PoisonGaps(memory.data, layout);
    return FrameOver(std::move(buffer), layout);
}

PVideoFrame AllocateFrame(const VideoInfo& vi) {
    int plane_count = 0;
    const auto shapes = PlaneShapesOf(vi, &plane_count);
    return AllocateFrame(shapes, plane_count);
}

std::shared_ptr<FramePool> FramePool::Make(const VideoInfo& vi, std::size_t keep) {
    int plane_count = 0;
    const auto shapes = PlaneShapesOf(vi, &plane_count);
    return Make(shapes, plane_count, keep);
}

std::shared_ptr<FramePool> FramePool::Make(const std::array<PlaneShape, 3>& shapes, int plane_count,
                                           std::size_t keep) {
    const FrameLayout layout = LayoutOf(shapes, plane_count);
    // Allocate calls shared_from_this, which needs the pool to be held by a shared_ptr already.
    return std::shared_ptr<FramePool>(new FramePool(layout.planes, plane_count, layout.size, keep));
}

FramePool::FramePool(const PlaneLayout (&planes)[3], int plane_count, std::size_t size, std::size_t keep)
    : planes_{planes[0], planes[1], planes[2]}, plane_count_(plane_count), size_(size), keep_(keep) {
    // With a bounded pool, reserving up front means that the push_back in Return, which is
    // noexcept, never has to allocate.
    if (keep != kKeepAll) free_.reserve(keep);
}

// Every live buffer shares ownership of the pool, so by now no frame is out and no lock is needed.
FramePool::~FramePool() {
    for (const AlignedBlock& memory : free_) FreeBytes(memory, size_);
}

// Takes the block returned last, and allocates a new one outside the lock when none is free. The
// memory is not cleared: a reused block still holds an earlier frame's samples, so the caller must
// write all it wants read.
PVideoFrame FramePool::Allocate() {
    AlignedBlock memory;
    bool reused = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!free_.empty()) {
            memory = free_.back();
            free_.pop_back();
            reused = true;
        }
    }
    if (!reused) memory = AllocateBytes(size_);
    FrameLayout layout;
    for (int p = 0; p < 3; ++p) layout.planes[p] = planes_[p];
    layout.plane_count = plane_count_;
    layout.size = size_;
    CountedHandle<VideoFrameBuffer> buffer;
    try {
        buffer = CountedHandle<VideoFrameBuffer>(new Buffer(shared_from_this(), memory));
    } catch (...) {
        // Unlike in AllocateFrame, the block may be a reused one whose gaps are poisoned, so it
        // has to go through FreeBytes.
        FreeBytes(memory, size_);
        throw;
    }
    // A reused block keeps the poisoned gaps of the same layout.
    if (!reused) PoisonGaps(memory.data, layout);
    return FrameOver(std::move(buffer), layout);
}

// Counts idle blocks only, not those under live frames.
std::size_t FramePool::Kept() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return free_.size();
}

// Keeps the block if fewer than keep_ are idle: with a limit of 2, a third idle block is freed,
// after the lock is dropped.
void FramePool::Return(const AlignedBlock& memory) noexcept {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (free_.size() < keep_) {
            free_.push_back(memory);
            return;
        }
    }
    FreeBytes(memory, size_);
}

PVideoFrame FramePools::Allocate(const VideoInfo& vi) {
    int plane_count = 0;
    const auto shapes = PlaneShapesOf(vi, &plane_count);
    return Allocate(shapes, plane_count);
}

// Finds the pool by comparing the row size and height of the planes in use, so clips of different
// types but equal shapes share one.
PVideoFrame FramePools::Allocate(const std::array<PlaneShape, 3>& shapes, int plane_count) {
    std::shared_ptr<FramePool> pool;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const Entry& entry : pools_) {
            bool same = entry.plane_count == plane_count;
            for (int p = 0; same && p < plane_count; ++p)
                same = entry.shapes[p].row_size == shapes[p].row_size &&
                       entry.shapes[p].height == shapes[p].height;
            if (same) {
                pool = entry.pool;
                break;
            }
        }
        // Created under the same lock as the search, so two threads asking for a new shape at once
        // cannot make two pools for it.
        if (!pool) {
            pool = FramePool::Make(shapes, plane_count, FramePool::kKeepAll);
            pools_.push_back({shapes, plane_count, pool});
        }
    }
    // The local pointer keeps the pool valid after the lock is released, even if another thread's
    // push_back moves the entries.
    return pool->Allocate();
}

// Takes each pool's lock while holding this one. Allocate lets go of this one before it enters a
// pool, so the two are never taken in the opposite order.
std::size_t FramePools::Kept() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::size_t kept = 0;
    for (const Entry& entry : pools_) kept += entry.pool->Kept();
    return kept;
}

// Copies into memory of its own, from the given pools or, when the pointer is null, from a fresh
// allocation.
PVideoFrame CopyFrame(const VideoFrame& frame, FramePools* pools) {
    std::array<PlaneShape, 3> shapes{};
    int plane_count = 1;
    const int planes[3] = {PLANAR_Y, PLANAR_U, PLANAR_V};
    for (int p = 0; p < 3; ++p) {
        shapes[p] = {frame.GetRowSize(planes[p]), frame.GetHeight(planes[p])};
    }
    // A frame carries no VideoInfo, so the plane count is told from the second plane's pitch:
    // LayoutOf gives a plane in use at least 64 and leaves an unused one at 0.
    if (frame.Layout(PLANAR_U).pitch != 0) plane_count = 3;
    PVideoFrame copy = pools ? pools->Allocate(shapes, plane_count) : AllocateFrame(shapes, plane_count);
    for (int p = 0; p < plane_count; ++p) {
        const std::uint8_t* from = frame.GetReadPtr(planes[p]);
        std::uint8_t* to = copy->GetWritePtr(planes[p]);
        // Goes row by row because the two pitches may differ, and because a copy of the whole
        // plane would touch the poisoned gaps.
        for (int row = 0; row < shapes[p].height; ++row) {
            std::memcpy(to + static_cast<std::size_t>(row) * copy->GetPitch(planes[p]),
                        from + static_cast<std::size_t>(row) * frame.GetPitch(planes[p]),
                        static_cast<std::size_t>(shapes[p].row_size));
        }
    }
    return copy;
}

// Settled at build time by the same macro that gives PoisonGaps its body.
bool PitchGapsArePoisoned() {
#ifdef HUEMIMIC_ASAN
    return true;
#else
    return false;
#endif
}
