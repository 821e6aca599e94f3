/*
 * Checks the memory that frames are made of, first as laid out by a single allocation, then as
 * recycled by pools, then as copied when a shared frame has to be written. Most tests run over one
 * table of layouts, fill frames with a known byte pattern and compare the visible bytes plane by
 * plane, leaving out the gap between row size and pitch. Tests of reuse compare block addresses,
 * so they depend on the order in which handles are dropped. A temporary handle lets go at the end
 * of its statement, and several tests use that to return a block to its pool.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "frameserver/environment/frame_allocation.h"
#include "frameserver/environment/script_environment.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// One pixel layout and the geometry the tests expect of it. The shifts are applied to PLANAR_U and
// PLANAR_V only, and the name doubles as BlankClip's pixel_type and as the suffix of the
// parameterised tests, so it has to suit both.
struct LayoutCase {
    const char* name;
    int pixel_type;
    int bytes_per_pixel;  // of the first plane
    std::vector<int> planes;
    int width_shift, height_shift;  // of the second and third planes
};

// The order within each list matters: the allocation test walks it and requires each plane to
// start at or after the end of the one before, so G, B, R is the order in memory. Packed layouts
// are asked for as PLANAR_Y alone.
const std::vector<int> kYUV = {PLANAR_Y, PLANAR_U, PLANAR_V};
const std::vector<int> kRGB = {PLANAR_G, PLANAR_B, PLANAR_R};
const std::vector<int> kOne = {PLANAR_Y};

// Every layout, one of each family and depth.
const LayoutCase kLayouts[] = {
    {"YV12", VideoInfo::CS_YV12, 1, kYUV, 1, 1},
    {"I420", VideoInfo::CS_I420, 1, kYUV, 1, 1},
    {"YV16", VideoInfo::CS_YV16, 1, kYUV, 1, 0},
    {"YV24", VideoInfo::CS_YV24, 1, kYUV, 0, 0},
    {"YUV420P10", VideoInfo::CS_YUV420P10, 2, kYUV, 1, 1},
    {"YUV422P12", VideoInfo::CS_YUV422P12, 2, kYUV, 1, 0},
    {"YUV444P16", VideoInfo::CS_YUV444P16, 2, kYUV, 0, 0},
    {"RGBP8", VideoInfo::CS_RGBP8, 1, kRGB, 0, 0},
    {"RGBP14", VideoInfo::CS_RGBP14, 2, kRGB, 0, 0},
    {"Y8", VideoInfo::CS_Y8, 1, kOne, 0, 0},
    {"Y10", VideoInfo::CS_Y10, 2, kOne, 0, 0},
    {"RGB32", VideoInfo::CS_BGR32, 4, kOne, 0, 0},
    {"RGB24", VideoInfo::CS_BGR24, 3, kOne, 0, 0},
    {"YUY2", VideoInfo::CS_YUY2, 2, kOne, 0, 0},
};

// GoogleTest finds this overload by argument lookup and prints a parameter by its name; without
// it, a failure would show the struct's raw bytes.
void PrintTo(const LayoutCase& layout, std::ostream* out) { *out << layout.name; }

const std::vector<int>& PlanesOf(const LayoutCase& layout) { return layout.planes; }

// Here x counts bytes along a row, not pixels. The sum wraps at 256: plane 2, x 20, y 5 gives 62 +
// 140 + 65 = 267, stored as 11. Neighbouring bytes and rows differ, so a shifted row or a wrong
// pitch shows up.
std::uint8_t Pattern(int plane, int x, int y) {
    return static_cast<std::uint8_t>(plane * 31 + x * 7 + y * 13);
}

// Works out each plane's geometry from the layout table and holds the frame to it: aligned starts,
// a pitch that is a multiple of 64 and larger than the row, and planes in order inside the buffer.
TEST(AllocateFrame, LeavesAnAlignedGapAfterEveryRow) {
    // Odd widths and heights, widths just below, at and above a multiple of 64.
    const int sizes[][2] = {{1, 1}, {13, 3}, {63, 5}, {64, 2}, {65, 7}, {127, 1}, {640, 480}};
    for (const LayoutCase& layout : kLayouts) {
        for (const auto& size : sizes) {
            const int width = size[0];
            const int height = size[1];
            SCOPED_TRACE(std::string(layout.name) + " " + std::to_string(width) + "x" +
                         std::to_string(height));
            const PVideoFrame frame = AllocateFrame(MakeVideoInfo(layout.pixel_type, width, height, 1));
            const auto begin = reinterpret_cast<std::uintptr_t>(frame->Buffer()->Data());
            const std::uintptr_t end = begin + frame->Buffer()->Size();
            // Starting from the buffer's first byte lets the first plane begin later, as it may
            // have to when the block itself is not aligned to 64.
            std::uintptr_t previous_end = begin;
            for (int plane : PlanesOf(layout)) {
                const bool chroma = plane == PLANAR_U || plane == PLANAR_V;
                // Odd sizes round down before the bytes are counted: YUV420P10 at width 13 has
                // chroma rows of 13 >> 1 = 6 samples, so 12 bytes. The G, B and R planes take the
                // full width.
                const int row_size = (chroma ? width >> layout.width_shift : width) * layout.bytes_per_pixel;
                const int plane_height = chroma ? height >> layout.height_shift : height;
                EXPECT_EQ(frame->GetRowSize(plane), row_size) << "plane " << plane;
                EXPECT_EQ(frame->GetHeight(plane), plane_height) << "plane " << plane;
                // Strictly greater, so a row that already fills a multiple of 64 still gets a gap:
                // 64 bytes need a pitch of at least 128.
                EXPECT_GT(frame->GetPitch(plane), row_size) << "plane " << plane;
                EXPECT_EQ(frame->GetPitch(plane) % 64, 0) << "plane " << plane;
                const auto start = reinterpret_cast<std::uintptr_t>(frame->GetReadPtr(plane));
                EXPECT_EQ(start % 64, 0u) << "plane " << plane;
                EXPECT_EQ(frame->GetWritePtr(plane), frame->GetReadPtr(plane)) << "plane " << plane;
                // Planes lie one after another inside the buffer, never overlapping.
                EXPECT_GE(start, previous_end) << "plane " << plane;
                // Counts whole pitches, the last row's included, so the gap after the last row
                // must lie inside the buffer too and not run into the next plane.
                previous_end = start + static_cast<std::uintptr_t>(frame->GetPitch(plane)) * plane_height;
                EXPECT_LE(previous_end, end) << "plane " << plane;
            }
        }
    }
}

TEST(AllocateFrame, EveryVisibleByteIsUsable) {
    // Under the sanitizers this also shows that poisoning stops at the row size.
    ScriptEnvironment env;
    for (const LayoutCase& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        // Width 22 and height 6 halve exactly, giving 4:2:0 chroma planes of 11 by 3 and YUY2 an
        // even width.
        const VideoInfo vi = MakeVideoInfo(layout.pixel_type, 22, 6, 1);
        const PVideoFrame frame = MakeFrame(&env, vi, Pattern);
        for (int plane : PlanesOf(layout)) {
            const std::vector<std::uint8_t> bytes = PlaneBytes(frame, plane);
            const int row_size = frame->GetRowSize(plane);
            ASSERT_EQ(bytes.size(), static_cast<std::size_t>(row_size * frame->GetHeight(plane)));
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                // PlaneBytes gives the rows joined without their gaps, so the row size alone
                // recovers the position: with rows of 11 bytes, byte 25 is x 3, y 2.
                const int x = static_cast<int>(i) % row_size;
                const int y = static_cast<int>(i) / row_size;
                ASSERT_EQ(bytes[i], Pattern(plane, x, y)) << "plane " << plane << " x " << x << " y " << y;
            }
        }
    }
}

// Touches one byte through a volatile pointer so that the access is not optimised away.
void ReadByte(const std::uint8_t* at) { static_cast<void>(*static_cast<const volatile std::uint8_t*>(at)); }
void WriteByte(std::uint8_t* at) { *static_cast<volatile std::uint8_t*>(at) = 0x5A; }

// A pool's frame over memory that an earlier frame let go of.
PVideoFrame ReusedPoolFrame(const VideoInfo& vi) {
    // One kept block is enough here. The first frame is a temporary that dies with its statement,
    // so its block is back in the pool before the second Allocate asks for one. The returned frame
    // then outlives this local handle to the pool.
    const std::shared_ptr<FramePool> pool = FramePool::Make(vi, 1);
    static_cast<void>(pool->Allocate());
    return pool->Allocate();
}

// EXPECT_DEATH runs its statement in a child process, so a stopped access leaves this process and
// its frame intact for the next check. Pooled frames are tried as well because a reused block must
// have its gaps poisoned just like a new one.
TEST(AllocateFrameDeathTest, TouchingAPitchGapStopsTheRun) {
    if (!PitchGapsArePoisoned()) GTEST_SKIP() << "pitch gaps are poisoned only in sanitizer builds";
    for (const LayoutCase& layout : kLayouts) {
        for (const bool pooled : {false, true}) {
            const VideoInfo vi = MakeVideoInfo(layout.pixel_type, 26, 6, 1);
            const PVideoFrame frame = pooled ? ReusedPoolFrame(vi) : AllocateFrame(vi);
            for (int plane : PlanesOf(layout)) {
                SCOPED_TRACE(std::string(layout.name) + (pooled ? " pooled" : "") + " plane " +
                             std::to_string(plane));
                const int last_row = frame->GetHeight(plane) - 1;
                // Three places are probed: the byte right after the first visible row, the same
                // column in the last row, and the last byte before the second row begins. Together
                // they catch poisoning that starts late, ends early or skips the final row.
                std::uint8_t* first_gap = frame->GetWritePtr(plane) + frame->GetRowSize(plane);
                std::uint8_t* last_gap =
                    first_gap + static_cast<std::ptrdiff_t>(last_row) * frame->GetPitch(plane);
                std::uint8_t* end_of_gap = frame->GetWritePtr(plane) + frame->GetPitch(plane) - 1;
                EXPECT_DEATH(ReadByte(first_gap), "use-after-poison");
                EXPECT_DEATH(WriteByte(first_gap), "use-after-poison");
                EXPECT_DEATH(ReadByte(last_gap), "use-after-poison");
                EXPECT_DEATH(WriteByte(end_of_gap), "use-after-poison");
            }
        }
    }
}

// Four frames alive at once need four blocks. Dropping three of them into a pool that keeps two
// shows both the limit and the order of reuse, last in, first out.
TEST(FramePool, ReusesTheBlockLetGoLastAndKeepsNoMoreThanItMay) {
    for (const LayoutCase& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const VideoInfo vi = MakeVideoInfo(layout.pixel_type, 70, 6, 1);
        const std::shared_ptr<FramePool> pool = FramePool::Make(vi, 2);
        std::vector<PVideoFrame> frames;
        for (int i = 0; i < 4; ++i) frames.push_back(pool->Allocate());
        // The same layout as a frame of its own.
        const PVideoFrame single = AllocateFrame(vi);
        for (int plane : PlanesOf(layout)) {
            EXPECT_EQ(frames[0]->Layout(plane).offset, single->Layout(plane).offset) << "plane " << plane;
            EXPECT_EQ(frames[0]->GetPitch(plane), single->GetPitch(plane)) << "plane " << plane;
            EXPECT_EQ(frames[0]->GetRowSize(plane), single->GetRowSize(plane)) << "plane " << plane;
            EXPECT_EQ(frames[0]->GetHeight(plane), single->GetHeight(plane)) << "plane " << plane;
        }
        EXPECT_EQ(frames[0]->Buffer()->Size(), single->Buffer()->Size());
        // The addresses are noted while the frames are alive and are only compared later, never
        // read through, since the blocks may by then be free or in use again.
        const std::uint8_t* second = frames[1]->Buffer()->Data();
        const std::uint8_t* third = frames[2]->Buffer()->Data();
        // The order of these three lines decides the result: the second block goes in first, the
        // third lies on top of it, and the fourth finds the pool full.
        frames[1] = nullptr;
        frames[2] = nullptr;
        frames[3] = nullptr;  // one more than the pool keeps: freed
        EXPECT_EQ(pool->Kept(), 2u);
        EXPECT_EQ(pool->Allocate()->Buffer()->Data(), third);
        // The frame just made went back too, over the same block.
        EXPECT_EQ(pool->Allocate()->Buffer()->Data(), third);
        // Holding this frame keeps the third block out of the pool, so the next request has to
        // reach the second one beneath it.
        const PVideoFrame held = pool->Allocate();
        EXPECT_EQ(held->Buffer()->Data(), third);
        EXPECT_EQ(pool->Allocate()->Buffer()->Data(), second);
    }
}

// Drops the test's only handle to the pool while a frame from it is still in use, then checks the
// bytes and lets the frame go last.
TEST(FramePool, FramesOutliveTheirPoolAndKeepTheirBytes) {
    // Under the sanitizers, a block handed back to a pool already gone would show.
    ScriptEnvironment env;
    const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_YV12, 22, 6, 1);
    std::shared_ptr<FramePool> pool = FramePool::Make(vi, 4);
    PVideoFrame frame = pool->Allocate();
    const PVideoFrame expected = MakeFrame(&env, vi, Pattern);
    for (int plane : {PLANAR_Y, PLANAR_U, PLANAR_V}) {
        // Copies row by row because each frame is stepped by its own pitch, and only up to the row
        // size because the gap beyond may be poisoned.
        for (int y = 0; y < frame->GetHeight(plane); ++y)
            std::memcpy(frame->GetWritePtr(plane) + y * frame->GetPitch(plane),
                        expected->GetReadPtr(plane) + y * expected->GetPitch(plane),
                        static_cast<std::size_t>(frame->GetRowSize(plane)));
    }
    // The content is compared only after this, so memory released along with the pool would be
    // noticed.
    pool.reset();
    for (int plane : {PLANAR_Y, PLANAR_U, PLANAR_V})
        EXPECT_EQ(PlaneBytes(frame, plane), PlaneBytes(expected, plane));
    frame = nullptr;
}

// The blocks under frames, as a set.
std::vector<const std::uint8_t*> BlocksOf(const std::vector<PVideoFrame>& frames) {
    // Blocks may come back in another order than they were first handed out, so the addresses are
    // sorted before comparing. Duplicates stay in the list, so one block serving two live frames
    // would make the comparison fail.
    std::vector<const std::uint8_t*> blocks;
    for (const PVideoFrame& frame : frames) blocks.push_back(frame->Buffer()->Data());
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

TEST(FramePools, EveryBlockLetGoServesTheNextFramesOfItsLayoutAndNoOther) {
    // A host's frames: as many as were alive at once, over and over, with no new memory.
    ScriptEnvironment env;
    const VideoInfo large = MakeVideoInfo(VideoInfo::CS_YV12, 70, 6, 1);
    const VideoInfo small = MakeVideoInfo(VideoInfo::CS_YV12, 22, 6, 1);
    std::vector<PVideoFrame> frames;
    for (int i = 0; i < 5; ++i) frames.push_back(env.NewVideoFrame(large));
    const std::vector<const std::uint8_t*> first = BlocksOf(frames);
    // Gives all five blocks back, which is what lets each round below expect exactly the same five
    // again.
    frames.clear();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Another layout takes blocks of its own.
        const PVideoFrame other = env.NewVideoFrame(small);
        // The five large blocks are idle at this point, so a pool shared between layouts could
        // hand one of them to the small frame.
        for (const std::uint8_t* block : first) EXPECT_NE(other->Buffer()->Data(), block);
        for (int i = 0; i < 5; ++i) frames.push_back(env.NewVideoFrame(large));
        EXPECT_EQ(BlocksOf(frames), first);
        frames.clear();
    }
    // The frames made by MakeWritable come from the pools too.
    FramePools pools;
    // The source comes from env and not from the local pools, so the single block kept after the
    // first copy can only be that copy's.
    const PVideoFrame source = MakeFrame(&env, large, Pattern);
    const std::uint8_t* copied = CopyFrame(*source, &pools)->Buffer()->Data();
    EXPECT_EQ(pools.Kept(), 1u);
    const PVideoFrame again = CopyFrame(*source, &pools);
    EXPECT_EQ(again->Buffer()->Data(), copied);
    for (int plane : kYUV)
        EXPECT_EQ(PlaneBytes(again, plane), PlaneBytes(source, plane)) << "plane " << plane;
}

// The visible content of every plane, for comparing frames.
std::vector<std::vector<std::uint8_t>> Content(const PVideoFrame& frame, const std::vector<int>& planes) {
    std::vector<std::vector<std::uint8_t>> content;
    for (int plane : planes) content.push_back(PlaneBytes(frame, plane));
    return content;
}

// Runs each test below once per layout. Frames come from env_, a member of the fixture, which
// GoogleTest destroys only after the test body and its local handles are gone.
class MakeWritableTest : public ::testing::TestWithParam<LayoutCase> {
protected:
    // Rows that end off any word boundary: odd chroma rows (34 / 2) and odd
    // RGB widths; YUY2 needs an even width.
    VideoInfo Info() const {
        // Even width is forced where chroma is halved or the layout is YUY2. Width 34 then gives
        // 17 chroma samples, and width 33 gives RGB24 rows of 99 bytes.
        const bool even = GetParam().width_shift != 0 || GetParam().pixel_type == VideoInfo::CS_YUY2;
        return MakeVideoInfo(GetParam().pixel_type, even ? 34 : 33, 10, 1);
    }
    PVideoFrame Fresh() { return MakeFrame(&env_, Info(), Pattern); }

    // A copy must keep the layout's shape, have its own memory and the same content.
    void ExpectCopyOf(const PVideoFrame& copy, const PVideoFrame& original) {
        EXPECT_NE(copy->Buffer().get(), original->Buffer().get());
        EXPECT_TRUE(copy->IsWritable());
        for (int plane : PlanesOf(GetParam())) {
            EXPECT_EQ(copy->GetRowSize(plane), original->GetRowSize(plane)) << "plane " << plane;
            EXPECT_EQ(copy->GetHeight(plane), original->GetHeight(plane)) << "plane " << plane;
            EXPECT_GT(copy->GetPitch(plane), copy->GetRowSize(plane)) << "plane " << plane;
        }
        EXPECT_EQ(Content(copy, GetParam().planes), Content(original, GetParam().planes));
        // Writing the copy leaves the original as it was.
        const auto before = Content(original, GetParam().planes);
        // Flipping all the bits changes the byte whatever it held, so memory shared with the
        // original could not go unnoticed.
        copy->GetWritePtr(PLANAR_Y)[0] ^= 0xFF;
        EXPECT_EQ(Content(original, GetParam().planes), before);
    }

    ScriptEnvironment env_;
};

// With one handle and one owner of the buffer, both the frame object and its data address must
// stay the same; comparing content alone would not reveal a needless copy.
TEST_P(MakeWritableTest, NeverCopiesAnUnsharedFrame) {
    PVideoFrame frame = Fresh();
    const VideoFrame* object = frame.get();
    const std::uint8_t* data = frame->GetReadPtr(PLANAR_Y);
    env_.MakeWritable(&frame);
    EXPECT_EQ(frame.get(), object);
    EXPECT_EQ(frame->GetReadPtr(PLANAR_Y), data);
    EXPECT_TRUE(frame->IsWritable());
}

// MakeWritable replaces the frame behind the handle it is given, while the other handle keeps the
// original alive for comparison.
TEST_P(MakeWritableTest, CopiesAFrameHeldByAnotherHandle) {
    PVideoFrame frame = Fresh();
    const PVideoFrame other = frame;
    env_.MakeWritable(&frame);
    EXPECT_NE(frame.get(), other.get());
    ExpectCopyOf(frame, other);
    // The copy is now unshared, so a second call keeps it.
    const VideoFrame* copy = frame.get();
    env_.MakeWritable(&frame);
    EXPECT_EQ(frame.get(), copy);
}

TEST_P(MakeWritableTest, CopiesAFrameWhoseBufferIsShared) {
    PVideoFrame frame = Fresh();
    // A second frame over the same memory, as a host makes for a cropped view.
    const PVideoFrame view(new VideoFrame(frame->Buffer(), frame->Layout(PLANAR_Y), frame->Layout(PLANAR_U),
                                          frame->Layout(PLANAR_V)));
    // Each frame object has a single handle here, but two frames own the buffer, so counting
    // handles to the frame would not be enough to tell that it is shared.
    EXPECT_FALSE(frame->IsWritable());
    const VideoFrame* object = frame.get();
    env_.MakeWritable(&frame);
    EXPECT_NE(frame.get(), object);
    ExpectCopyOf(frame, view);
}

// Writes to a frame got from the clip and asks the clip again: if MakeWritable had left the handle
// on memory the clip still serves, the flipped byte would turn up in the next frame 0.
TEST_P(MakeWritableTest, CopiesTheFrameABlankClipServes) {
    const VideoInfo vi = Info();
    TestHost host;
    const PClip clip = host.Call("BlankClip", {},
                                 {{"width", vi.width},
                                  {"height", vi.height},
                                  {"pixel_type", GetParam().name},
                                  {"color", 0x102030}})
                           .AsClip();
    PVideoFrame frame = clip->GetFrame(0, &host.Env());
    // Taken from frame 1 while frame 0 is still held, relying on the blank clip showing the same
    // picture in both.
    const auto before = Content(clip->GetFrame(1, &host.Env()), GetParam().planes);
    host.Env().MakeWritable(&frame);
    frame->GetWritePtr(PLANAR_Y)[0] ^= 0xFF;
    EXPECT_EQ(Content(clip->GetFrame(0, &host.Env()), GetParam().planes), before);
}

// The layout's name becomes part of the test's name, so each one must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, MakeWritableTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// An empty handle is not an error: the call returns false, as nothing was copied, and makes no
// frame.
TEST(MakeWritable, LeavesAnEmptyHandleEmpty) {
    ScriptEnvironment env;
    PVideoFrame none;
    EXPECT_FALSE(env.MakeWritable(&none));
    EXPECT_FALSE(none);
}

}  // namespace
