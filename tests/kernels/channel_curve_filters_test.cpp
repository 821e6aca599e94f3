/*
 * Checks that two curve filters replace exactly the chosen channel bytes of a frame through lookup
 * tables and leave the rest as it was. Clips filled by Pattern go through MakeCurveFilter, and
 * ExpectMapped compares the output planes with ones computed byte by byte from the input. Further
 * tests cover child frames that someone else holds, frames written in place with watched pitch
 * gaps, and pixel formats that the constructors refuse. The last test calls the row kernels
 * without a filter, on random rows between guard bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "frameserver/environment/blank_clip.h"
#include "frameserver/environment/frame_allocation.h"
#include "kernels/curve_kernels.h"
#include "matching/match_curve.h"
#include "plugin/frameserver/filters/rgb_apply_curves.h"
#include "plugin/frameserver/filters/yv12_apply_curves.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// The three curves of DistinctCurves turn this value, 165, into 90, 255 and 9, so a gap byte that
// is mapped by mistake cannot keep it.
constexpr std::uint8_t kGapSentinel = 0xA5;
// The order matches the curve set: for planar formats index p picks both the plane and curves[p].
constexpr int kPlanes[3] = {PLANAR_Y, PLANAR_U, PLANAR_V};

// No entry of these curves is a fixed point, so a channel that is mapped when
// it should not be, or left alone when it should be mapped, shows in every byte.
ChannelCurveSet DistinctCurves() {
    ChannelCurveSet curves{};
    // 255 - v could equal v only at 127.5, the xor flips four bits of any value, and adding 100
    // modulo 256 never returns to v, so no entry maps to itself.
    for (int v = 0; v < 256; ++v) {
        curves[0][v] = static_cast<std::uint8_t>(255 - v);
        curves[1][v] = static_cast<std::uint8_t>(v ^ 0x5a);
        curves[2][v] = static_cast<std::uint8_t>((v + 100) & 255);
    }
    return curves;
}

// The sum wraps modulo 256 in the cast. Steps of 7 along a row and 31 between rows keep neighbours
// different, so a shifted byte shows; plane 0 at x = 3, y = 2 holds 21 + 62 = 83.
std::uint8_t Pattern(int plane, int x, int y) {
    return static_cast<std::uint8_t>(x * 7 + y * 31 + plane * 11);
}

// Bit 0 sets first, bit 1 second and bit 2 third, so masks 0 to 7 give every combination; 5 gives
// first and third.
ChannelFlags FlagsFromMask(int mask) { return {(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0}; }

// Any k other than 0 or 1 answers for the third channel, so callers test k < 3 before they ask,
// which keeps byte 3 of an RGB32 pixel out.
bool Flag(const ChannelFlags& flags, int k) {
    return k == 0 ? flags.first : k == 1 ? flags.second : flags.third;
}

PClip MakeCurveFilter(const PClip& clip, const ChannelCurveSet& curves, ChannelFlags flags,
                      IScriptEnvironment* env) {
    // Everything that is not RGB32 goes to the YV12 filter, so this helper is meant for the
    // formats in kFormats; the refusal test constructs its filters by name instead.
    if (clip->GetVideoInfo().IsRGB32()) return new RGBApplyCurves(clip, curves, flags, env);
    return new YV12ApplyCurves(clip, curves, flags, env);
}

// Expected bytes of a plane: channel k of each sample goes through curves[k]
// when its flag is set; RGB32 byte 3 never changes.
std::vector<std::uint8_t> ExpectedPlane(const std::vector<std::uint8_t>& input, bool rgb32, int plane_index,
                                        const ChannelCurveSet& curves, ChannelFlags flags) {
    std::vector<std::uint8_t> expected = input;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // In RGB32 the position in the pixel picks the channel: byte 6 is channel 2 of the second
        // pixel and byte 7 is its untouched fourth byte. This holds over joined rows because each
        // row is made of whole 4-byte pixels. A planar format uses one curve for the whole plane.
        const int k = rgb32 ? static_cast<int>(i % 4) : plane_index;
        if (k < 3 && Flag(flags, k)) expected[i] = curves[k][input[i]];
    }
    return expected;
}

// The expected bytes are worked out from input here, after the filter has run, so input must be a
// frame that the filter did not write into.
void ExpectMapped(const PVideoFrame& input, const PVideoFrame& output, bool rgb32,
                  const ChannelCurveSet& curves, ChannelFlags flags, const std::string& context) {
    for (int p = 0; p < (rgb32 ? 1 : 3); ++p) {
        const std::vector<std::uint8_t> in = PlaneBytes(input, kPlanes[p]);
        // The shape is compared apart from the bytes, since the same bytes could be cut into rows
        // of another length.
        EXPECT_EQ(output->GetRowSize(kPlanes[p]), input->GetRowSize(kPlanes[p])) << context;
        EXPECT_EQ(output->GetHeight(kPlanes[p]), input->GetHeight(kPlanes[p])) << context;
        EXPECT_EQ(PlaneBytes(output, kPlanes[p]), ExpectedPlane(in, rgb32, p, curves, flags))
            << context << ", plane " << p;
    }
}

// Width counts pixels: 37 in RGB32 gives rows of 148 bytes, and 38 in YV12 gives luma rows of 38
// bytes and chroma rows of 19.
struct Format {
    const char* name;
    int pixel_type;
    int width;
    int height;
};

// Odd pixel counts and a YV12 width whose chroma rows have an odd size, so
// that the unrolled loops end on a tail.
const std::vector<Format> kFormats = {
    {"RGB32", VideoInfo::CS_BGR32, 37, 5},
    {"YV12", VideoInfo::CS_YV12, 38, 6},
    {"I420", VideoInfo::CS_I420, 38, 6},
};

TEST(ChannelCurveFilters, MapExactlyTheFlaggedChannels) {
    TestHost host;
    const ChannelCurveSet curves = DistinctCurves();
    for (const Format& format : kFormats) {
        const VideoInfo vi = MakeVideoInfo(format.pixel_type, format.width, format.height, 4);
        const PClip clip = MakeClip(&host.Env(), vi, Pattern);
        const bool rgb32 = vi.IsRGB32();
        // Mask 0 flags no channel; the filter is still built and run, and must give back the input
        // bytes.
        for (int mask = 0; mask < 8; ++mask) {
            const ChannelFlags flags = FlagsFromMask(mask);
            const std::string context = std::string(format.name) + ", flags " + std::to_string(mask);
            const PClip filter = MakeCurveFilter(clip, curves, flags, &host.Env());
            const VideoInfo& out_vi = filter->GetVideoInfo();
            EXPECT_EQ(out_vi.pixel_type, vi.pixel_type) << context;
            EXPECT_EQ(out_vi.width, vi.width) << context;
            EXPECT_EQ(out_vi.height, vi.height) << context;
            EXPECT_EQ(out_vi.num_frames, vi.num_frames) << context;
            ExpectMapped(clip->GetFrame(2, &host.Env()), filter->GetFrame(2, &host.Env()), rgb32, curves,
                         flags, context);
        }
    }
}

TEST(ChannelCurveFilters, IdentityCurvesGiveIdenticalFrames) {
    TestHost host;
    const ChannelCurveSet identity = {IdentityCurve(), IdentityCurve(), IdentityCurve()};
    for (const Format& format : kFormats) {
        const VideoInfo vi = MakeVideoInfo(format.pixel_type, format.width, format.height, 1);
        const PClip clip = MakeClip(&host.Env(), vi, Pattern);
        // With identity curves the result is the same whichever channels the flags pick.
        const PClip filter = MakeCurveFilter(clip, identity, ChannelFlags{}, &host.Env());
        const PVideoFrame in = clip->GetFrame(0, &host.Env());
        const PVideoFrame out = filter->GetFrame(0, &host.Env());
        for (int p = 0; p < (vi.IsRGB32() ? 1 : 3); ++p) {
            EXPECT_EQ(PlaneBytes(out, kPlanes[p]), PlaneBytes(in, kPlanes[p]))
                << format.name << ", plane " << p;
        }
    }
}

// A child that keeps its frame (a cache, BlankClip) must not see the filter's
// writes: MakeWritable has to give the filter a copy.
TEST(ChannelCurveFilters, LeaveASharedChildFrameAlone) {
    TestHost host;
    const ChannelCurveSet curves = DistinctCurves();
    for (const Format& format : kFormats) {
        const VideoInfo vi = MakeVideoInfo(format.pixel_type, format.width, format.height, 3);
        // This reference stays alive through the test, so the frame that the clip hands out is
        // shared when the filter gets it.
        const PVideoFrame held = MakeFrame(&host.Env(), vi, Pattern);
        std::vector<std::vector<std::uint8_t>> before;
        for (int p = 0; p < 3; ++p) before.push_back(PlaneBytes(held, kPlanes[p]));
        const PClip clip(new BlankClip(vi, held));
        const PClip filter = MakeCurveFilter(clip, curves, ChannelFlags{}, &host.Env());
        const PVideoFrame first = filter->GetFrame(0, &host.Env());
        // If the first call had written into the held frame, this one would map its bytes a second
        // time; through the first curve 0 would become 255 and then 0 again.
        const PVideoFrame second = filter->GetFrame(1, &host.Env());
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(PlaneBytes(held, kPlanes[p]), before[p]) << format.name << ", plane " << p;
        }
        ExpectMapped(held, first, vi.IsRGB32(), curves, ChannelFlags{}, format.name);
        ExpectMapped(held, second, vi.IsRGB32(), curves, ChannelFlags{}, format.name);
    }
}

// Hands out frames that nobody else holds, with the pitch gaps set to a
// sentinel where they are not poisoned, and remembers where each frame lives.
class GapSentinelClip final : public FakeClip {
public:
    using FakeClip::FakeClip;

    // Builds the same content in a new frame on each call, whatever frame number is asked for. It
    // keeps the address of the data but no PVideoFrame, because a second reference held here would
    // make the filter copy the frame instead of writing in place.
    PVideoFrame GetFrame(int, IScriptEnvironment* env) override {
        PVideoFrame frame = env->NewVideoFrame(vi_);
        for (int p = 0; p < (vi_.IsPlanar() ? 3 : 1); ++p) {
            std::uint8_t* row = frame->GetWritePtr(kPlanes[p]);
            const int row_size = frame->GetRowSize(kPlanes[p]);
            for (int y = 0; y < frame->GetHeight(kPlanes[p]); ++y, row += frame->GetPitch(kPlanes[p])) {
                for (int x = 0; x < row_size; ++x) row[x] = Pattern(kPlanes[p], x, y);
                // Writing to a poisoned byte would itself stop the run, so the sentinel goes in
                // only where the gaps may be touched.
                if (PitchGapsArePoisoned()) continue;
                for (int x = row_size; x < frame->GetPitch(kPlanes[p]); ++x) row[x] = kGapSentinel;
            }
        }
        last_data_ = frame->GetReadPtr();
        return frame;
    }

    // Belongs to the latest GetFrame call, so it has to be read before the clip is asked for
    // another frame. It serves as an address to compare, not as data to read.
    const std::uint8_t* LastData() const { return last_data_; }

private:
    const std::uint8_t* last_data_ = nullptr;
};

// Collects the bytes between row size and pitch of every row, and gives an empty vector when the
// two are equal. It reads the gaps, so it must not be called while they are poisoned.
std::vector<std::uint8_t> GapBytes(const PVideoFrame& frame, int plane) {
    std::vector<std::uint8_t> bytes;
    const std::uint8_t* row = frame->GetReadPtr(plane);
    for (int y = 0; y < frame->GetHeight(plane); ++y, row += frame->GetPitch(plane)) {
        bytes.insert(bytes.end(), row + frame->GetRowSize(plane), row + frame->GetPitch(plane));
    }
    return bytes;
}

// Under AddressSanitizer the gaps are poisoned and any touch stops the run;
// elsewhere they must keep their sentinel. Frames of zero rows or zero row
// size come back as they went in.
TEST(ChannelCurveFilters, WorkInPlaceWithinTheRowSize) {
    TestHost host;
    const ChannelCurveSet curves = DistinctCurves();
    const std::vector<Format> shapes = {
        {"RGB32 37x5", VideoInfo::CS_BGR32, 37, 5}, {"RGB32 1x1", VideoInfo::CS_BGR32, 1, 1},
        {"RGB32 0x4", VideoInfo::CS_BGR32, 0, 4},   {"RGB32 16x0", VideoInfo::CS_BGR32, 16, 0},
        {"YV12 38x6", VideoInfo::CS_YV12, 38, 6},   {"YV12 2x2", VideoInfo::CS_YV12, 2, 2},
        {"YV12 0x4", VideoInfo::CS_YV12, 0, 4},     {"I420 16x0", VideoInfo::CS_I420, 16, 0},
    };
    for (const Format& shape : shapes) {
        for (int mask : {7, 2}) {
            const ChannelFlags flags = FlagsFromMask(mask);
            const std::string context = std::string(shape.name) + ", flags " + std::to_string(mask);
            const VideoInfo vi = MakeVideoInfo(shape.pixel_type, shape.width, shape.height, 1);
            // The PClip below owns this object; the raw pointer is kept only to reach LastData.
            auto* source = new GapSentinelClip(vi);
            const PClip clip(source);
            const PClip filter = MakeCurveFilter(clip, curves, flags, &host.Env());
            const PVideoFrame out = filter->GetFrame(0, &host.Env());
            // Equal addresses show that the filter wrote into the very frame it was given. This
            // check must come before the next GetFrame, which replaces LastData.
            EXPECT_EQ(out->GetReadPtr(), source->LastData()) << context << ": an unshared frame was copied";
            // The first input frame now holds mapped bytes, so a new one is made to compare with;
            // Pattern depends only on plane and position, so its contents are the same.
            ExpectMapped(clip->GetFrame(0, &host.Env()), out, vi.IsRGB32(), curves, flags, context);
            if (PitchGapsArePoisoned()) continue;
            for (int p = 0; p < (vi.IsPlanar() ? 3 : 1); ++p) {
                const std::vector<std::uint8_t> gaps = GapBytes(out, kPlanes[p]);
                EXPECT_EQ(gaps, std::vector<std::uint8_t>(gaps.size(), kGapSentinel))
                    << context << ", plane " << p;
            }
        }
    }
}

// The filter name is compared as text to pick the constructor, and message is the full error text
// expected from it.
struct ConstructionCase {
    const char* filter;
    int pixel_type;
    const char* message;  // empty when the clip is accepted
};

TEST(ChannelCurveFilters, RefuseOtherFormatsOnConstruction) {
    TestHost host;
    // The YV12 filter accepts I420 as well, although its message names only YV12, while the RGB
    // filter refuses BGR24 along with the YUV formats.
    const std::vector<ConstructionCase> cases = {
        {"RGBApplyCurves", VideoInfo::CS_YV12, "Huemimic: RGBApplyCurves requires RGB32."},
        {"RGBApplyCurves", VideoInfo::CS_I420, "Huemimic: RGBApplyCurves requires RGB32."},
        {"RGBApplyCurves", VideoInfo::CS_BGR24, "Huemimic: RGBApplyCurves requires RGB32."},
        {"RGBApplyCurves", VideoInfo::CS_YUY2, "Huemimic: RGBApplyCurves requires RGB32."},
        {"RGBApplyCurves", VideoInfo::CS_BGR32, ""},
        {"YV12ApplyCurves", VideoInfo::CS_BGR32, "Huemimic: YV12ApplyCurves requires YV12."},
        {"YV12ApplyCurves", VideoInfo::CS_BGR24, "Huemimic: YV12ApplyCurves requires YV12."},
        {"YV12ApplyCurves", VideoInfo::CS_YUY2, "Huemimic: YV12ApplyCurves requires YV12."},
        {"YV12ApplyCurves", VideoInfo::CS_YV12, ""},
        {"YV12ApplyCurves", VideoInfo::CS_I420, ""},
    };
    const ChannelCurveSet curves = DistinctCurves();
    for (const ConstructionCase& row : cases) {
        const PClip clip = MakeClip(&host.Env(), MakeVideoInfo(row.pixel_type, 8, 4, 1), Pattern);
        // Construction waits in a lambda so that the error is raised inside the check that expects
        // it and not while the row is being set up.
        const auto construct = [&]() -> PClip {
            if (std::string(row.filter) == "RGBApplyCurves") {
                return new RGBApplyCurves(clip, curves, ChannelFlags{}, &host.Env());
            }
            return new YV12ApplyCurves(clip, curves, ChannelFlags{}, &host.Env());
        };
        SCOPED_TRACE(std::string(row.filter) + " over pixel type " + std::to_string(row.pixel_type));
        if (*row.message == '\0') {
            EXPECT_TRUE(construct());
        } else {
            EXPECT_HOST_ERROR(construct(), row.message);
        }
    }
}

// The unrolled kernels against the plain definition, on random rows of every
// width up to a few steps, starting at every alignment; bytes outside the row
// are guards that must not change.
TEST(CurveKernels, MatchAPlainLookupOnRandomRows) {
    // A fixed seed repeats the same rows from run to run, so a failing width and offset can be
    // reproduced.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    ChannelCurveSet curves{};
    for (Curve& curve : curves) {
        for (auto& entry : curve) entry = static_cast<std::uint8_t>(byte(random));
    }
    constexpr std::size_t kGuard = 16;
    for (std::size_t width = 0; width <= 53; ++width) {
        for (std::size_t offset = 0; offset < 8; ++offset) {
            std::vector<std::uint8_t> buffer(kGuard + offset + width + kGuard);
            for (auto& b : buffer) b = static_cast<std::uint8_t>(byte(random));
            const std::vector<std::uint8_t> input = buffer;
            const std::size_t start = kGuard + offset;

            std::vector<std::uint8_t> work = buffer;
            // Source and destination are the same row, so this tests the kernel working in place.
            // Width 0 must leave the whole buffer alone.
            ApplyCurveToRow(work.data() + start, work.data() + start, width, curves[1]);
            std::vector<std::uint8_t> expected = input;
            for (std::size_t x = 0; x < width; ++x) expected[start + x] = curves[1][input[start + x]];
            ASSERT_EQ(work, expected) << "ApplyCurveToRow, width " << width << ", offset " << offset;

            for (int mask = 0; mask < 8; ++mask) {
                const ChannelFlags flags = FlagsFromMask(mask);
                work = buffer;
                PlainPixelRowKernel(flags)(work.data() + start, work.data() + start, width, curves);
                expected = input;
                for (std::size_t x = 0; x < width; ++x) {
                    // The channel counts from the start of the row, not of the buffer, so the
                    // offset does not shift it. Widths that are no multiple of 4 end inside a
                    // pixel: at width 53 the last byte, x = 52, is channel 0 and must still be
                    // mapped.
                    const int k = static_cast<int>(x % 4);
                    std::uint8_t& b = expected[start + x];
                    if (k < 3 && Flag(flags, k)) b = curves[k][b];
                }
                ASSERT_EQ(work, expected)
                    << "pixel kernel, flags " << mask << ", row size " << width << ", offset " << offset;
            }
        }
    }
}

}  // namespace
