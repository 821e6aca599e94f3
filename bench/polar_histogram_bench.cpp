// Counting the chroma pairs of a 1080p frame against a plain copy of the same
// bytes, and writing and reading one polar histogram file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frameserver/environment/frame_allocation.h"
#include "histogram/chroma_pair_accumulator.h"
#include "histogram/normalise.h"
#include "histogram/normalise_table.h"
#include "histogram/polar_histogram_file.h"
#include "plugin/frameserver/frame_planes.h"

using namespace avs25;

namespace {

// Measures how fast chroma pairs are counted and how long a polar histogram file takes to write
// and read, in memory and through a real file. NaturalFrame feeds the counting run, the memcpy run
// beside it and, through HistogramFor, the sparse file case; the other branch of HistogramFor
// fills the whole table for the dense case. Frames and histograms are built before the timing
// loops, so their cost stays out of the results. Seeds are fixed, so runs of one build see the
// same data.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Limits the value before rounding, so the cast can't wrap: -3.2 gives 0, 254.6 gives 255 and 300
// gives 255.
std::uint8_t Clamp(double value) {
    return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, value))));
}

// Chroma as a camera gives it: broad smooth colour areas (sky, skin, foliage),
// a few edges, and a little sensor noise; luma follows the same shapes.
PVideoFrame NaturalFrame() {
    VideoInfo vi;
    vi.width = kWidth;
    vi.height = kHeight;
    vi.num_frames = 1;
    vi.pixel_type = VideoInfo::CS_YV12;
    PVideoFrame frame = AllocateFrame(vi);
    std::mt19937 random(2024);
    std::normal_distribution<double> noise(0.0, 1.5);
    for (const int plane : {PLANAR_Y, PLANAR_U, PLANAR_V}) {
        std::uint8_t* row = frame->GetWritePtr(plane);
        const int width = frame->GetRowSize(plane);
        const int height = frame->GetHeight(plane);
        // Chroma planes have half the width and height, so doubling their coordinates makes the
        // shapes line up with luma: chroma x = 480 and luma x = 960 both give fx = 0.5.
        const double scale = plane == PLANAR_Y ? 1.0 : 2.0;
        for (int y = 0; y < height; ++y, row += frame->GetPitch(plane)) {
            for (int x = 0; x < width; ++x) {
                const double fx = x * scale / kWidth;
                const double fy = y * scale / kHeight;
                // The lower edge of this area waves between 0.30 and 0.40 of the height, rows 324
                // to 432 in luma.
                const bool sky = fy < 0.35 + 0.05 * std::sin(fx * 9.0);
                // A disc of radius 0.2 in relative coordinates, which is an ellipse of 384 by 216
                // luma pixels around (0.6, 0.6).
                const bool subject = (fx - 0.6) * (fx - 0.6) + (fy - 0.6) * (fy - 0.6) < 0.04;
                double value;
                if (plane == PLANAR_Y) {
                    value = sky       ? 190 - 40 * fy
                            : subject ? 150 + 20 * std::sin(fx * 30)
                                      : 70 + 30 * std::sin(fx * 11 + fy * 5);
                } else if (plane == PLANAR_U) {
                    // With the V values below, the areas form separate clusters before noise: sky
                    // near (158, 113), subject near (112, 155) and the rest around (100, 120). The
                    // pairs thus fall on a small part of the table.
                    value = sky       ? 160 - 10 * fy
                            : subject ? 110 + 4 * fx
                                      : 100 + 8 * std::sin(fx * 7 + fy * 3);
                } else {
                    value = sky       ? 110 + 6 * fx
                            : subject ? 158 - 5 * fy
                                      : 120 + 10 * std::cos(fx * 5 - fy * 4);
                }
                // Each sample draws its own noise from the one generator, so changing the order of
                // planes, rows or pixels changes the frame.
                row[x] = Clamp(value + noise(random));
            }
        }
    }
    return frame;
}

std::int64_t ChromaBytes(const PVideoFrame& frame) {
    return 2LL * frame->GetRowSize(PLANAR_U) * frame->GetHeight(PLANAR_U);
}

void BM_AddPlanePair1080p(benchmark::State& state) {
    const PVideoFrame frame = NaturalFrame();
    // Lives across the passes, so the counts keep adding up and neither construction nor clearing
    // is timed.
    ChromaPairAccumulator accumulator;
    for (auto _ : state) {
        accumulator.AddPlanePair(ReadPlane(*frame, PLANAR_U), ReadPlane(*frame, PLANAR_V));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * ChromaBytes(frame));
}
BENCHMARK(BM_AddPlanePair1080p);

// The same two planes copied row by row: what merely touching the bytes costs.
void BM_MemcpyChromaPlanes1080p(benchmark::State& state) {
    const PVideoFrame frame = NaturalFrame();
    const int width = frame->GetRowSize(PLANAR_U);
    const int height = frame->GetHeight(PLANAR_U);
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(ChromaBytes(frame)));
    for (auto _ : state) {
        std::uint8_t* out = copy.data();
        for (const int plane : {PLANAR_U, PLANAR_V}) {
            const std::uint8_t* row = frame->GetReadPtr(plane);
            // The source steps by pitch and the target by width, so the copy is packed: U fills
            // the first 518,400 bytes and V the rest. U's width and height serve for V too, as
            // YV12 gives both planes the same size.
            for (int y = 0; y < height; ++y, row += frame->GetPitch(plane), out += width) {
                std::memcpy(out, row, static_cast<std::size_t>(width));
            }
        }
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * ChromaBytes(frame));
}
BENCHMARK(BM_MemcpyChromaPlanes1080p);

// Argument 0: the histogram of the natural frame (mostly zeros); 1: every
// value different and non-zero, the longest text a file can have.
PolarHistogram HistogramFor(std::int64_t kind) {
    if (kind == 0) {
        const PVideoFrame frame = NaturalFrame();
        ChromaPairAccumulator chroma;
        chroma.AddPlanePair(ReadPlane(*frame, PLANAR_U), ReadPlane(*frame, PLANAR_V));
        Distribution luma{};
        const std::uint8_t* row = frame->GetReadPtr(PLANAR_Y);
        for (int y = 0; y < frame->GetHeight(PLANAR_Y); ++y, row += frame->GetPitch(PLANAR_Y)) {
            // Counts whole pixels; Normalise turns the counts into shares below.
            for (int x = 0; x < frame->GetRowSize(PLANAR_Y); ++x) luma[row[x]] += 1;
        }
        return PolarHistogram(Normalise(luma), chroma.Result());
    }
    std::mt19937 random(5);
    // The lower bound above zero keeps every weight non-zero, which the dense case depends on.
    std::uniform_real_distribution<double> weight(0.001, 1.0);
    Distribution luma{};
    for (double& value : luma) value = weight(random);
    ChromaTable chroma;
    for (double& cell : chroma.Cells()) cell = weight(random);
    return PolarHistogram(Normalise(luma), NormaliseTable(chroma));
}

void FileKinds(benchmark::internal::Benchmark* bench) {
    // Shared through Apply, so the file benchmarks run the same two cases and can be compared;
    // results are named like BM_ReadPolarHistogramInMemory/dense:0.
    bench->ArgName("dense")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}

// Reads a polar histogram file, its table kept from the optimiser.
void ReadPolar(std::istream& in) {
    // A new object for each call, so its construction is part of the measured read.
    PolarHistogram read;
    ReadPolarHistogramFile(in, read);
    benchmark::DoNotOptimize(read.chroma.Cells().data());
}

void BM_WritePolarHistogramInMemory(benchmark::State& state) {
    const PolarHistogram histogram = HistogramFor(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        WritePolarHistogramFile(out, histogram);
        // str() returns a copy of the whole text, so that copy is timed along with the writing.
        bytes = out.str().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WritePolarHistogramInMemory)->Apply(FileKinds);

void BM_ReadPolarHistogramInMemory(benchmark::State& state) {
    std::ostringstream out;
    WritePolarHistogramFile(out, HistogramFor(state.range(0)));
    const std::string text = out.str();
    for (auto _ : state) {
        // The stream copies the text when it is built, and it has to be new for each pass because
        // reading moves its position forward.
        std::istringstream in(text);
        ReadPolar(in);
    }
}
BENCHMARK(BM_ReadPolarHistogramInMemory)->Apply(FileKinds);

void BM_WriteAndReadPolarHistogramInMemory(benchmark::State& state) {
    const PolarHistogram histogram = HistogramFor(state.range(0));
    for (auto _ : state) {
        // Writing and reading keep separate positions in a stringstream, so the read starts at the
        // beginning without a rewind.
        std::stringstream file;
        WritePolarHistogramFile(file, histogram);
        ReadPolar(file);
    }
}
BENCHMARK(BM_WriteAndReadPolarHistogramInMemory)->Apply(FileKinds);

void BM_WriteAndReadPolarHistogramThroughFile(benchmark::State& state) {
    const PolarHistogram histogram = HistogramFor(state.range(0));
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; the null test comes first because a std::string
    // can't be built from a null pointer. The process id keeps simultaneous runs apart: process
    // 4321 uses polar-bench-4321.hist.
    const std::string path =
        std::string(base && *base ? base : "/tmp") + "/polar-bench-" + std::to_string(getpid()) + ".hist";
    for (auto _ : state) {
        {
            // The inner block closes the stream, which flushes it, before the file is opened for
            // reading; otherwise the end of the text could still sit in the buffer. Opening also
            // truncates what the previous pass wrote.
            std::ofstream out(path);
            WritePolarHistogramFile(out, histogram);
        }
        std::ifstream in(path);
        ReadPolar(in);
    }
    // One path serves all passes, so a single removal after the loop is enough and stays out of
    // the timing.
    std::remove(path.c_str());
}
BENCHMARK(BM_WriteAndReadPolarHistogramThroughFile)->Apply(FileKinds);

}  // namespace

BENCHMARK_MAIN();
