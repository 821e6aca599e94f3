// Row kernels of the polar curve filter. They know nothing about frames: the
// caller walks the planes and passes one row at a time.
#pragma once

#include <cstdint>

#include "filters/polar_curve_set.h"
#include "matching/curve.h"

// Replaces each of the `width` bytes of `row` by its curve entry.
void ApplyLumaRow(std::uint8_t* row, int width, const Curve& curve);

// Replaces each co-sited pair (u[i], v[i]) by map[u[i]][v[i]]. Both samples
// are read before either is written, so a map may exchange or copy them.
void ApplyChromaRow(std::uint8_t* u, std::uint8_t* v, int width, const ChromaMap& map);
