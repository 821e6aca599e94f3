#include "matching/saturation_map.h"

#include <cmath>

#include "matching/chroma_offset.h"

// Each step is one operation rounded on its own; no product is added to
// anything, so no fused multiply-add can form, whatever the compiler flags.
ChromaMap SaturationChromaMap(double gamma, double fixed) {
    ChromaMap map;
    const double reciprocal = 1.0 / fixed;
    for (int row = 0; row < 256; ++row) {
        const int u = row - 128;
        for (int column = 0; column < 256; ++column) {
            const int v = column - 128;
            const double radius = std::sqrt(static_cast<double>(u * u + v * v));
            const double scaled = radius * reciprocal;
            // At the centre (and wherever the power is undefined) this is not
            // a number, and the offsets become 0: the centre maps to itself.
            const double factor = std::pow(scaled, gamma) / scaled;
            map[row][column] = {ChromaSample(RoundChromaOffset(u * factor)),
                                ChromaSample(RoundChromaOffset(v * factor))};
        }
    }
    return map;
}
