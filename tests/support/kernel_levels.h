// Tests of the kernels and of what chooses them run once per kernel level,
// side by side in one program: the plain level everywhere, AVX2 where the
// processor has it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/kernel_level.h"

class KernelLevelTest : public testing::TestWithParam<KernelLevel> {
protected:
    void SetUp() override {
        if (GetParam() == KernelLevel::kAvx2 && !CpuHasAvx2()) GTEST_SKIP() << "this processor has no AVX2";
    }
    KernelLevel Level() const { return GetParam(); }
};

inline std::string KernelLevelName(const testing::TestParamInfo<KernelLevel>& info) {
    return info.param == KernelLevel::kAvx2 ? "Avx2" : "Plain";
}

// Instantiates a suite derived from KernelLevelTest at every level.
#define HUEMIMIC_INSTANTIATE_KERNEL_LEVELS(suite)                                                           \
    INSTANTIATE_TEST_SUITE_P(KernelLevels, suite, testing::Values(KernelLevel::kPlain, KernelLevel::kAvx2), \
                             KernelLevelName)
