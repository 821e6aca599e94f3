/*
 * Runs a cube step over each row of a frame. ApplyCubeStep picks the path by layout and sample
 * width; planar rows go straight to the kernels, while packed pixels are split into three short
 * rows, mapped and joined again. The step is only read, and the scratch rows are local to the
 * call.
 */
#include "plugin/cube_step_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

template <typename Sample>
const Sample* SourceRow(const JobPlane& plane, int y) {
    // The byte offset is added before the cast to Sample, as the pitch counts bytes: with a pitch
    // of 4096, row 3 starts 12288 bytes in, for 16-bit samples too. Widening `y` first keeps the
    // product out of int arithmetic.
    return reinterpret_cast<const Sample*>(plane.source +
                                           static_cast<std::ptrdiff_t>(y) * plane.source_pitch);
}

template <typename Sample>
Sample* DestinationRow(const JobPlane& plane, int y) {
    return reinterpret_cast<Sample*>(plane.destination +
                                     static_cast<std::ptrdiff_t>(y) * plane.destination_pitch);
}

// One row of each plane through the step: the kernels take the planes as
// planar RGB stores them, G, B, R, which are channels 1, 0 and 2.
template <typename Sample>
void ApplyPlanarRow(const CubeStep& step, const JobPlanes& planes, int y, std::size_t width) {
    const Sample* const in[3] = {SourceRow<Sample>(planes[1], y), SourceRow<Sample>(planes[0], y),
                                 SourceRow<Sample>(planes[2], y)};
    Sample* const out[3] = {DestinationRow<Sample>(planes[1], y), DestinationRow<Sample>(planes[0], y),
                            DestinationRow<Sample>(planes[2], y)};
    if constexpr (sizeof(Sample) == 1) {
        // Tested before the kernel call because a 1-D cube's step has no grid and a null row8.
        if (step.curves) return ApplyCubeCurves8(in, out, width, *step.curves);
        step.row8(in, out, width, *step.grid);
    } else {
        if (step.curves) return ApplyCubeCurves16(in, out, width, *step.curves);
        step.row16(in, out, width, *step.grid);
    }
}

// Pixels of a packed row split into G, B, R rows a block at a time, on the
// stack, so that every worker has its own.
constexpr std::size_t kPackedBlock = 512;

// A row of 1300 pixels goes through in blocks of 512, 512 and 276, the last starting at byte 4096.
void ApplyPackedRow(const CubeStep& step, const std::uint8_t* source, std::uint8_t* destination,
                    std::size_t width) {
    std::uint8_t rows[3][kPackedBlock];
    const std::uint8_t* const in[3] = {rows[0], rows[1], rows[2]};
    // The same rows as `in`, so the step maps each block in place.
    std::uint8_t* const out[3] = {rows[0], rows[1], rows[2]};
    for (std::size_t start = 0; start < width; start += kPackedBlock) {
        const std::size_t count = std::min(kPackedBlock, width - start);
        const std::uint8_t* pixel = source + 4 * start;
        for (std::size_t x = 0; x < count; ++x) {
            // Bytes 10, 20, 30 of a pixel (B, G, R) land as 20 in rows[0], 10 in rows[1] and 30 in
            // rows[2], the order the kernels take.
            rows[0][x] = pixel[4 * x + 1];
            rows[1][x] = pixel[4 * x + 0];
            rows[2][x] = pixel[4 * x + 2];
        }
        if (step.curves) {
            ApplyCubeCurves8(in, out, count, *step.curves);
        } else {
            step.row8(in, out, count, *step.grid);
        }
        std::uint8_t* written = destination + 4 * start;
        for (std::size_t x = 0; x < count; ++x) {
            written[4 * x + 0] = rows[1][x];
            written[4 * x + 1] = rows[0][x];
            written[4 * x + 2] = rows[2][x];
            // Alpha comes from the source pixel, since the rows never held it. In place this still
            // works, because the three writes before it leave byte 3 alone.
            written[4 * x + 3] = pixel[4 * x + 3];
        }
    }
}

}  // namespace

void ApplyCubeStep(const CubeStep& step, const JobPlanes& planes) noexcept {
    if (step.format.layout == SampleLayout::kPackedRGB32) {
        const JobPlane& plane = planes[0];
        // Four bytes a pixel: 7680 row bytes are 1920 pixels.
        const auto width = static_cast<std::size_t>(plane.row_bytes / 4);
        for (int y = 0; y < plane.height; ++y)
            ApplyPackedRow(step, SourceRow<std::uint8_t>(plane, y), DestinationRow<std::uint8_t>(plane, y),
                           width);
        return;
    }
    // Plane 0 gives the height and width for all three planes, which planar RGB stores at one
    // size.
    const int height = planes[0].height;
    if (step.format.IsDeep()) {
        // Deep samples take two bytes each, so 3840 row bytes are 1920 samples.
        const auto width = static_cast<std::size_t>(planes[0].row_bytes / 2);
        for (int y = 0; y < height; ++y) ApplyPlanarRow<std::uint16_t>(step, planes, y, width);
    } else {
        const auto width = static_cast<std::size_t>(planes[0].row_bytes);
        for (int y = 0; y < height; ++y) ApplyPlanarRow<std::uint8_t>(step, planes, y, width);
    }
}
