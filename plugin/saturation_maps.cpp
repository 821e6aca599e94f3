/*
 * Looks up a chroma table by the bits of its two numbers and builds it on the first request.
 */
#include "plugin/saturation_maps.h"

#include "matching/saturation_map.h"

ChromaLookupTable SaturationMaps::Table(double gamma, double fixed) {
    const Key key{std::bit_cast<std::uint64_t>(gamma), std::bit_cast<std::uint64_t>(fixed)};
    // Held while the table is built, so two threads asking for the same power cannot both compute
    // it.
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = tables_.find(key);
    if (found != tables_.end()) return found->second;
    return tables_.emplace(key, ChromaLookupTable(SaturationChromaMap(gamma, fixed))).first->second;
}

std::size_t SaturationMaps::Count() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return tables_.size();
}
