/*
 * Checks kernels against their plain counterparts and optionally times them. For each level the
 * processor supports, main makes a Checker and passes it through the four table checks, which use
 * it to compare rows, record failures and run benchmarks. A comparison gives both kernels
 * identical guarded rows and then looks at everything in them, sources and guards included.
 * Failures are printed as they occur and do not stop the run; their sum decides the exit status.
 */
#include "tests/checkasm/checkasm.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace checkasm {

const char* LevelName(KernelLevel level) { return level == KernelLevel::kAvx2 ? "avx2" : "plain"; }

std::vector<std::size_t> Widths() {
    std::vector<std::size_t> widths;
    // Consecutive widths meet every tail length of a vector loop: 32 to 63, for example, leave 0
    // to 31 samples after one step of 32. Width 0 checks that nothing is written.
    for (std::size_t width = 0; width <= 200; ++width) widths.push_back(width);
    // A 1080p chroma row, a luma row and a 4K row, each with an odd tail.
    for (std::size_t width : {960 + 31, 1920 + 13, 3840 + 127}) widths.push_back(width);
    return widths;
}

std::vector<std::uint8_t> RandomBytes(std::size_t size, std::mt19937& random) {
    // The distribution is over int because the standard does not allow uint8_t as its type.
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(random));
    return bytes;
}

namespace {

// The sample of `bytes` at byte i (little-endian for two-byte samples).
int SampleAt(const std::vector<std::uint8_t>& bytes, std::size_t i, std::size_t sample_bytes) {
    // Steps back to the sample's first byte, so byte 7 of two-byte samples starts at 6. The index
    // counts from the front guard, so this matches the row's samples only if kGuardBytes is a
    // multiple of sample_bytes.
    const std::size_t start = i - i % sample_bytes;
    int value = 0;
    for (std::size_t b = 0; b < sample_bytes && start + b < bytes.size(); ++b)
        value |= bytes[start + b] << (8 * b);
    return value;
}

// The first sample of two rows (guards included) that differs by more than
// the tolerance, as an index into the row (negative or past the width in a
// guard), or "" when none does.
std::string FirstDifferingIndex(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want,
                                std::size_t sample_bytes, std::size_t width, int tolerance) {
    for (std::size_t i = 0; i < got.size(); i += 1) {
        if (got[i] == want[i]) continue;
        const long long offset = static_cast<long long>(i) - static_cast<long long>(kGuardBytes);
        const bool guard = offset < 0 || offset >= static_cast<long long>(width * sample_bytes);
        // Whole samples are compared, not bytes: 0x00FF and 0x0100 differ by one level although
        // their low bytes differ by 255.
        const int a = SampleAt(got, i, sample_bytes), b = SampleAt(want, i, sample_bytes);
        // The tolerance applies to samples of the row alone; in a guard any changed byte is a
        // mismatch.
        if (!guard && std::abs(a - b) <= tolerance) {
            // Moves to the sample's last byte, and the loop's increment then reaches the next
            // sample: from byte 6 of two-byte samples to 7, then 8.
            i += sample_bytes - 1 - i % sample_bytes;
            continue;
        }
        // Negative offsets round away from zero, so with two-byte samples -1 and -2 give index -1
        // and -3 gives -2. Plain division would turn -1 into 0, the row's first sample.
        const long long index = offset >= 0 ? offset / static_cast<long long>(sample_bytes)
                                            : -((-offset + static_cast<long long>(sample_bytes) - 1) /
                                                static_cast<long long>(sample_bytes));
        std::ostringstream text;
        text << "first differing index " << index << (guard ? " (a guard)" : "") << ": " << a
             << " from the kernel, " << b << " from the plain one";
        return text.str();
    }
    return "";
}

}  // namespace

bool Checker::CompareRows(const std::string& kernel, std::size_t width, int depth, const Mode& mode,
                          std::size_t sample_bytes, const std::vector<std::vector<std::uint8_t>>& sources,
                          std::size_t alignment, std::mt19937& random, const Call& call, int tolerance) {
    ++cases_;
    // Rows written: the sources themselves, or rows of garbage, so that a
    // sample the kernel fails to write shows.
    std::vector<std::vector<std::uint8_t>> contents = sources;
    if (!mode.in_place) {
        for (const auto& source : sources) contents.push_back(RandomBytes(source.size(), random));
    }
    std::vector<GuardedRow> tested, plain;
    // The start is rounded down to a whole sample. With alignment 5 and two-byte samples, rows 0,
    // 1 and 2 start at 4, 10 and 16, as long as the sums 5, 11 and 17 stay below kAlignments.
    for (std::size_t r = 0; r < contents.size(); ++r) {
        // Rows start at different distances from a cache line, in steps of a sample.
        const std::size_t at = (alignment + r * 3 * sample_bytes) % kAlignments / sample_bytes * sample_bytes;
        // Both sets get the same bytes at the same offset, garbage included, so a sample that only
        // one of the kernels writes shows as a difference.
        tested.emplace_back(contents[r], at);
        plain.emplace_back(contents[r], at);
    }
    const auto run = [&](std::vector<GuardedRow>& rows, bool is_tested) {
        std::vector<std::uint8_t*> pointers;
        for (GuardedRow& row : rows) pointers.push_back(row.Row());
        // Poisoning lasts only for the call and is lifted before Contents reads the rows back.
        for (GuardedRow& row : rows) row.Poison(true);
        call(is_tested, pointers);
        for (GuardedRow& row : rows) row.Poison(false);
    };
    run(tested, true);
    run(plain, false);
    for (std::size_t r = 0; r < contents.size(); ++r) {
        const std::vector<std::uint8_t> got = tested[r].Contents(), want = plain[r].Contents();
        if (got == want) continue;
        const std::string difference = FirstDifferingIndex(got, want, sample_bytes, width, tolerance);
        // The rows differ, but only within the tolerance, so this is no failure.
        if (difference.empty()) continue;
        std::ostringstream where;
        where << "width " << width << ", depth " << depth << ", " << mode.name << ", row " << r
              << (r < sources.size() ? " (a source)" : "") << ", alignment " << alignment << ": "
              << difference;
        Fail(kernel, where.str());
        // Stops at the first bad row, so a case adds at most one failure.
        return false;
    }
    return true;
}

void Checker::Fail(const std::string& kernel, const std::string& where) {
    // Cases are counted elsewhere, by CompareRows and Checked, so a check that calls this directly
    // adds no case.
    ++failures_;
    std::printf("FAIL %s %s: %s\n", LevelName(level_), kernel.c_str(), where.c_str());
}

void Checker::Bench(const std::string& kernel, std::size_t samples, const std::function<void()>& tested,
                    const std::function<void()>& plain) {
    if (!bench_) return;
    // Runs alternate between the two, so that a change of load meets both.
    constexpr int kRuns = 15;
    std::vector<double> tested_ns, plain_ns;
    const auto time = [](const std::function<void()>& f) {
        const auto start = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    };
    for (int run = 0; run < kRuns; ++run) {
        tested_ns.push_back(time(tested));
        plain_ns.push_back(time(plain));
    }
    std::sort(tested_ns.begin(), tested_ns.end());
    std::sort(plain_ns.begin(), plain_ns.end());
    // The median, entry 7 of 15 sorted times, keeps a few interrupted runs from shifting the
    // result. `samples` must not be 0.
    const double t = tested_ns[kRuns / 2] / static_cast<double>(samples);
    const double p = plain_ns[kRuns / 2] / static_cast<double>(samples);
    // The last figure is plain time over kernel time: 2.0 ns against 0.5 ns prints 4.00x, and
    // below 1 the kernel is the slower one.
    std::printf("bench %-6s %-28s %8.3f ns/sample, plain %8.3f ns/sample, %5.2fx\n", LevelName(level_),
                kernel.c_str(), t, p, p / t);
}

}  // namespace checkasm

int main(int argc, char** argv) {
    bool bench = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--bench") == 0) {
            bench = true;
        } else {
            std::fprintf(stderr, "checkasm: unknown argument '%s' (the only one is --bench)\n", argv[i]);
            return 2;
        }
    }
    std::vector<KernelLevel> levels{KernelLevel::kPlain};
    // Added only when the processor has AVX2, since running such instructions without it would end
    // the program.
    if (CpuHasAvx2()) levels.push_back(KernelLevel::kAvx2);
    int failures = 0;
    for (const KernelLevel level : levels) {
        // A new Checker for each level keeps the printed counts separate, while `failures` adds up
        // over the levels.
        checkasm::Checker checker(level, bench);
        checkasm::CheckCurveKernels(checker);
        checkasm::CheckDeepKernels(checker);
        checkasm::CheckHistogramKernels(checker);
        checkasm::CheckCubeKernels(checker);
        std::printf("%s: %lld cases, %d failed\n", checkasm::LevelName(level), checker.Cases(),
                    checker.Failures());
        failures += checker.Failures();
    }
    if (!CpuHasAvx2()) std::printf("this processor has no AVX2: only the plain kernels were checked\n");
    // The count itself is not returned: POSIX systems keep only the low 8 bits of an exit status,
    // so 256 failures would read as success.
    return failures == 0 ? 0 : 1;
}
