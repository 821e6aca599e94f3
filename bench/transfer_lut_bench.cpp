// ComputeTransferLut on joint histograms of 1080p frames: a grainy one that
// fills as many 128^3 bins as a noisy 1080p photograph (some 460,000), and a
// cleaner one with the occupancy of a typical photograph; the target is the
// same frame through a grade that mixes the channels, so every bin moves.
// The occupied bins of each fixture are reported as a counter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "histogram/joint_histogram.h"
#include "transfer/transfer_lut.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Frame {
    std::vector<float> red, green, blue;
};

// Smooth shapes of several sizes, as a photograph has, plus grain of
// `grain` (a fraction of full scale) per channel.
Frame MakeFrame(double grain) {
    Frame frame;
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, static_cast<float>(grain));
    for (auto* plane : {&frame.red, &frame.green, &frame.blue}) plane->reserve(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double u = x / 1920.0, v = y / 1080.0;
            const double light = 0.5 + 0.3 * std::sin(5.1 * u + 2.0 * std::sin(3.3 * v)) +
                                 0.12 * std::sin(31.0 * v) * std::cos(23.0 * u);
            const double hue = 2.7 * u + 1.9 * std::sin(4.1 * v + 1.3 * u);
            const double chroma = 0.18 + 0.1 * std::cos(7.3 * u * v);
            frame.red.push_back(static_cast<float>(light + chroma * std::cos(hue)) + noise(random));
            frame.green.push_back(static_cast<float>(light + chroma * std::cos(hue - 2.1)) + noise(random));
            frame.blue.push_back(static_cast<float>(light + chroma * std::cos(hue + 2.1)) + noise(random));
        }
    }
    return frame;
}

JointHistogram Histogram(const Frame& frame, bool graded) {
    std::vector<std::uint64_t> counts(std::size_t{kJointBins} * kJointBins * kJointBins, 0);
    const auto bin = [](double v) { return std::clamp(static_cast<int>(v * 256.0), 0, 255) >> 1; };
    for (std::size_t p = 0; p < frame.red.size(); ++p) {
        double r = frame.red[p], g = frame.green[p], b = frame.blue[p];
        if (graded) {
            const double gr = 0.75 * r + 0.2 * g + 0.03, gg = 0.1 * r + 0.8 * g + 0.1 * b,
                         gb = 0.25 * g + 0.6 * b + 0.1;
            r = std::pow(std::clamp(gr, 0.0, 1.0), 0.8);
            g = gg;
            b = gb;
        }
        ++counts[static_cast<std::size_t>(bin(r) + kJointBins * (bin(g) + kJointBins * bin(b)))];
    }
    JointHistogram histogram;
    for (std::size_t code = 0; code < counts.size(); ++code) {
        if (counts[code] == 0) continue;
        histogram.occupied.push_back({static_cast<int>(code % kJointBins),
                                      static_cast<int>(code / kJointBins % kJointBins),
                                      static_cast<int>(code / (kJointBins * kJointBins)), counts[code]});
    }
    return histogram;
}

struct Pair {
    JointHistogram source, target;
};

const Pair& Fixture(bool grainy) {
    static const Pair noisy = [] {
        const Frame f = MakeFrame(0.03);
        return Pair{Histogram(f, false), Histogram(f, true)};
    }();
    static const Pair typical = [] {
        const Frame f = MakeFrame(0.003);
        return Pair{Histogram(f, false), Histogram(f, true)};
    }();
    return grainy ? noisy : typical;
}

// The low 32 bits of the FNV-1a hash of the LUT's bytes: two builds that
// report the same computed the same LUT.
double LutHash(const ::TransferLut& lut) {
    std::uint64_t hash = 0xCBF29CE484222325u;
    const auto* bytes = reinterpret_cast<const unsigned char*>(lut.values.data());
    for (std::size_t i = 0; i < lut.values.size() * sizeof(double); ++i)
        hash = (hash ^ bytes[i]) * 0x100000001B3u;
    return static_cast<double>(hash & 0xFFFFFFFFu);
}

void TransferLut(benchmark::State& state, bool grainy, TransferMethod method) {
    const Pair& pair = Fixture(grainy);
    double hash = 0.0;
    for (auto _ : state) {
        const ::TransferLut lut = ComputeTransferLut(pair.source, pair.target, method, kDefaultLutSize);
        benchmark::DoNotOptimize(lut.values.data());
        hash = LutHash(lut);
    }
    state.counters["lut_hash"] = hash;
    state.counters["source_bins"] = static_cast<double>(pair.source.occupied.size());
    state.counters["target_bins"] = static_cast<double>(pair.target.occupied.size());
}

BENCHMARK_CAPTURE(TransferLut, idt / grainy, true, TransferMethod::kIdt)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TransferLut, idt / typical, false, TransferMethod::kIdt)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TransferLut, mkl / grainy, true, TransferMethod::kMkl)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
