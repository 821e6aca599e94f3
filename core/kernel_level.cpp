#include "core/kernel_level.h"

#include <cstdlib>
#include <cstring>

#include "core/avx2.h"

bool CpuHasAvx2() {
#if HUEMIMIC_X86_64
    // The check also needs the OS to save the upper halves of the vector
    // registers; the compiler's runtime tests that with XGETBV.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

bool SimdDisabledByEnvironment() {
    const char* value = std::getenv("HUEMIMIC_NO_SIMD");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

KernelLevel ChooseKernelLevel() {
    if (SimdDisabledByEnvironment()) return KernelLevel::kPlain;
    return CpuHasAvx2() ? KernelLevel::kAvx2 : KernelLevel::kPlain;
}
