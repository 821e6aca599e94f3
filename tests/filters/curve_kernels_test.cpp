#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/kernel_level.h"
#include "filters/curve_kernels.h"
#include "matching/match_curve.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CURVE_KERNELS_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CURVE_KERNELS_TEST_ASAN 1
#endif
#ifdef CURVE_KERNELS_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr std::size_t kGuardBytes = 64;
constexpr std::size_t kAlignments = 64;
constexpr std::uint32_t kBaseSeed = 0x6b65726e;

ChannelFlags FlagsFromMask(int mask) { return {(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0}; }

// A row at a chosen distance from a 64-byte boundary, between guard bytes.
// Under AddressSanitizer the guards are poisoned while a kernel runs, as the
// pitch gaps of host frames are, so even a read of them stops the run;
// elsewhere a changed guard shows when the contents are compared.
class GuardedRow {
public:
    // `contents` is a guard of kGuardBytes, the row, and another guard.
    GuardedRow(const std::vector<std::uint8_t>& contents, std::size_t alignment)
        : storage_(contents.size() + 2 * kAlignments), size_(contents.size()),
          width_(contents.size() - 2 * kGuardBytes) {
        const auto address = reinterpret_cast<std::uintptr_t>(storage_.data());
        base_ = (kAlignments - address % kAlignments) % kAlignments + alignment;
        std::copy(contents.begin(), contents.end(), storage_.begin() + static_cast<std::ptrdiff_t>(base_));
    }

    template <typename Kernel>
    void Run(const Kernel& kernel) {
        Poison(true);
        kernel(storage_.data() + base_ + kGuardBytes, width_);
        Poison(false);
    }

    std::vector<std::uint8_t> Contents() const {
        const auto begin = storage_.begin() + static_cast<std::ptrdiff_t>(base_);
        return {begin, begin + static_cast<std::ptrdiff_t>(size_)};
    }

private:
    void Poison(bool on) {
#ifdef CURVE_KERNELS_TEST_ASAN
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

    std::vector<std::uint8_t> storage_;
    std::size_t size_;
    std::size_t width_;
    std::size_t base_ = 0;
};

// Where the contents of a fast and a plain run first differ, said relative
// to the row.
std::string FirstDifference(const std::vector<std::uint8_t>& fast, const std::vector<std::uint8_t>& plain) {
    const std::size_t width = fast.size() - 2 * kGuardBytes;
    for (std::size_t i = 0; i < fast.size(); ++i) {
        if (fast[i] == plain[i]) continue;
        const auto offset = static_cast<long long>(i) - static_cast<long long>(kGuardBytes);
        std::ostringstream text;
        text << "first difference at row offset " << offset
             << (offset < 0 || offset >= static_cast<long long>(width) ? " (a guard byte)" : "") << ": "
             << int{fast[i]} << " from the fast kernel, " << int{plain[i]} << " from the plain one";
        return text.str();
    }
    return "no difference";
}

std::vector<std::uint8_t> RandomBytes(std::size_t size, std::mt19937& random) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(random));
    return bytes;
}

ChannelCurveSet RandomCurves(std::mt19937& random) {
    std::uniform_int_distribution<int> byte(0, 255);
    ChannelCurveSet curves{};
    for (Curve& curve : curves) {
        for (auto& entry : curve) entry = static_cast<std::uint8_t>(byte(random));
    }
    return curves;
}

std::vector<std::size_t> Widths() {
    std::vector<std::size_t> widths;
    for (std::size_t width = 0; width <= 200; ++width) widths.push_back(width);
    // A 1080p chroma row, a luma row, an RGB32 row, each with an odd tail.
    for (std::size_t width : {960 + 31, 1920 + 1, 7680 + 127}) widths.push_back(width);
    return widths;
}

struct FastKernel {
    std::string name;
    CurveRowKernel row = nullptr;
    PixelRowKernel pixels = nullptr;
    PixelRowKernel plain_pixels = nullptr;
};

// The fast kernels as the filters get them: through the selectors.
std::vector<FastKernel> Avx2Kernels() {
    std::vector<FastKernel> kernels = {{"byte lookup", SelectCurveRowKernel(KernelLevel::kAvx2), nullptr, nullptr}};
    for (int mask = 0; mask < 8; ++mask) {
        const ChannelFlags flags = FlagsFromMask(mask);
        kernels.push_back({"pixel kernel, flags " + std::to_string(mask), nullptr,
                           SelectPixelRowKernel(flags, KernelLevel::kAvx2), SelectPixelRowKernel(flags)});
    }
    return kernels;
}

#if defined(__x86_64__)
TEST(FastCurveKernels, AreNotThePlainOnes) {
    EXPECT_NE(SelectCurveRowKernel(KernelLevel::kAvx2), SelectCurveRowKernel(KernelLevel::kPlain));
    EXPECT_EQ(SelectCurveRowKernel(KernelLevel::kPlain), &ApplyCurveToRow);
    for (int mask = 0; mask < 8; ++mask) {
        const ChannelFlags flags = FlagsFromMask(mask);
        EXPECT_NE(SelectPixelRowKernel(flags, KernelLevel::kAvx2), SelectPixelRowKernel(flags)) << "flags " << mask;
        EXPECT_EQ(SelectPixelRowKernel(flags, KernelLevel::kPlain), SelectPixelRowKernel(flags)) << "flags " << mask;
    }
}
#endif

// Each fast kernel against the plain one on random rows and random curves,
// at every width up to 200 and a few long ones, starting at every distance
// from a 64-byte boundary.
TEST(FastCurveKernels, MatchThePlainKernelsOnRandomRows) {
    if (!CpuHasAvx2()) GTEST_SKIP() << "this processor has no AVX2";
    const std::vector<FastKernel> kernels = Avx2Kernels();
    for (std::size_t width : Widths()) {
        for (std::size_t alignment = 0; alignment < kAlignments; ++alignment) {
            const std::uint32_t seed = kBaseSeed + static_cast<std::uint32_t>(width * kAlignments + alignment);
            std::mt19937 random(seed);
            const ChannelCurveSet curves = RandomCurves(random);
            const std::vector<std::uint8_t> contents = RandomBytes(kGuardBytes + width + kGuardBytes, random);
            for (const FastKernel& kernel : kernels) {
                GuardedRow fast(contents, alignment);
                GuardedRow plain(contents, alignment);
                if (kernel.row != nullptr) {
                    fast.Run([&](std::uint8_t* row, std::size_t n) { kernel.row(row, n, curves[1]); });
                    plain.Run([&](std::uint8_t* row, std::size_t n) { ApplyCurveToRow(row, n, curves[1]); });
                } else {
                    fast.Run([&](std::uint8_t* row, std::size_t n) { kernel.pixels(row, n, curves); });
                    plain.Run([&](std::uint8_t* row, std::size_t n) { kernel.plain_pixels(row, n, curves); });
                }
                const std::vector<std::uint8_t> fast_bytes = fast.Contents();
                const std::vector<std::uint8_t> plain_bytes = plain.Contents();
                ASSERT_TRUE(fast_bytes == plain_bytes)
                    << kernel.name << ", width " << width << ", alignment " << alignment << ", seed " << seed
                    << ": " << FirstDifference(fast_bytes, plain_bytes);
            }
        }
    }
}

Curve ConstantCurve(std::uint8_t value) {
    Curve curve{};
    curve.fill(value);
    return curve;
}

Curve ReversedCurve() {
    Curve curve{};
    for (int v = 0; v < 256; ++v) curve[v] = static_cast<std::uint8_t>(255 - v);
    return curve;
}

// Neighbouring entries that differ in their top bit, so that a shuffle that
// answers from the wrong half or the wrong slice changes the result.
Curve AlternatingCurve() {
    Curve curve{};
    for (int v = 0; v < 256; ++v) curve[v] = static_cast<std::uint8_t>((v & 1) ? v : v ^ 0x80);
    return curve;
}

// Every value 0-255 in every channel position through curves of known shape;
// the expected bytes come from the curves themselves, not from a kernel.
TEST(FastCurveKernels, MapEveryValueInEveryPosition) {
    if (!CpuHasAvx2()) GTEST_SKIP() << "this processor has no AVX2";
    std::mt19937 random(kBaseSeed);
    struct CurveCase {
        const char* name;
        Curve curve;
    };
    const std::vector<CurveCase> cases = {
        {"identity", IdentityCurve()},     {"reversed", ReversedCurve()},
        {"zero", ConstantCurve(0)},        {"full", ConstantCurve(255)},
        {"alternating", AlternatingCurve()}, {"random", RandomCurves(random)[0]},
    };
    // Pixel p holds the value p in all four bytes, and the byte row holds
    // each value at four positions in a vector.
    constexpr std::size_t kPixels = 256;
    std::vector<std::uint8_t> row(kPixels * 4);
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i / 4);
    for (const CurveCase& c : cases) {
        std::vector<std::uint8_t> bytes = row;
        SelectCurveRowKernel(KernelLevel::kAvx2)(bytes.data(), bytes.size(), c.curve);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            ASSERT_EQ(bytes[i], c.curve[row[i]]) << c.name << " curve, byte lookup, offset " << i;
        }
        // Each channel gets the curve in turn, the others a curve that
        // would show if it were applied to the wrong channel.
        for (int channel = 0; channel < 3; ++channel) {
            ChannelCurveSet curves = {ReversedCurve(), ReversedCurve(), ReversedCurve()};
            curves[channel] = c.curve;
            const ChannelFlags flags = FlagsFromMask(1 << channel);
            std::vector<std::uint8_t> pixels = row;
            SelectPixelRowKernel(flags, KernelLevel::kAvx2)(pixels.data(), pixels.size(), curves);
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                const bool mapped = static_cast<int>(i % 4) == channel;
                ASSERT_EQ(pixels[i], mapped ? c.curve[row[i]] : row[i])
                    << c.name << " curve, pixel kernel, channel " << channel << ", offset " << i;
            }
        }
    }
}

// Sets or clears an environment variable for one scope and puts back what
// was there.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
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
        const std::string context = c.value ? "HUEMIMIC_NO_SIMD='" + *c.value + "'" : "HUEMIMIC_NO_SIMD unset";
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
        listed = (line + " ").find(" avx2 ") != std::string::npos;
        break;
    }
    if (!listed) GTEST_SKIP() << "/proc/cpuinfo lists no flags";
#if defined(__x86_64__)
    EXPECT_EQ(CpuHasAvx2(), *listed);
#else
    EXPECT_FALSE(CpuHasAvx2());
#endif
}

}  // namespace
