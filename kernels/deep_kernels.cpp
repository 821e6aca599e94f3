#include "kernels/deep_kernels.h"

#include <algorithm>
#include <cmath>

#include "matching/chroma_offset.h"

namespace {

template <typename Scale>
inline void ScaleRowOf(const std::uint16_t* u_src, const std::uint16_t* v_src, std::uint16_t* u_dst,
                       std::uint16_t* v_dst, int width, int bits, const Scale& scale) {
    const int top = (1 << bits) - 1;
    const int neutral = 1 << (bits - 1);
    const int lowest = -neutral, highest = neutral - 1;
    // Squares of offsets of `bits` in the units of 8-bit offsets (exact).
    const double unit = std::ldexp(1.0, -2 * (bits - 8));
    for (int x = 0; x < width; ++x) {
        const int u = std::min<int>(u_src[x], top) - neutral;
        const int v = std::min<int>(v_src[x], top) - neutral;
        const std::int64_t square = std::int64_t{u} * u + std::int64_t{v} * v;
        if (square == 0) {
            u_dst[x] = v_dst[x] = static_cast<std::uint16_t>(neutral);
            continue;
        }
        const double s = scale(static_cast<double>(square) * unit);
        u_dst[x] = static_cast<std::uint16_t>(RoundOffsetWithin(u * s, lowest, highest) + neutral);
        v_dst[x] = static_cast<std::uint16_t>(RoundOffsetWithin(v * s, lowest, highest) + neutral);
    }
}

// In place, the rows are read through the pointers they are written by: two
// pointers less to keep, which measured 4 to 7 % faster in the plain loops.
template <typename Scale>
void ScaleRow(const std::uint16_t* u_src, const std::uint16_t* v_src, std::uint16_t* u_dst,
              std::uint16_t* v_dst, int width, int bits, const Scale& scale) {
    if (u_src == u_dst && v_src == v_dst) {
        ScaleRowOf(u_dst, v_dst, u_dst, v_dst, width, bits, scale);
    } else {
        ScaleRowOf(u_src, v_src, u_dst, v_dst, width, bits, scale);
    }
}

}  // namespace

DeepCurveTable::DeepCurveTable(const DeepCurve& curve) {
    std::vector<std::uint16_t> entries;
    entries.reserve(curve.size() + 1);
    entries.assign(curve.begin(), curve.end());
    entries.push_back(0);
    top_ = curve.empty() ? 0 : static_cast<std::uint32_t>(curve.size() - 1);
    entries_ = std::make_shared<const std::vector<std::uint16_t>>(std::move(entries));
}

void ApplyDeepCurveToRow(const std::uint16_t* src, std::uint16_t* dst, std::size_t width,
                         const DeepCurveTable& curve) {
    const std::uint16_t* table = curve.Entries();
    const std::uint32_t top = curve.Top();
    // Unrolling as the 8-bit kernel does measured faster at -O3 but a third
    // slower at -O2 (g++ 12 keeps the step's samples on the stack).
    for (std::size_t x = 0; x < width; ++x) dst[x] = table[std::min<std::uint32_t>(src[x], top)];
}

void ScaleChromaRow(const std::uint16_t* u_src, const std::uint16_t* v_src, std::uint16_t* u_dst,
                    std::uint16_t* v_dst, int width, int bits, const SaturationRadiusScale& scale) {
    ScaleRow(u_src, v_src, u_dst, v_dst, width, bits, scale);
}

void ScaleChromaRow(const std::uint16_t* u_src, const std::uint16_t* v_src, std::uint16_t* u_dst,
                    std::uint16_t* v_dst, int width, int bits, const MatchedRadiusScale& scale) {
    ScaleRow(u_src, v_src, u_dst, v_dst, width, bits, scale);
}
