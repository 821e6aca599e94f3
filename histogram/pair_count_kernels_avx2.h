// The AVX2 pair counting kernel. It leaves exactly the counts of the plain
// kernel in pair_count_kernels.h and, like it, reads no byte past the row.
// Call it only where CpuHasAvx2() is true.
#pragma once

#if defined(__x86_64__)

#include <cstddef>
#include <cstdint>

void CountPairsInRowAvx2(const std::uint8_t* row, std::size_t words, std::uint32_t* table);

#endif
