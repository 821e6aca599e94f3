// SaturationGamma's chroma tables, each made once per distinct (gamma, fixed)
// in a script environment (a VapourSynth core) and shared by every filter
// made from it: a chain of calls with one power computes and holds one table
// of 65,536 pairs instead of one per call. Each host keeps one of these for
// as long as its environment lives; the tables themselves live on in the
// filters that hold them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "kernels/polar_kernels.h"

class SaturationMaps {
public:
    // The table of the power, made on the first call with these numbers.
    // Creators of several threads may ask at once.
    ChromaLookupTable Table(double gamma, double fixed);
    // How many distinct tables have been made.
    std::size_t Count() const;

private:
    // The numbers' bits, so that a NaN is a key like any other.
    using Key = std::pair<std::uint64_t, std::uint64_t>;

    mutable std::mutex mutex_;
    std::map<Key, ChromaLookupTable> tables_;
};
