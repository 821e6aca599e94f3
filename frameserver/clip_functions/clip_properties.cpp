/*
 * Formats a clip's properties for messages and rescales its frame rate in exact 64-bit arithmetic
 * before fitting it back into 32-bit fields.
 */
#include "frameserver/clip_functions/clip_properties.h"

#include <cstdint>
#include <numeric>

#include "frameserver/environment/pixel_types.h"

using namespace avs25;

std::string ClipProperties(const VideoInfo& vi) {
    return std::to_string(vi.width) + "x" + std::to_string(vi.height) + " " + PixelTypeName(vi.pixel_type) +
           ", " + std::to_string(vi.fps_numerator) + "/" + std::to_string(vi.fps_denominator) + " fps, " +
           std::to_string(vi.num_frames) + (vi.num_frames == 1 ? " frame" : " frames");
}

void MultiplyFrameRate(VideoInfo& vi, unsigned multiplier, unsigned divisor) {
    std::uint64_t numerator = std::uint64_t{vi.fps_numerator} * multiplier;
    std::uint64_t denominator = std::uint64_t{vi.fps_denominator} * divisor;
    const std::uint64_t common = std::gcd(numerator, denominator);
    if (common > 1) numerator /= common, denominator /= common;
    unsigned shift = 0;
    // Counts the halvings that bring both terms below 2^31; one shift for both keeps their ratio.
    for (std::uint64_t top = numerator | denominator; top & 0xFFFFFFFF80000000ULL; top >>= 1) ++shift;
    if (shift > 0) {
        // Half of the divisor, added so that the shift rounds to nearest: 3000000000/1001 needs
        // one shift and becomes 1500000000/501.
        const std::uint64_t round = std::uint64_t{1} << (shift - 1);
        numerator = (numerator + round) >> shift;
        denominator = (denominator + round) >> shift;
    }
    vi.fps_numerator = static_cast<unsigned>(numerator);
    vi.fps_denominator = static_cast<unsigned>(denominator);
}
