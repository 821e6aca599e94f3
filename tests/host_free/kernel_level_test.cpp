/*
 * Checks that the kernel level follows the processor's AVX2 support unless an environment variable
 * disables SIMD, and that the AVX2 query agrees with the flags Linux lists. Each case sets the
 * variable through a ScopedEnvironment before asking for the level, and its end restores the old
 * state for the next.
 */
#include "core/kernel_level.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/avx2.h"

namespace {

// Sets or clears an environment variable for one scope and puts back what
// was there.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied before Set runs, because setenv may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        Set(value);
    }
    ~ScopedEnvironment() { Set(old_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void Set(const std::optional<std::string>& value) {
        if (value) {
            setenv(name_, value->c_str(), 1);
        } else {
            // No value means unset, which differs from set but empty; the cases below try both.
            unsetenv(name_);
        }
    }
    const char* name_;
    std::optional<std::string> old_;
};

TEST(KernelChoice, FollowsTheProcessorUnlessSimdIsDisabled) {
    const KernelLevel native = CpuHasAvx2() ? KernelLevel::kAvx2 : KernelLevel::kPlain;
    struct Case {
        std::optional<std::string> value;
        bool disabled;
    };
    const std::vector<Case> cases = {
        {std::nullopt, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true},
    };
    for (const Case& c : cases) {
        const ScopedEnvironment scope("HUEMIMIC_NO_SIMD", c.value);
        const std::string context =
            c.value ? "HUEMIMIC_NO_SIMD='" + *c.value + "'" : "HUEMIMIC_NO_SIMD unset";
        EXPECT_EQ(SimdDisabledByEnvironment(), c.disabled) << context;
        EXPECT_EQ(ChooseKernelLevel(), c.disabled ? KernelLevel::kPlain : native) << context;
    }
}

// The processor query against what the kernel reports.
TEST(KernelChoice, Avx2QueryAgreesWithProcCpuinfo) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    if (!cpuinfo) GTEST_SKIP() << "no /proc/cpuinfo";
    std::string line;
    std::optional<bool> listed;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) != 0) continue;
        // The added space lets the flag match at the end of the line too, and the spaces round the
        // name keep longer flag names from matching.
        listed = (line + " ").find(" avx2 ") != std::string::npos;
        break;
    }
    if (!listed) GTEST_SKIP() << "/proc/cpuinfo lists no flags";
#if HUEMIMIC_X86_64
    EXPECT_EQ(CpuHasAvx2(), *listed);
#else
    EXPECT_FALSE(CpuHasAvx2());
#endif
}

}  // namespace
