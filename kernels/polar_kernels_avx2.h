// The AVX2 chroma kernel. It gives exactly the bytes of the plain kernels in
// polar_kernels.h and, like them, touches no byte past the row. Call it only
// where CpuHasAvx2() is true.
#pragma once

#if defined(__x86_64__)

#include <cstddef>
#include <cstdint>

#include "kernels/polar_kernels.h"

void ApplyChromaMapToRowsAvx2(std::uint8_t* u, std::uint8_t* v, std::size_t width,
                              const ChromaLookupTable& table);

#endif
