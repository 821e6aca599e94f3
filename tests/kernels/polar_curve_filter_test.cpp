/*
 * Runs YV12ApplyPolarCurves over synthetic clips and compares the planes byte for byte with a
 * sample-by-sample model. Each Transform serves twice: CurvesOf tabulates it into the curve set
 * given to the filter, and Expected applies its functions directly to the child's samples, so a
 * wrong table lookup cannot hide in the expected bytes. FrameContent depends only on frame, plane
 * and position, which lets a test fetch a source frame itself and then again through the filter.
 * Further clips supply a shared frame and marked pitch gaps, and the last test compares the chroma
 * row kernel with a reference loop.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernels/polar_kernels.h"
#include "plugin/frameserver/filters/yv12_apply_polar_curves.h"
#include "tests/support/kernel_levels.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

using LumaFunction = std::function<std::uint8_t(std::uint8_t)>;
using ChromaFunction = std::function<ChromaPair(std::uint8_t, std::uint8_t)>;

struct Transform {
    LumaFunction luma;
    ChromaFunction chroma;
};

const Transform kIdentity{[](std::uint8_t y) { return y; },
                          [](std::uint8_t u, std::uint8_t v) {
                              return ChromaPair{u, v};
                          }};
// Not symmetric in U and V, so a lookup at [V][U] instead of [U][V] shows.
const Transform kScramble{
    [](std::uint8_t y) { return static_cast<std::uint8_t>(255 - y); },
    [](std::uint8_t u, std::uint8_t v) {
        // The casts keep the low eight bits, so the sums may pass 255: (100, 50) gives 851 and
        // 350, stored as 83 and 94. Crossed indices show in small values too: (1, 2) maps to (14,
        // 11), but (2, 1) to (18, 7).
        return ChromaPair{static_cast<std::uint8_t>(u * 7 + v * 3 + 1), static_cast<std::uint8_t>(v * 5 + u)};
    }};
// Copies kIdentity.luma during start-up, so kIdentity must stay defined above; objects in one
// source file are initialised in the order of their definitions.
const Transform kSwap{kIdentity.luma, [](std::uint8_t u, std::uint8_t v) { return ChromaPair{v, u}; }};
const Transform kCopyVIntoU{kIdentity.luma, [](std::uint8_t, std::uint8_t v) { return ChromaPair{v, v}; }};

// Calls the transform once for each luma value and once for each of the 65,536 chroma pairs. The
// counters are int because an 8-bit counter would wrap from 255 to 0 and never end the loop.
PolarCurveSet CurvesOf(const Transform& transform) {
    PolarCurveSet curves;
    for (int y = 0; y < 256; ++y) curves.luma[y] = transform.luma(static_cast<std::uint8_t>(y));
    for (int u = 0; u < 256; ++u) {
        for (int v = 0; v < 256; ++v) {
            curves.chroma[u][v] =
                transform.chroma(static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v));
        }
    }
    return curves;
}

// Different content per frame, per plane and per position, U unlike V.
SampleFunction FrameContent(int frame) {
    // The frame number is captured by value because the returned function outlives this call. At
    // position (0, 0) of frame 2 the samples are Y 10, U 5 and V 206.
    return [frame](int plane, int x, int y) -> std::uint8_t {
        switch (plane) {
            case PLANAR_U:
                return static_cast<std::uint8_t>(x * 23 + y * 41 + 3 + frame);
            case PLANAR_V:
                return static_cast<std::uint8_t>(x * 11 + y * 7 + 200 + frame * 3);
            default:
                return static_cast<std::uint8_t>(x * 31 + y * 17 + frame * 5);
        }
    };
}

struct Planes {
    std::vector<std::uint8_t> y, u, v;
};

// The bytes land in vectors of their own, so the result is a snapshot that later writes to the
// frame do not alter.
Planes PlanesOf(const PVideoFrame& frame) {
    return {PlaneBytes(frame, PLANAR_Y), PlaneBytes(frame, PLANAR_U), PlaneBytes(frame, PLANAR_V)};
}

// The model the filter is held to. U and V must be equally long, as one index walks both, and each
// new pair is computed from the untouched input before either half is stored.
Planes Expected(const Planes& input, const Transform& transform) {
    Planes out = input;
    for (auto& sample : out.y) sample = transform.luma(sample);
    for (std::size_t i = 0; i < out.u.size(); ++i) {
        const ChromaPair pair = transform.chroma(input.u[i], input.v[i]);
        out.u[i] = pair.u;
        out.v[i] = pair.v;
    }
    return out;
}

class PolarCurveFilterTest : public ::testing::Test {
protected:
    PClip Source(int pixel_type, int width, int height, int frames = 3) {
        return PClip(
            new GeneratedClip(&host.Env(), MakeVideoInfo(pixel_type, width, height, frames), FrameContent));
    }

    // Built anew for each test. Clips and frames are locals of the test body, so they are released
    // before the host they were made with goes away.
    TestHost host;
};

TEST_F(PolarCurveFilterTest, AppliesTheCurveSetUnderItsFlags) {
    // The expected transform is written out apart from the applied one: where a flag is off, that
    // half must come out as the identity even though the filter was handed scrambling curves.
    struct Row {
        const char* name;
        Transform applied;
        PolarFlags flags;
        Transform expected;
    };
    const std::vector<Row> rows = {
        {"both flags off", kScramble, {false, false}, kIdentity},
        {"luma only", kScramble, {true, false}, {kScramble.luma, kIdentity.chroma}},
        {"chroma only", kScramble, {false, true}, {kIdentity.luma, kScramble.chroma}},
        {"both flags on", kScramble, {true, true}, kScramble},
        {"identity map", kIdentity, {true, true}, kIdentity},
        {"(v, u) exchanges U and V", kSwap, {false, true}, kSwap},
        {"(v, v) copies V into U", kCopyVIntoU, {false, true}, kCopyVIntoU},
    };
    // Odd chroma width (5) and height (3); I420 as well as YV12.
    for (const int pixel_type : {VideoInfo::CS_YV12, VideoInfo::CS_I420}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (pixel_type == VideoInfo::CS_I420 ? " (I420)" : " (YV12)"));
            PClip source = Source(pixel_type, 10, 6);
            PClip filter(new YV12ApplyPolarCurves(source, CurvesOf(row.applied), row.flags, &host.Env()));
            // Out of order on purpose, so a filter that counted its calls instead of using n would
            // return the wrong frame.
            for (const int n : {2, 0, 1}) {
                const Planes input = PlanesOf(source->GetFrame(n, &host.Env()));
                const Planes want = Expected(input, row.expected);
                const Planes got = PlanesOf(filter->GetFrame(n, &host.Env()));
                EXPECT_EQ(got.y, want.y) << "frame " << n;
                EXPECT_EQ(got.u, want.u) << "frame " << n;
                EXPECT_EQ(got.v, want.v) << "frame " << n;
            }
        }
    }
}

TEST_F(PolarCurveFilterTest, KeepsTheChildDescription) {
    // I420 and seven frames differ from the YV12 and three frames used elsewhere, so a description
    // filled with fixed values would not match.
    PClip source = Source(VideoInfo::CS_I420, 10, 6, 7);
    PClip filter(new YV12ApplyPolarCurves(source, CurvesOf(kScramble), {}, &host.Env()));
    const VideoInfo& vi = filter->GetVideoInfo();
    EXPECT_EQ(vi.pixel_type, VideoInfo::CS_I420);
    EXPECT_EQ(vi.width, 10);
    EXPECT_EQ(vi.height, 6);
    EXPECT_EQ(vi.num_frames, 7);
}

// A clip that hands out the same frame every time, so the frame reaching the
// filter is shared and has to be copied before it is written.
class SharedFrameClip final : public FakeClip {
public:
    SharedFrameClip(IScriptEnvironment* env, const VideoInfo& vi)
        : FakeClip(vi), frame_(MakeFrame(env, vi, FrameContent(0))) {}
    // Returns another handle to the one stored frame. Since frame_ keeps its own reference, the
    // caller is never the sole holder.
    PVideoFrame GetFrame(int, IScriptEnvironment*) override { return frame_; }
    const PVideoFrame& Frame() const { return frame_; }

private:
    PVideoFrame frame_;
};

TEST_F(PolarCurveFilterTest, LeavesASharedChildFrameAlone) {
    // The raw pointer is kept only to reach Frame() later. The PClip on the next line owns the
    // object, so shared is valid just as long as that clip lives.
    auto* shared = new SharedFrameClip(&host.Env(), MakeVideoInfo(VideoInfo::CS_YV12, 8, 4, 1));
    PClip source(shared);
    const Planes before = PlanesOf(shared->Frame());
    // Empty braces leave the flags at their defaults, and the expected planes below count on these
    // applying both the luma curve and the chroma map.
    PClip filter(new YV12ApplyPolarCurves(source, CurvesOf(kScramble), {}, &host.Env()));
    const Planes got = PlanesOf(filter->GetFrame(0, &host.Env()));
    const Planes want = Expected(before, kScramble);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.u, want.u);
    EXPECT_EQ(got.v, want.v);
    const Planes after = PlanesOf(shared->Frame());
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.u, before.u);
    EXPECT_EQ(after.v, before.v);
}

// A frame in memory of its own, with odd pitches and every gap byte set to a
// marker, so that a write past the row size shows in any build (sanitizer
// builds also stop at a read of the host's poisoned gaps).
class OwnedBuffer final : public VideoFrameBuffer {
public:
    explicit OwnedBuffer(std::size_t size) : VideoFrameBuffer(new std::uint8_t[size], size) {}
    // Pairs with the new[] in the constructor. The base part is still alive while this body runs,
    // so Data() can be called here.
    ~OwnedBuffer() override { delete[] Data(); }
};

// The marker must not map to itself, or a stray write would go unseen. Under kScramble a luma 165
// becomes 90, and the chroma pair (165, 165) becomes (115, 222).
constexpr std::uint8_t kGapMarker = 0xA5;

class MarkedGapClip final : public FakeClip {
public:
    using FakeClip::FakeClip;
    // Builds a new frame on each call and keeps no reference, so the filter can write in this very
    // buffer. The gap check relies on that, as a copy in another buffer need not carry the
    // markers.
    PVideoFrame GetFrame(int, IScriptEnvironment*) override {
        // The numbers are offset, pitch, row size and height. Y fills bytes 0 to 77, U starts at
        // 78 and V at 99, 126 bytes in all, with gaps of 3, 2 and 4 bytes per row.
        const PlaneLayout y{0, 13, 10, 6};
        const PlaneLayout u{13 * 6, 7, 5, 3};
        const PlaneLayout v{13 * 6 + 7 * 3, 9, 5, 3};
        const std::size_t size = 13 * 6 + 7 * 3 + 9 * 3;
        CountedHandle<VideoFrameBuffer> buffer(new OwnedBuffer(size));
        // The whole buffer is marked first and the samples are then written over it, which leaves
        // the marker in the gaps alone.
        std::fill(buffer->Data(), buffer->Data() + size, kGapMarker);
        PVideoFrame frame(new VideoFrame(buffer, y, u, v));
        const SampleFunction fill = FrameContent(0);
        for (const int plane : {PLANAR_Y, PLANAR_U, PLANAR_V}) {
            std::uint8_t* row = frame->GetWritePtr(plane);
            for (int r = 0; r < frame->GetHeight(plane); ++r, row += frame->GetPitch(plane)) {
                for (int x = 0; x < frame->GetRowSize(plane); ++x) row[x] = fill(plane, x, r);
            }
        }
        return frame;
    }
};

TEST_F(PolarCurveFilterTest, TouchesNoByteBetweenRowSizeAndPitch) {
    PClip source(new MarkedGapClip(MakeVideoInfo(VideoInfo::CS_YV12, 10, 6, 1)));
    const Planes input = PlanesOf(source->GetFrame(0, &host.Env()));
    // Every byte, gap or not, would change under this map and curve.
    PClip filter(new YV12ApplyPolarCurves(source, CurvesOf(kScramble), {}, &host.Env()));
    const PVideoFrame frame = filter->GetFrame(0, &host.Env());
    const Planes want = Expected(input, kScramble);
    const Planes got = PlanesOf(frame);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.u, want.u);
    EXPECT_EQ(got.v, want.v);
    for (const int plane : {PLANAR_Y, PLANAR_U, PLANAR_V}) {
        const std::uint8_t* row = frame->GetReadPtr(plane);
        for (int r = 0; r < frame->GetHeight(plane); ++r, row += frame->GetPitch(plane)) {
            // Starts at the first byte after the samples and ends at the pitch. The last row is
            // included, since the buffer holds its full pitch too.
            for (int x = frame->GetRowSize(plane); x < frame->GetPitch(plane); ++x) {
                EXPECT_EQ(row[x], kGapMarker) << "plane " << plane << " row " << r << " byte " << x;
            }
        }
    }
}

class PolarCurveFilterLevels : public KernelLevelTest {
protected:
    PClip Source(int pixel_type, int width, int height, int frames) {
        return PClip(
            new GeneratedClip(&host.Env(), MakeVideoInfo(pixel_type, width, height, frames), FrameContent));
    }

    TestHost host;
};
// Supplies the kernel levels; the TEST_P body below runs once for each and reads its own through
// Level().
HUEMIMIC_INSTANTIATE_KERNEL_LEVELS(PolarCurveFilterLevels);

// Rows long enough for the vector kernels, with tails of odd length, in the
// host's frames (whose pitch gaps are poisoned under AddressSanitizer), with
// the filter built at each kernel level.
TEST_P(PolarCurveFilterLevels, MapsWideFrames) {
    struct Shape {
        int width;
        int height;
    };
    // Widths are even because chroma is half as wide. The chroma rows come to 37, 95 and 973
    // samples, which leave 5, 31 and 13 over after whole blocks of 32.
    const std::vector<Shape> shapes = {{2 * (32 + 5), 4}, {2 * (64 + 31), 6}, {1920 + 2 * 13, 8}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height));
        PClip source = Source(VideoInfo::CS_YV12, shape.width, shape.height, 2);
        PClip filter(new YV12ApplyPolarCurves(source, CurvesOf(kScramble), {}, &host.Env(), Level()));
        for (const int n : {1, 0}) {
            const Planes want = Expected(PlanesOf(source->GetFrame(n, &host.Env())), kScramble);
            const Planes got = PlanesOf(filter->GetFrame(n, &host.Env()));
            EXPECT_EQ(got.y, want.y) << "frame " << n;
            EXPECT_EQ(got.u, want.u) << "frame " << n;
            EXPECT_EQ(got.v, want.v) << "frame " << n;
        }
    }
}

TEST_F(PolarCurveFilterTest, RefusesAClipThatIsNotYV12) {
    // The size is even and the curves are valid, so the pixel type is the only thing left to
    // refuse.
    for (const int pixel_type : {VideoInfo::CS_BGR32, VideoInfo::CS_BGR24, VideoInfo::CS_YUY2}) {
        SCOPED_TRACE(pixel_type);
        PClip source = Source(pixel_type, 8, 4);
        EXPECT_HOST_ERROR(YV12ApplyPolarCurves(source, CurvesOf(kIdentity), {}, &host.Env()),
                          "Huemimic: YV12ApplyPolarCurves requires YV12.");
    }
}

// The word-at-a-time kernel against the plain pair loop, on random rows and
// random maps, with widths around the kernel's step of eight.
TEST(ChromaMapKernel, MatchesThePlainPairLoop) {
    std::uint32_t state = 2024;
    const auto next = [&state] {
        // Unsigned arithmetic wraps at 32 bits by definition, so the fixed seed gives the same
        // bytes on every run. The top byte is taken because the low bits of such a generator
        // repeat after very few steps.
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(state >> 24);
    };
    ChromaMap map;
    for (std::size_t u = 0; u < 256; ++u) {
        // Braced initialisers are evaluated left to right, so which draw becomes U and which V
        // does not depend on the compiler.
        for (std::size_t v = 0; v < 256; ++v) map[u][v] = {next(), next()};
    }
    // Below eight there is no full step, 8 and 16 leave no remainder, and 961 is 120 steps and one
    // pair. Zero must leave both rows as they were.
    for (const std::size_t width : {0u, 1u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 961u}) {
        for (const std::size_t offset : {0u, 3u}) {  // rows that start off a word boundary
            // The eight extra bytes give an overrun somewhere to land inside the vector, and keep
            // the vectors from being empty at width 0.
            std::vector<std::uint8_t> u(width + offset + 8), v(width + offset + 8);
            for (auto& sample : u) sample = next();
            for (auto& sample : v) sample = next();
            std::vector<std::uint8_t> u_ref = u, v_ref = v;
            // Source and destination are the same rows, so the kernel has to read a pair before
            // overwriting it.
            ApplyChromaMapToRows(u.data() + offset, v.data() + offset, u.data() + offset, v.data() + offset,
                                 width, ChromaLookupTable(map));
            ApplyChromaMapToRowsReference(u_ref.data() + offset, v_ref.data() + offset, width, map);
            // Runs over the whole vectors, not just width, so a changed byte before the offset or
            // after the row's end fails as well.
            for (std::size_t i = 0; i < u.size(); ++i) {
                ASSERT_EQ(u[i], u_ref[i]) << "U at " << i << ", width " << width << ", offset " << offset;
                ASSERT_EQ(v[i], v_ref[i]) << "V at " << i << ", width " << width << ", offset " << offset;
            }
        }
    }
}

}  // namespace
