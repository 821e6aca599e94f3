// Chroma inputs that the deep chroma tests and the kernel harness both meet:
// rings and made-up 8-bit chroma histograms to match radius scales from, and the
// (U, V) pairs at the edges of a depth's range.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <utility>
#include <vector>

#include "matching/polar_matching.h"

// Equal mass on every cell whose radius from the neutral point lies in
// [inner, outer], summing to 1.
inline ChromaTable ChromaRing(double inner, double outer) {
    ChromaTable table;
    int cells = 0;
    for (int u = 0; u < 256; ++u) {
        for (int v = 0; v < 256; ++v) {
            const double radius = GridRadius(u - 128, v - 128);
            if (radius >= inner && radius <= outer) table[static_cast<std::size_t>(u)][v] = 1.0, ++cells;
        }
    }
    for (double& value : table.Cells()) value /= cells;
    return table;
}

// 20000 draws around the neutral point with the given spread, normalised.
inline ChromaTable RandomChroma(unsigned seed, double spread) {
    std::mt19937 random(seed);
    std::normal_distribution<double> offset(0.0, spread);
    ChromaTable table;
    for (int i = 0; i < 20000; ++i) {
        const int u = std::clamp(static_cast<int>(std::lround(128 + offset(random))), 0, 255);
        const int v = std::clamp(static_cast<int>(std::lround(128 + offset(random))), 0, 255);
        table[static_cast<std::size_t>(u)][v] += 1.0;
    }
    for (double& cell : table.Cells()) cell /= 20000.0;
    return table;
}

// The neutral point and its neighbours, the corners and edges of the range
// and, below 16 bits, samples with stray high bits (the top level).
inline std::vector<std::pair<int, int>> EdgePairs(int bits) {
    const int top = (1 << bits) - 1, neutral = 1 << (bits - 1);
    std::vector<std::pair<int, int>> edges = {
        {neutral, neutral},
        {neutral + 1, neutral},
        {neutral - 1, neutral + 1},
        {neutral, neutral - 1},
        {0, 0},
        {top, top},
        {0, top},
        {top, 0},
        {0, neutral},
        {neutral, top},
        {top, neutral},
        {1, 1},
        {top - 1, neutral + 1},
    };
    if (bits < 16) {
        for (const int stray : {top + 1, 0xFFFF, top | 0x8000, (top + 1) * 2 + 5})
            edges.insert(edges.end(), {{stray, neutral}, {stray, stray}, {0, stray}});
    }
    return edges;
}
