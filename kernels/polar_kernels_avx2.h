// The AVX2 chroma kernel. It gives exactly the bytes of the plain kernels in
// polar_kernels.h and, like them, touches no byte past the row. Built on
// x86-64 only; reached through InitKernels at KernelLevel::kAvx2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/polar_kernels.h"

void ApplyChromaMapToRowsAvx2(const std::uint8_t* u_src, const std::uint8_t* v_src, std::uint8_t* u_dst,
                              std::uint8_t* v_dst, std::size_t width, const ChromaLookupTable& table);
