// Marks the functions that use AVX2; only they do, so the rest of the
// plug-in runs on any x86-64. Callers reach them only at KernelLevel::kAvx2.
#pragma once

#if defined(__x86_64__)
#define HUEMIMIC_AVX2 __attribute__((target("avx2")))
#endif
