// Frame jobs over plane views of memory the test owns, at every kernel
// level: from a source into new planes (as VapourSynth's filter runs them)
// the new plane gets the mapped bytes, its pitch gap and the source are left
// as they were; and a job chooses its steps by frame number.
#include "plugin/frame_job.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "matching/saturation_map.h"
#include "plugin/frame_job_steps.h"
#include "tests/support/kernel_levels.h"

namespace {

// `row_size` visible bytes a row, `pitch` apart, the rest `gap` bytes.
struct OwnedPlane {
    OwnedPlane(int row_size, int height, int pitch, std::uint8_t gap, int seed)
        : row_size(row_size),
          height(height),
          pitch(pitch),
          bytes(static_cast<std::size_t>(pitch * height), gap) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < row_size; ++x)
                At(x, y) = static_cast<std::uint8_t>((x * 37 + y * 11 + seed) % 256);
        }
    }
    std::uint8_t& At(int x, int y) { return bytes[static_cast<std::size_t>(y * pitch + x)]; }

    int row_size, height, pitch;
    std::vector<std::uint8_t> bytes;
};

// Plane `from` read, plane `to` written.
JobPlane FromTo(OwnedPlane& from, OwnedPlane& to) {
    return {from.bytes.data(), from.pitch, to.bytes.data(), to.pitch, from.row_size, from.height};
}

constexpr std::uint8_t kGap = 0xEE;
constexpr SampleFormat kYUV8{SampleLayout::kPlanarYUV, 8};

// The gap bytes of `plane` still hold kGap.
void ExpectGapsKept(OwnedPlane& plane) {
    for (int y = 0; y < plane.height; ++y) {
        for (int x = plane.row_size; x < plane.pitch; ++x)
            ASSERT_EQ(plane.At(x, y), kGap) << "x " << x << ", y " << y;
    }
}

class FrameJobFromSource : public KernelLevelTest {};
HUEMIMIC_INSTANTIATE_KERNEL_LEVELS(FrameJobFromSource);

// Rows of 100 and 37 bytes take the vector kernels' blocks and their tails;
// source and new plane have pitches of their own.
TEST_P(FrameJobFromSource, ACurveWritesTheCurveOfEachSourceByte) {
    Curve curve{};
    for (int v = 0; v < 256; ++v) curve[v] = static_cast<std::uint8_t>((v * 7 + 3) % 256);
    const FrameJob job =
        JobOf(kYUV8, Level(),
              ChannelCurveSteps(ChannelCurveSet{curve, curve, curve}, {true, false, false}, kYUV8, Level()));
    for (const int row_size : {100, 37}) {
        SCOPED_TRACE(row_size);
        OwnedPlane from(row_size, 5, row_size + 13, kGap, 1);
        const std::vector<std::uint8_t> original = from.bytes;
        OwnedPlane to(row_size, 5, row_size + 27, kGap, 2);
        job.Run(0, {FromTo(from, to), JobPlane{}, JobPlane{}});
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < row_size; ++x) {
                ASSERT_EQ(to.At(x, y), curve[from.At(x, y)]) << "x " << x << ", y " << y;
            }
        }
        ExpectGapsKept(to);
        EXPECT_EQ(from.bytes, original);
    }
}

TEST_P(FrameJobFromSource, AChromaMapWritesTheMapsPairOfEachSourcePair) {
    const ChromaMap map = SaturationChromaMap(0.5, 127.0);
    const FrameJob job =
        JobOf(kYUV8, Level(), PolarCurveSteps({}, ChromaLookupTable(map), {false, true}, Level()));
    for (const int row_size : {50, 19}) {
        SCOPED_TRACE(row_size);
        OwnedPlane u_from(row_size, 3, row_size + 5, kGap, 3);
        OwnedPlane v_from(row_size, 3, row_size + 9, kGap, 4);
        OwnedPlane u_to(row_size, 3, row_size + 16, kGap, 5);
        OwnedPlane v_to(row_size, 3, row_size + 1, kGap, 6);
        job.Run(0, {JobPlane{}, FromTo(u_from, u_to), FromTo(v_from, v_to)});
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < row_size; ++x) {
                const ChromaPair expected = map[u_from.At(x, y)][v_from.At(x, y)];
                ASSERT_EQ(u_to.At(x, y), expected.u) << "U at x " << x << ", y " << y;
                ASSERT_EQ(v_to.At(x, y), expected.v) << "V at x " << x << ", y " << y;
            }
        }
        ExpectGapsKept(u_to);
        ExpectGapsKept(v_to);
    }
}

// Sets of steps from frames 0, 3 and 5: each frame runs the set it falls in,
// and the job writes the channels of every set.
TEST(FrameJob, ChoosesItsStepsByFrameNumber) {
    const KernelLevel level = KernelLevel::kPlain;
    auto constant = [&](int channel, std::uint8_t value) {
        Curve curve{};
        curve.fill(value);
        return std::vector<PlaneStep>{CurveStep{channel, curve}};
    };
    FrameJob job(kYUV8, level);
    job.AddFrameSteps(0, constant(0, 10));
    job.AddFrameSteps(3, constant(0, 20));
    job.AddFrameSteps(5, constant(2, 30));
    EXPECT_EQ(job.WrittenChannels(), (std::array<bool, 3>{true, false, true}));
    const struct {
        int frame;
        int channel;
        std::uint8_t value;
    } rows[] = {{0, 0, 10}, {2, 0, 10}, {3, 0, 20}, {4, 0, 20}, {5, 2, 30}, {900, 2, 30}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.frame);
        std::vector<OwnedPlane> planes;
        for (int c = 0; c < 3; ++c) planes.emplace_back(4, 2, 4, kGap, c);
        JobPlanes views{};
        for (std::size_t c = 0; c < 3; ++c) views[c] = FromTo(planes[c], planes[c]);
        job.Run(row.frame, views);
        for (int c = 0; c < 3; ++c) {
            const OwnedPlane untouched(4, 2, 4, kGap, c);
            if (c == row.channel) {
                EXPECT_EQ(planes[static_cast<std::size_t>(c)].bytes, std::vector<std::uint8_t>(8, row.value));
            } else {
                EXPECT_EQ(planes[static_cast<std::size_t>(c)].bytes, untouched.bytes) << "channel " << c;
            }
        }
    }
}

}  // namespace
