// The computation alone, over plane views of memory the test owns: this
// program links only the core libraries, no host and no plug-in.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/plane_view.h"
#include "histogram/plane_accumulator.h"
#include "kernels/channel_curve_pixels.h"
#include "kernels/channel_curve_planes.h"
#include "kernels/polar_curve_planes.h"
#include "matching/match_curve.h"
#include "tests/support/kernel_levels.h"

namespace {

constexpr std::uint8_t kGap = 0xEE;

// A plane of `row_size` visible bytes a row, `pitch` apart; the bytes between
// are gap bytes that nothing may change.
class OwnedPlane {
public:
    OwnedPlane(int row_size, int height, int pitch, std::uint8_t (*sample)(int x, int y))
        : row_size_(row_size),
          height_(height),
          pitch_(pitch),
          bytes_(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height), kGap) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < row_size; ++x) At(x, y) = sample(x, y);
        }
    }

    std::uint8_t& At(int x, int y) { return bytes_[static_cast<std::size_t>(y * pitch_ + x)]; }
    PlaneView View() const { return {bytes_.data(), pitch_, row_size_, height_}; }
    WritablePlaneView Writable() { return {bytes_.data(), pitch_, row_size_, height_}; }

    // Every gap byte still holds its marker.
    bool GapsKept() {
        for (int y = 0; y < height_; ++y) {
            for (int x = row_size_; x < pitch_; ++x) {
                if (At(x, y) != kGap) return false;
            }
        }
        return true;
    }

private:
    int row_size_;
    int height_;
    int pitch_;
    std::vector<std::uint8_t> bytes_;
};

std::uint8_t Low(int x, int y) { return static_cast<std::uint8_t>((x * 7 + y * 3) % 100); }
std::uint8_t High(int x, int y) { return static_cast<std::uint8_t>(50 + (x * 7 + y * 3) % 100); }

class PlaneLoops : public KernelLevelTest {};
HUEMIMIC_INSTANTIATE_KERNEL_LEVELS(PlaneLoops);

// Measure two planes, match the one to the other and apply the curve: a
// shift of 50 levels comes back as 51, as matching lifts every occupied
// level one above the target's bin. Rows of 100 and 37 bytes take the
// vector kernels' blocks and their tails.
TEST_P(PlaneLoops, MeasureMatchAndApplyAShift) {
    for (const int row_size : {100, 37}) {
        SCOPED_TRACE(row_size);
        OwnedPlane source(row_size, 9, row_size + 13, Low);
        const OwnedPlane target(row_size, 9, row_size + 3, High);
        PlaneAccumulator source_counts(Level()), target_counts(Level());
        source_counts.AddPlane(source.View());
        target_counts.AddPlane(target.View());
        const Curve curve = MatchCurve(source_counts.Result(), target_counts.Result());

        const ChannelCurveSet curves{curve, IdentityCurve(), IdentityCurve()};
        OwnedPlane untouched(8, 2, 8, Low);
        const ChannelCurvePlanes planes(curves, ChannelFlags{true, false, false}, Level());
        planes.Apply(source.Writable(), untouched.Writable(), untouched.Writable());
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < row_size; ++x) {
                ASSERT_EQ(source.At(x, y), Low(x, y) + 51) << "x " << x << ", y " << y;
            }
        }
        EXPECT_TRUE(source.GapsKept());
    }
}

// Bytes 0 and 2 of each pixel through their curves, byte 3 kept, over rows
// with a pitch gap.
TEST_P(PlaneLoops, PixelCurvesKeepTheFourthByteAndTheGaps) {
    Curve invert{};
    for (int v = 0; v < 256; ++v) invert[v] = static_cast<std::uint8_t>(255 - v);
    const ChannelCurvePixels pixels({invert, invert, invert}, ChannelFlags{true, false, true}, Level());
    OwnedPlane plane(4 * 45, 3, 4 * 45 + 20, Low);
    pixels.Apply(plane.Writable());
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4 * 45; ++x) {
            const bool mapped = x % 4 == 0 || x % 4 == 2;
            ASSERT_EQ(plane.At(x, y), mapped ? 255 - Low(x, y) : Low(x, y)) << "x " << x << ", y " << y;
        }
    }
    EXPECT_TRUE(plane.GapsKept());
}

// A chroma map that exchanges U and V, with the luma flag off: the chroma
// planes trade places, each keeping its own pitch, and Y is left alone.
TEST_P(PlaneLoops, PolarCurvesMapChromaPairsUnderTheirFlags) {
    PolarCurveSet curves;
    for (int v = 0; v < 256; ++v) curves.luma[v] = 0;
    for (int u = 0; u < 256; ++u) {
        for (int v = 0; v < 256; ++v) {
            curves.chroma[u][v] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(u)};
        }
    }
    const PolarCurvePlanes planes(curves, PolarFlags{false, true}, Level());
    OwnedPlane y(70, 4, 80, Low);
    OwnedPlane u(35, 2, 48, Low);
    OwnedPlane v(35, 2, 40, High);
    planes.Apply(y.Writable(), u.Writable(), v.Writable());
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 35; ++x) {
            ASSERT_EQ(u.At(x, row), High(x, row)) << "U at x " << x << ", row " << row;
            ASSERT_EQ(v.At(x, row), Low(x, row)) << "V at x " << x << ", row " << row;
        }
    }
    for (int x = 0; x < 70; ++x) ASSERT_EQ(y.At(x, 3), Low(x, 3)) << "Y at x " << x;
    EXPECT_TRUE(u.GapsKept());
    EXPECT_TRUE(v.GapsKept());
}

}  // namespace
