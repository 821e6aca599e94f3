/*
 * Replaces samples in place through lookup tables, luma one by one and chroma as pairs.
 */
#include "filters/polar_kernels.h"

#include <cstddef>

void ApplyLumaRow(std::uint8_t* row, int width, const Curve& curve) {
    for (int i = 0; i < width; ++i) row[i] = curve[row[i]];
}

void ApplyChromaRow(std::uint8_t* u, std::uint8_t* v, int width, const ChromaMap& map) {
    // The map is one flat table indexed (U << 8) | V.
    const ChromaPair* table = map.Data();
    for (int i = 0; i < width; ++i) {
        // For example, U 2 and V 3 give 2 * 256 + 3 = 515.
        const std::size_t index = (static_cast<std::size_t>(u[i]) << 8) | v[i];
        const ChromaPair pair = table[index];
        u[i] = pair.u;
        v[i] = pair.v;
    }
}
