// Row kernels of the polar curve filter. They know nothing about frames: the
// caller walks the planes and passes one row at a time. (The Y plane goes
// through the channel filters' ApplyCurveToRow.)
#pragma once

#include <cstddef>
#include <cstdint>

#include "filters/polar_curve_set.h"

// Replaces each co-sited pair (u[i], v[i]) by map[u[i]][v[i]]. Both samples
// are read before either is written, so a map may exchange or copy them.
void ApplyChromaMapToRows(std::uint8_t* u, std::uint8_t* v, std::size_t width, const ChromaMap& map);

// The plain one-pair-at-a-time loop: the reference the kernel above is
// tested against.
void ApplyChromaMapToRowsReference(std::uint8_t* u, std::uint8_t* v, std::size_t width, const ChromaMap& map);
