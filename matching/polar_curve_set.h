// A luma curve and a chroma map. The map holds, for every pair (U, V), the new
// pair, at [U][V]; the filter indexes it with raw sample values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "matching/curve.h"

struct ChromaPair {
    std::uint8_t u;
    std::uint8_t v;
    bool operator==(const ChromaPair&) const = default;
};

class ChromaMap {
public:
    static constexpr std::size_t kSide = 256;

    ChromaMap() : entries_(kSide * kSide, ChromaPair{0, 0}) {}

    ChromaPair* operator[](std::size_t u) { return entries_.data() + u * kSide; }
    const ChromaPair* operator[](std::size_t u) const { return entries_.data() + u * kSide; }
    const ChromaPair* Data() const { return entries_.data(); }

    bool operator==(const ChromaMap&) const = default;

private:
    std::vector<ChromaPair> entries_;
};

struct PolarCurveSet {
    Curve luma{};
    ChromaMap chroma;
};

struct PolarFlags {
    bool luma = true;
    bool chroma = true;
};
