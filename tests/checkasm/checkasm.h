// A checkasm-style harness for the kernel tables: every entry of every table
// (kernels/kernel_table.h, histogram/pair_count_kernels.h,
// lut/cube_kernels.h) at every level this processor has, against the plain
// table's entry, on random rows between guards. A mismatch names the kernel,
// the level, the width, the depth and the first differing index; --bench
// times every entry against the plain one.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/kernel_level.h"
#include "tests/support/guarded_row.h"

namespace checkasm {

const char* LevelName(KernelLevel level);

// The widths every row kernel meets: 0 to 200, then rows with odd tails.
std::vector<std::size_t> Widths();

// Random bytes, for rows and guards.
std::vector<std::uint8_t> RandomBytes(std::size_t size, std::mt19937& random);

// Where a kernel writes: over its own source rows, or into rows of their own.
struct Mode {
    bool in_place;
    const char* name;
};
inline constexpr Mode kModes[] = {{true, "in place"}, {false, "source to destination"}};

class Checker {
public:
    Checker(KernelLevel level, bool bench) : level_(level), bench_(bench) {}

    KernelLevel Level() const { return level_; }
    bool Benchmarking() const { return bench_; }

    // Runs `call` (given the rows, sources first, then the rows written
    // unless in place) once on rows of the tested level and once on the same
    // rows with `reference`; compares everything written, guards included,
    // and the sources. Samples may differ by up to `tolerance` levels.
    // Returns false (having said why) on a mismatch.
    using Call = std::function<void(bool tested, const std::vector<std::uint8_t*>& rows)>;
    bool CompareRows(const std::string& kernel, std::size_t width, int depth, const Mode& mode,
                     std::size_t sample_bytes, const std::vector<std::vector<std::uint8_t>>& sources,
                     std::size_t alignment, std::mt19937& random, const Call& call, int tolerance = 0);

    // Records a mismatch found by a check of its own.
    void Fail(const std::string& kernel, const std::string& where);
    // Records a failure unless the plain table's `entry` is `expected`.
    template <typename Kernel>
    void ExpectPlainEntry(const std::string& kernel, Kernel entry, Kernel expected,
                          const std::string& expected_name) {
        if (entry != expected) Fail(kernel, "the plain table's entry is not " + expected_name);
    }
    // Above the plain level, records a failure where the tested table keeps
    // the plain entry.
    template <typename Kernel>
    void ExpectOwnEntry(const std::string& kernel, Kernel tested, Kernel plain) {
        if (level_ != KernelLevel::kPlain && tested == plain)
            Fail(kernel, "the level has no kernel of its own");
    }
    // Both of an entry with a plain kernel of its own: the plain table holds
    // `expected`, and the tested table, above the plain level, the level's own.
    template <typename Kernel>
    void ExpectEntries(const std::string& kernel, Kernel tested, Kernel plain, Kernel expected,
                       const std::string& expected_name) {
        ExpectPlainEntry(kernel, plain, expected, expected_name);
        ExpectOwnEntry(kernel, tested, plain);
    }
    // Counts one case checked.
    void Checked() { ++cases_; }

    // Times `tested` and `plain`, each over `samples` samples, and prints the
    // medians and their ratio.
    void Bench(const std::string& kernel, std::size_t samples, const std::function<void()>& tested,
               const std::function<void()>& plain);

    int Failures() const { return failures_; }
    long long Cases() const { return cases_; }

private:
    KernelLevel level_;
    bool bench_;
    int failures_ = 0;
    long long cases_ = 0;
};

// The checks, by table; each runs every entry of its table.
void CheckCurveKernels(Checker& checker);
void CheckDeepKernels(Checker& checker);
void CheckHistogramKernels(Checker& checker);
void CheckCubeKernels(Checker& checker);

}  // namespace checkasm
