// The one place that knows the architecture. HUEMIMIC_X86_64 is 1 where the
// AVX2 kernels exist (their *_avx2.cpp files are built only there) and 0
// elsewhere; the kernel tables test it with `if constexpr`, so the AVX2
// kernels need only be declared on other machines. HUEMIMIC_AVX2 marks the
// functions that use AVX2; only they do, so the rest of the plug-in runs on
// any x86-64. Callers reach them only through a kernel table of
// KernelLevel::kAvx2.
#pragma once

#if defined(__x86_64__)
#define HUEMIMIC_X86_64 1
#define HUEMIMIC_AVX2 __attribute__((target("avx2")))
#else
#define HUEMIMIC_X86_64 0
#endif
