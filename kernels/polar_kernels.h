// Row kernels of the polar curve filter, from source rows to destination
// rows (the same rows when mapping in place). They know nothing about frames:
// the caller walks the planes and passes one row at a time. (The Y plane goes
// through the channel filters' curve row kernels.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "matching/polar_curve_set.h"

// A chroma map laid out for the row kernels: the pair for (u, v) at
// u * 256 + v, then one spare pair, so that a four-byte read at the last
// pair stays inside the table. The table never changes once made, so copies
// share it: filters made from one table (a chain of SaturationGamma with one
// power) hold one 128 KiB table between them.
class ChromaLookupTable {
public:
    explicit ChromaLookupTable(const ChromaMap& map);

    const ChromaPair* Pairs() const { return pairs_->data(); }

private:
    std::shared_ptr<const std::vector<ChromaPair>> pairs_;
};

// Writes the table's pair for each co-sited source pair (u_src[i], v_src[i]),
// i < width, to (u_dst[i], v_dst[i]). Both samples are read before either is
// written, so in place (u_src == u_dst, v_src == v_dst) a map may exchange or
// copy them. No byte past a row's width is touched.
using ChromaRowKernel = void (*)(const std::uint8_t* u_src, const std::uint8_t* v_src, std::uint8_t* u_dst,
                                 std::uint8_t* v_dst, std::size_t width, const ChromaLookupTable& table);

// The portable kernel: eight pairs per step in 64-bit words.
void ApplyChromaMapToRows(const std::uint8_t* u_src, const std::uint8_t* v_src, std::uint8_t* u_dst,
                          std::uint8_t* v_dst, std::size_t width, const ChromaLookupTable& table);

// The plain one-pair-at-a-time loop on the map itself, in place: the
// reference every kernel is tested against.
void ApplyChromaMapToRowsReference(std::uint8_t* u, std::uint8_t* v, std::size_t width, const ChromaMap& map);
