// Which instruction sets the kernels may use on this machine. Accumulators,
// plane loops and filters take a level in their constructor (by default
// ChooseKernelLevel()) and keep the kernels it selects; nothing is cached in
// a global.
#pragma once

enum class KernelLevel { kPlain, kAvx2 };

// True when the processor and the operating system both support AVX2.
// Always false on other architectures than x86-64.
bool CpuHasAvx2();

// True when the environment variable HUEMIMIC_NO_SIMD is set to anything but
// "" or "0": it forces the plain kernels, to compare their output and speed
// with the fast ones.
bool SimdDisabledByEnvironment();

// The widest kernel level allowed here: kPlain when SIMD is disabled or the
// processor lacks AVX2.
KernelLevel ChooseKernelLevel();
