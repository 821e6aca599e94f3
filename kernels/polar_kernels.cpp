#include "kernels/polar_kernels.h"

#include <bit>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// The map is one flat table indexed (U << 8) | V.
std::size_t PairIndex(std::size_t u, std::size_t v) { return (u << 8) | v; }

constexpr std::size_t kStep = 8;  // pairs per step: one 64-bit word of each plane

void ApplyPairsOneByOne(const std::uint8_t* u_src, const std::uint8_t* v_src, std::uint8_t* u_dst,
                        std::uint8_t* v_dst, std::size_t width, const ChromaPair* table) {
    for (std::size_t i = 0; i < width; ++i) {
        const ChromaPair pair = table[PairIndex(u_src[i], v_src[i])];
        u_dst[i] = pair.u;
        v_dst[i] = pair.v;
    }
}

}  // namespace

ChromaLookupTable::ChromaLookupTable(const ChromaMap& map) {
    std::vector<ChromaPair> pairs;
    pairs.reserve(ChromaMap::kSide * ChromaMap::kSide + 1);
    pairs.assign(map.Data(), map.Data() + ChromaMap::kSide * ChromaMap::kSide);
    pairs.push_back(ChromaPair{0, 0});
    pairs_ = std::make_shared<const std::vector<ChromaPair>>(std::move(pairs));
}

void ApplyChromaMapToRows(const std::uint8_t* u_src, const std::uint8_t* v_src, std::uint8_t* u_dst,
                          std::uint8_t* v_dst, std::size_t width, const ChromaLookupTable& table) {
    const ChromaPair* pairs = table.Pairs();
    if constexpr (std::endian::native != std::endian::little) {
        ApplyPairsOneByOne(u_src, v_src, u_dst, v_dst, width, pairs);
        return;
    }
    std::size_t i = 0;
    // Eight U and eight V samples come in as one word each and leave as one
    // word each, after all eight lookups: byte loads and stores around every
    // lookup (which the compiler must keep in order, as a byte store may
    // alias the table) cost about twice as much.
    for (; i + kStep <= width; i += kStep) {
        std::uint64_t in_u = 0;
        std::uint64_t in_v = 0;
        std::memcpy(&in_u, u_src + i, kStep);
        std::memcpy(&in_v, v_src + i, kStep);
        std::uint64_t out_u = 0;
        std::uint64_t out_v = 0;
        for (unsigned k = 0; k < kStep; ++k) {
            const unsigned shift = 8 * k;
            const ChromaPair pair = pairs[PairIndex((in_u >> shift) & 0xFF, (in_v >> shift) & 0xFF)];
            out_u |= std::uint64_t{pair.u} << shift;
            out_v |= std::uint64_t{pair.v} << shift;
        }
        std::memcpy(u_dst + i, &out_u, kStep);
        std::memcpy(v_dst + i, &out_v, kStep);
    }
    ApplyPairsOneByOne(u_src + i, v_src + i, u_dst + i, v_dst + i, width - i, pairs);
}

void ApplyChromaMapToRowsReference(std::uint8_t* u, std::uint8_t* v, std::size_t width,
                                   const ChromaMap& map) {
    for (std::size_t i = 0; i < width; ++i) {
        const ChromaPair pair = map[u[i]][v[i]];
        u[i] = pair.u;
        v[i] = pair.v;
    }
}
