// Row kernels of the plane accumulator: each adds one to the 32-bit counter of
// every pair code (first byte + 256 * second byte) of a row and knows nothing
// of frames, planes or pitch. Only the row's own bytes are read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kernel_level.h"

// Counts the `words` pair codes of the 2 * words bytes at `row` into the
// 65536 counters of `table`. This is the plain, portable kernel and the
// reference for the fast ones.
void CountPairsInRow(const std::uint8_t* row, std::size_t words, std::uint32_t* table);

using PairCountKernel = void (*)(const std::uint8_t* row, std::size_t words, std::uint32_t* table);

// The row kernels of the accumulators, filled as the filters' KernelTable is
// (kernels/kernel_table.h; this library sits below that one): the plain
// kernels first, then the AVX2 file overrides those it has.
struct HistogramKernelTable {
    PairCountKernel count_pairs;
};

HistogramKernelTable InitHistogramKernels(KernelLevel level);

// Overrides the entries that have an AVX2 kernel (on x86-64 only).
void InitHistogramKernelsAvx2(HistogramKernelTable& table);
