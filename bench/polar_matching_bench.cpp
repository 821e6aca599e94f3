// The work a matching script does before its first frame: reading two polar
// histogram files (as text in memory) and matching the saturation radii.
#include <benchmark/benchmark.h>

#include <random>
#include <sstream>
#include <string>

#include "histogram/deep_polar_histogram_file.h"
#include "histogram/normalise_table.h"
#include "histogram/polar_histogram_file.h"
#include "matching/polar_matching.h"

namespace {

// Every cell different and non-zero, the densest table a file can hold; the
// target's mass lies further out.
ChromaTable DenseTable(unsigned seed, double spread) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> weight(0.001, 1.0);
    ChromaTable chroma;
    for (int u = 0; u < 256; ++u) {
        for (int v = 0; v < 256; ++v) {
            const double offset = (u - 128) * (u - 128) + (v - 128) * (v - 128);
            chroma[u][v] = weight(random) / (1.0 + offset / (spread * spread));
        }
    }
    return NormaliseTable(chroma);
}

std::string PolarFileText(unsigned seed, double spread) {
    Distribution luma{};
    for (std::size_t i = 0; i < luma.size(); ++i) luma[i] = 1.0 / static_cast<double>(luma.size());
    std::ostringstream out;
    WritePolarHistogramFile(out, PolarHistogram(luma, DenseTable(seed, spread)));
    return out.str();
}

void BM_ReadDeepPolarHistogramDense(benchmark::State& state) {
    const std::string text = PolarFileText(1, 20.0);
    for (auto _ : state) {
        std::istringstream in(text);
        const DeepPolarHistogram histogram = ReadDeepPolarHistogramFile(in);
        benchmark::DoNotOptimize(histogram.chroma.Cells().data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadDeepPolarHistogramDense)->Unit(benchmark::kMicrosecond);

void BM_MatchRadiusScalesDense(benchmark::State& state) {
    const ChromaTable source = DenseTable(1, 20.0);
    const ChromaTable target = DenseTable(2, 40.0);
    for (auto _ : state) {
        const std::vector<RadiusScale> scales = MatchRadiusScales(source, target);
        benchmark::DoNotOptimize(scales.data());
    }
}
BENCHMARK(BM_MatchRadiusScalesDense)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
