// The polar histogram: a luma distribution and the joint distribution of
// co-sited chroma pairs, a 256 x 256 table indexed [U][V]. The table lives on
// the heap (512 KiB) but is copied as a value.
#pragma once

#include <cstddef>
#include <vector>

#include "histogram/channel_histogram.h"

class ChromaTable {
public:
    static constexpr std::size_t kSide = 256;
    static constexpr std::size_t kCells = kSide * kSide;

    ChromaTable() : cells_(kCells, 0.0) {}

    // Row u (the U value); index it with the V value.
    double* operator[](std::size_t u) { return cells_.data() + u * kSide; }
    const double* operator[](std::size_t u) const { return cells_.data() + u * kSide; }

    // All cells, row 0 first, each row from column 0.
    std::vector<double>& Cells() { return cells_; }
    const std::vector<double>& Cells() const { return cells_; }

    bool operator==(const ChromaTable&) const = default;

private:
    std::vector<double> cells_;
};

struct PolarHistogram {
    PolarHistogram() = default;
    PolarHistogram(Distribution luma_part, ChromaTable chroma_part)
        : luma(luma_part), chroma(std::move(chroma_part)) {}

    Distribution luma{};
    ChromaTable chroma;
};
