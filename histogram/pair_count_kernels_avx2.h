// The AVX2 pair counting kernel. It leaves exactly the counts of the plain
// kernel in pair_count_kernels.h and, like it, reads no byte past the row.
// Built on x86-64 only; reached through InitHistogramKernels at
// KernelLevel::kAvx2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "histogram/pair_count_kernels.h"

void CountPairsInRowAvx2(const std::uint8_t* row, std::size_t words, std::uint32_t* table);
