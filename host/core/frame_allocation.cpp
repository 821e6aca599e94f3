/*
 * Allocates each frame as one block that holds its planes one after another, and copies frames
 * into such blocks. A format is turned into plane shapes, the shapes into pitches and offsets, and
 * the block then belongs to a buffer that frees it when destroyed. Rows are aligned because the
 * data starts on a 64-byte boundary and each pitch is a multiple of 64. With AddressSanitizer the
 * gaps are poisoned once the layout is known, and unpoisoned before the block is freed.
 */
#include "host/core/frame_allocation.h"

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
#define HUEMIMIC_ASAN 1
#endif
#ifdef HUEMIMIC_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr std::size_t kAlignment = 64;

// Frame memory comes from plain malloc, aligned by hand: with several workers
// allocating frames that another thread frees, glibc reuses malloc's blocks
// but kept aligned_alloc's (a 15-worker run grew to hundreds of MB).
struct AlignedBlock {
    void* block = nullptr;       // what malloc returned, for free
    std::uint8_t* data = nullptr;  // 64-byte aligned, inside the block
};

AlignedBlock AllocateBytes(std::size_t size) {
    AlignedBlock memory;
    memory.block = std::malloc(size + kAlignment);
    if (!memory.block) throw std::bad_alloc();
    const auto address = reinterpret_cast<std::uintptr_t>(memory.block);
    // The outer modulo leaves an aligned address where it is: a remainder of 16 skips 48 bytes, a
    // remainder of 0 skips none instead of 64. At most 63 bytes are skipped, so the 64 extra ones
    // suffice.
    memory.data = static_cast<std::uint8_t*>(memory.block) + (kAlignment - address % kAlignment) % kAlignment;
    return memory;
}

class HostFrameBuffer final : public VideoFrameBuffer {
public:
    HostFrameBuffer(AlignedBlock memory, std::size_t size) : VideoFrameBuffer(memory.data, size), block_(memory.block) {}
    ~HostFrameBuffer() override {
#ifdef HUEMIMIC_ASAN
        // The marks are lifted over the whole buffer, so that none of this frame's gaps stays
        // poisoned in memory handed back to the allocator.
        ASAN_UNPOISON_MEMORY_REGION(Data(), Size());
#endif
        std::free(block_);
    }

private:
    void* block_;
};

}  // namespace

// Adding one after the division leaves a gap of at least one byte: 100 gives 128, 64 also gives
// 128, and 0 gives 64.
int PitchFor(int row_size) { return (row_size / static_cast<int>(kAlignment) + 1) * static_cast<int>(kAlignment); }

std::array<PlaneShape, 3> PlaneShapesOf(const VideoInfo& vi, int* plane_count) {
    std::array<PlaneShape, 3> shapes{};
    shapes[0] = {vi.RowSize(PLANAR_Y), vi.height};
    *plane_count = 1;
    if (vi.IsPlanar()) {
        shapes[1] = {vi.RowSize(PLANAR_U), vi.PlaneHeight(PLANAR_U)};
        shapes[2] = shapes[1];
        *plane_count = 3;
    }
    return shapes;
}

std::size_t PackedFrameBytes(const VideoInfo& vi) {
    int plane_count = 0;
    const auto shapes = PlaneShapesOf(vi, &plane_count);
    // Row sizes are summed, not pitches: 640x480 YV12 gives 307200 + 2 * 76800 = 460800 bytes.
    std::size_t size = 0;
    for (int p = 0; p < plane_count; ++p)
        size += static_cast<std::size_t>(shapes[p].row_size) * static_cast<std::size_t>(shapes[p].height);
    return size;
}

PVideoFrame AllocateFrame(const std::array<PlaneShape, 3>& shapes, int plane_count) {
    PlaneLayout layouts[3]{};
    std::size_t size = 0;
    for (int p = 0; p < plane_count; ++p) {
        if (shapes[p].row_size < 0 || shapes[p].height < 0)
            throw std::invalid_argument("AllocateFrame: a plane of " + std::to_string(shapes[p].row_size) + " x " +
                                        std::to_string(shapes[p].height) + " bytes");
        // A plane starts where the one before it ended, gap included: Y rows of 100 bytes and 50
        // lines take 50 * 128 = 6400 bytes, so U starts at 6400, a multiple of 64.
        layouts[p].offset = size;
        layouts[p].pitch = PitchFor(shapes[p].row_size);
        layouts[p].row_size = shapes[p].row_size;
        layouts[p].height = shapes[p].height;
        size += static_cast<std::size_t>(layouts[p].pitch) * static_cast<std::size_t>(shapes[p].height);
    }
    const AlignedBlock memory = AllocateBytes(size);
    [[maybe_unused]] std::uint8_t* data = memory.data;  // the gaps are poisoned from it
    CountedHandle<VideoFrameBuffer> buffer;
    try {
        buffer = CountedHandle<VideoFrameBuffer>(new HostFrameBuffer(memory, size));
    } catch (...) {
        // No buffer object owns the block if its creation failed, so it is freed here.
        std::free(memory.block);
        throw;
    }
#ifdef HUEMIMIC_ASAN
    for (int p = 0; p < plane_count; ++p) {
        for (int row = 0; row < layouts[p].height; ++row) {
            std::uint8_t* gap = data + layouts[p].offset +
                                static_cast<std::size_t>(row) * layouts[p].pitch + layouts[p].row_size;
            ASAN_POISON_MEMORY_REGION(gap, static_cast<std::size_t>(layouts[p].pitch - layouts[p].row_size));
        }
    }
#endif
    return PVideoFrame(new VideoFrame(std::move(buffer), layouts[0], layouts[1], layouts[2]));
}

PVideoFrame AllocateFrame(const VideoInfo& vi) {
    int plane_count = 0;
    const auto shapes = PlaneShapesOf(vi, &plane_count);
    return AllocateFrame(shapes, plane_count);
}

PVideoFrame CopyFrame(const VideoFrame& frame) {
    std::array<PlaneShape, 3> shapes{};
    int plane_count = 1;
    const int planes[3] = {PLANAR_Y, PLANAR_U, PLANAR_V};
    for (int p = 0; p < 3; ++p) {
        shapes[p] = {frame.GetRowSize(planes[p]), frame.GetHeight(planes[p])};
    }
    // A one-plane frame from AllocateFrame keeps a zero pitch for U, as that layout slot is never
    // filled; a plane that exists gets at least 64 from PitchFor.
    if (frame.Layout(PLANAR_U).pitch != 0) plane_count = 3;
    PVideoFrame copy = AllocateFrame(shapes, plane_count);
    for (int p = 0; p < plane_count; ++p) {
        const std::uint8_t* from = frame.GetReadPtr(planes[p]);
        std::uint8_t* to = copy->GetWritePtr(planes[p]);
        // Rows are copied one at a time because the two pitches may differ and the gaps may be
        // poisoned.
        for (int row = 0; row < shapes[p].height; ++row) {
            std::memcpy(to + static_cast<std::size_t>(row) * copy->GetPitch(planes[p]),
                        from + static_cast<std::size_t>(row) * frame.GetPitch(planes[p]),
                        static_cast<std::size_t>(shapes[p].row_size));
        }
    }
    return copy;
}

bool PitchGapsArePoisoned() {
#ifdef HUEMIMIC_ASAN
    return true;
#else
    return false;
#endif
}
