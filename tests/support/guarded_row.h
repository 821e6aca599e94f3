// Rows between guard bytes, for the tests of the row kernels. A row sits at a
// chosen distance from a 64-byte boundary; under AddressSanitizer the guards
// are poisoned while a kernel runs, as the pitch gaps of host frames are, so
// even a read of them stops the run; elsewhere a changed guard shows when the
// contents are compared.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HUEMIMIC_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define HUEMIMIC_TEST_ASAN 1
#endif
#ifdef HUEMIMIC_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

inline constexpr std::size_t kGuardBytes = 64;
inline constexpr std::size_t kAlignments = 64;

class GuardedRow {
public:
    // `contents` is a guard of kGuardBytes, the row, and another guard; the
    // row starts `alignment` bytes past a 64-byte boundary.
    GuardedRow(const std::vector<std::uint8_t>& contents, std::size_t alignment)
        : storage_(contents.size() + 2 * kAlignments),
          size_(contents.size()),
          width_(contents.size() - 2 * kGuardBytes) {
        const auto address = reinterpret_cast<std::uintptr_t>(storage_.data());
        base_ = (kAlignments - address % kAlignments) % kAlignments + alignment % kAlignments;
        std::copy(contents.begin(), contents.end(), storage_.begin() + static_cast<std::ptrdiff_t>(base_));
    }

    std::uint8_t* Row() { return storage_.data() + base_ + kGuardBytes; }
    std::size_t Width() const { return width_; }

    void Poison(bool on) {
#ifdef HUEMIMIC_TEST_ASAN
        if (on) {
            const std::size_t row_end = base_ + kGuardBytes + width_;
            ASAN_POISON_MEMORY_REGION(storage_.data(), base_ + kGuardBytes);
            ASAN_POISON_MEMORY_REGION(storage_.data() + row_end, storage_.size() - row_end);
        } else {
            ASAN_UNPOISON_MEMORY_REGION(storage_.data(), storage_.size());
        }
#else
        (void)on;
#endif
    }

    // Runs kernel(row, width) with the guards poisoned.
    template <typename Kernel>
    void Run(const Kernel& kernel) {
        Poison(true);
        kernel(Row(), width_);
        Poison(false);
    }

    // The guards and the row.
    std::vector<std::uint8_t> Contents() const {
        const auto begin = storage_.begin() + static_cast<std::ptrdiff_t>(base_);
        return {begin, begin + static_cast<std::ptrdiff_t>(size_)};
    }

private:
    std::vector<std::uint8_t> storage_;
    std::size_t size_;
    std::size_t width_;
    std::size_t base_ = 0;
};

// Where the contents of two guarded rows (a kernel's and the reference's)
// first differ, said relative to the row; "equal" when they do not.
inline std::string FirstDifference(const std::vector<std::uint8_t>& got,
                                   const std::vector<std::uint8_t>& want) {
    const std::size_t width = got.size() - 2 * kGuardBytes;
    for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) {
        if (got[i] == want[i]) continue;
        const auto offset = static_cast<long long>(i) - static_cast<long long>(kGuardBytes);
        std::ostringstream text;
        text << "first difference at row offset " << offset
             << (offset < 0 || offset >= static_cast<long long>(width) ? " (a guard byte)" : "") << ": "
             << int{got[i]} << " from the kernel, " << int{want[i]} << " from the reference";
        return text.str();
    }
    return got.size() == want.size() ? "equal" : "different sizes";
}
