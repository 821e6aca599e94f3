// The VapourSynth filters' copy-and-map loops over plane views of memory the
// test owns, at every kernel level: the new plane gets the mapped bytes, its
// pitch gap and the source are left as they were.
#include "plugin/vapoursynth/plane_loops.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "matching/saturation_map.h"
#include "tests/support/kernel_levels.h"

namespace {

using vapoursynth::CopyingPlaneLoops;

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
    PlaneView View() const { return {bytes.data(), pitch, row_size, height}; }
    WritablePlaneView Writable() { return {bytes.data(), pitch, row_size, height}; }

    int row_size, height, pitch;
    std::vector<std::uint8_t> bytes;
};

constexpr std::uint8_t kGap = 0xEE;

// The gap bytes of `plane` still hold kGap.
void ExpectGapsKept(OwnedPlane& plane) {
    for (int y = 0; y < plane.height; ++y) {
        for (int x = plane.row_size; x < plane.pitch; ++x)
            ASSERT_EQ(plane.At(x, y), kGap) << "x " << x << ", y " << y;
    }
}

class CopyingLoops : public KernelLevelTest {};
HUEMIMIC_INSTANTIATE_KERNEL_LEVELS(CopyingLoops);

// Rows of 100 and 37 bytes take the vector kernels' blocks and their tails;
// source and new plane have pitches of their own.
TEST_P(CopyingLoops, MapPlaneWritesTheCurveOfEachSourceByte) {
    Curve curve{};
    for (int v = 0; v < 256; ++v) curve[v] = static_cast<std::uint8_t>((v * 7 + 3) % 256);
    const CopyingPlaneLoops loops(Level());
    for (const int row_size : {100, 37}) {
        SCOPED_TRACE(row_size);
        OwnedPlane from(row_size, 5, row_size + 13, kGap, 1);
        const std::vector<std::uint8_t> original = from.bytes;
        OwnedPlane to(row_size, 5, row_size + 27, kGap, 2);
        loops.MapPlane(from.View(), to.Writable(), curve);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < row_size; ++x) {
                ASSERT_EQ(to.At(x, y), curve[from.At(x, y)]) << "x " << x << ", y " << y;
            }
        }
        ExpectGapsKept(to);
        EXPECT_EQ(from.bytes, original);
    }
}

TEST_P(CopyingLoops, MapChromaPlanesWritesTheMapsPairOfEachSourcePair) {
    const ChromaMap map = SaturationChromaMap(0.5, 127.0);
    const ChromaLookupTable table(map);
    const CopyingPlaneLoops loops(Level());
    for (const int row_size : {50, 19}) {
        SCOPED_TRACE(row_size);
        OwnedPlane u_from(row_size, 3, row_size + 5, kGap, 3);
        OwnedPlane v_from(row_size, 3, row_size + 9, kGap, 4);
        OwnedPlane u_to(row_size, 3, row_size + 16, kGap, 5);
        OwnedPlane v_to(row_size, 3, row_size + 1, kGap, 6);
        loops.MapChromaPlanes(u_from.View(), v_from.View(), u_to.Writable(), v_to.Writable(), table);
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

}  // namespace
