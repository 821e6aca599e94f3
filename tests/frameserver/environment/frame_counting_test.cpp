#include "frameserver/environment/frame_counting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/parallel_counting.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

constexpr int kWorkerCounts[] = {1, 2, 3, 8};

// Measures with each count of workers, the first of them 1, and expects the
// file written with more workers to be the one written with one.
// measure(workers, &written) runs once for each and gives the file's bytes;
// a fatal failure inside it ends the comparison.
template <typename Measure>
void ExpectTheSameFileForEveryWorkerCount(std::span<const int> worker_counts, const Measure& measure) {
    std::string reference;
    for (const int workers : worker_counts) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        std::string written;
        measure(workers, &written);
        if (::testing::Test::HasFatalFailure()) return;
        if (workers == 1) {
            reference = written;
        } else {
            EXPECT_EQ(Difference(written, reference), "");
        }
    }
}
// Our frame server's counting, and the one the real hosts' adapters share,
// keep the same contract.
struct Counter {
    const char* name;
    void (*count)(int items, int step, int workers, FrameCounting& counting);
};
const Counter kCounters[] = {{"frame server", CountFramesInParallel},
                             {"adapters' threads", CountFramesOnThreads}};

// Records who counted what, and how far apart the items in flight were; may
// fail given items, each after its delay in milliseconds, and the others
// only once item `failing_waits_for` has started (with three or more workers,
// which can hold both at once).
class RecordingCounting final : public FrameCounting {
public:
    RecordingCounting(int items, int step, std::map<int, int> failing = {}, int failing_waits_for = -1)
        : step_(step),
          failing_(std::move(failing)),
          failing_waits_for_(failing_waits_for),
          counted_(static_cast<std::size_t>(items), 0) {}

    void Prepare(int workers) override {
        ++prepared_;
        workers_ = workers;
    }

    void Count(int worker, int item) override {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (worker < 0 || worker >= workers_) bad_worker_ = true;
            int lowest = 0;
            while (lowest < item && done_.count(lowest) > 0) ++lowest;
            widest_ = std::max(widest_, (item - lowest) * step_);
            ++counted_[static_cast<std::size_t>(item)];
            started_ = std::max(started_, item);
        }
        started_cv_.notify_all();
        if (item == 0 && workers_ > 1) {
            // Stays until another item has started: a host that never counts
            // two items at once fails here instead of passing.
            std::unique_lock<std::mutex> lock(mutex_);
            overlapped_ = started_cv_.wait_for(lock, std::chrono::seconds(20), [&] { return started_ > 0; });
        }
        if (item % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (failing_.count(item) > 0) {
            if (failing_waits_for_ >= 0 && item != failing_waits_for_ && workers_ >= 3) {
                std::unique_lock<std::mutex> lock(mutex_);
                started_cv_.wait_for(lock, std::chrono::seconds(20),
                                     [&] { return started_ >= failing_waits_for_; });
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(failing_[item]));
            throw std::runtime_error("item " + std::to_string(item) + " failed");
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        done_.insert(item);
    }

    int step_;
    std::map<int, int> failing_;
    int failing_waits_for_;
    std::mutex mutex_;
    std::condition_variable started_cv_;
    std::vector<int> counted_;
    std::set<int> done_;
    int prepared_ = 0;
    int workers_ = 0;
    int widest_ = 0;
    int started_ = -1;
    bool bad_worker_ = false;
    bool overlapped_ = true;
};

TEST(CountFramesInParallel, CountsEachItemOnceWithinTheWindow) {
    struct Case {
        int items, step;
    };
    for (const Case c : {Case{40, 1}, Case{40, 3}, Case{5, 1}, Case{1, 1}}) {
        for (const int workers : kWorkerCounts) {
            for (const Counter& counter : kCounters) {
                SCOPED_TRACE(std::string(counter.name) + ": " + std::to_string(c.items) + " items of step " +
                             std::to_string(c.step) + ", " + std::to_string(workers) + " workers");
                RecordingCounting counting(c.items, c.step);
                counter.count(c.items, c.step, workers, counting);
                EXPECT_EQ(counting.prepared_, 1);
                EXPECT_GE(counting.workers_, 1);
                EXPECT_LE(counting.workers_, std::min(workers, c.items));
                // Items in flight span fewer frames than there are workers.
                const int expected_workers = std::min(c.items, (workers - 1) / c.step + 1);
                EXPECT_EQ(counting.workers_, expected_workers);
                EXPECT_LT(counting.widest_, std::max(workers, 1));
                EXPECT_TRUE(counting.overlapped_) << "no second item was started while the first was counted";
                EXPECT_FALSE(counting.bad_worker_);
                EXPECT_EQ(counting.counted_, std::vector<int>(static_cast<std::size_t>(c.items), 1));
            }
        }
    }
}

TEST(CountFramesInParallel, RaisesTheErrorOfTheLowestFailingItem) {
    struct Case {
        const char* label;
        std::map<int, int> failing;  // item, delay in milliseconds
        int waits_for;
    };
    const Case cases[] = {
        {"the higher failure comes first", {{4, 5}, {9, 0}}, -1},
        {"the lower failure comes first", {{4, 0}, {6, 10}}, 6},
    };
    for (const Case& c : cases) {
        for (const int workers : kWorkerCounts) {
            for (const Counter& counter : kCounters) {
                SCOPED_TRACE(std::string(counter.name) + ": " + c.label + ", " + std::to_string(workers) +
                             " workers");
                RecordingCounting counting(30, 1, c.failing, c.waits_for);
                try {
                    counter.count(30, 1, workers, counting);
                    ADD_FAILURE() << "expected item 4's error";
                } catch (const std::runtime_error& error) {
                    EXPECT_EQ(std::string(error.what()), "item 4 failed");
                }
                for (int item = 0; item < 4; ++item)
                    EXPECT_EQ(counting.counted_[static_cast<std::size_t>(item)], 1);
                // Nothing starts a window or more past the failure.
                for (int item = 4 + workers; item < 30; ++item)
                    EXPECT_EQ(counting.counted_[static_cast<std::size_t>(item)], 0) << "item " << item;
            }
        }
    }
}

std::uint8_t Sample(int n, int plane, int x, int y) {
    return static_cast<std::uint8_t>(x * 7 + y * 3 + n * 29 + plane * 53 + ((x * y * (n + 1)) >> 4));
}

// A YUV4MPEG2 stream of 32x16 4:2:0 frames of Sample(), `bytes` to a sample,
// after the stream header given.
std::string SampleStream(const std::string& header, int frames, int bytes) {
    std::string clip = header;
    for (int n = 0; n < frames; ++n) {
        clip += "FRAME\n";
        const int sizes[3][2] = {{32, 16}, {16, 8}, {16, 8}};
        for (int plane = 0; plane < 3; ++plane)
            for (int y = 0; y < sizes[plane][1]; ++y)
                for (int x = 0; x < sizes[plane][0] * bytes; ++x)
                    clip += static_cast<char>(Sample(n, plane, x, y));
    }
    return clip;
}

// A clip of differing frames that may be asked from several threads; it
// counts the requests of each frame.
class VaryingClip final : public FakeClip {
public:
    explicit VaryingClip(const VideoInfo& vi)
        : FakeClip(vi), requests_(static_cast<std::size_t>(vi.num_frames)) {}

    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        requests_[static_cast<std::size_t>(n)].fetch_add(1);
        if (n % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
        return MakeFrame(env, vi_, [n](int plane, int x, int y) { return Sample(n, plane, x, y); });
    }

    int Requests(int n) const { return requests_[static_cast<std::size_t>(n)].load(); }

private:
    std::vector<std::atomic<int>> requests_;
};

TEST(MeasuringWithWorkers, WritesTheSameFilesForAnyNumberOfWorkers) {
    struct Case {
        const char* function;
        int pixel_type;
        int width;  // 4k + 2 wide: chroma rows of odd size
    };
    const Case cases[] = {{"WriteHistogram", VideoInfo::CS_YV12, 70},
                          {"WriteHistogram", VideoInfo::CS_BGR32, 21},
                          {"WritePolarHistogram", VideoInfo::CS_YV12, 70}};
    ScratchDirectory scratch;
    for (const Case& c : cases) {
        for (const int every : {1, 3}) {
            SCOPED_TRACE(std::string(c.function) + " of pixel type " + std::to_string(c.pixel_type) +
                         ", every " + std::to_string(every));
            ExpectTheSameFileForEveryWorkerCount(kWorkerCounts, [&](int workers, std::string* written) {
                TestHost host;
                host.Env().SetFrameWorkers(workers);
                auto* source = new VaryingClip(MakeVideoInfo(c.pixel_type, c.width, 18, 31));
                const PClip clip(source);
                const std::string path = scratch.Path("measured");
                host.Call(c.function, {AVSValue(clip), AVSValue(path)}, {{"every", every}});
                for (int n = 0; n < 31; ++n)
                    ASSERT_EQ(source->Requests(n), n % every == 0 ? 1 : 0) << "frame " << n;
                *written = ReadFile(path);
            });
        }
    }
}

// A stream from standard input hands each frame out once and in order, yet
// several workers measure it, with every step, as one does.
TEST(MeasuringWithWorkers, MeasuresAStreamFromStandardInput) {
    ScratchDirectory scratch;
    const int frames = 40;
    WriteFile(scratch.Path("in.y4m"), SampleStream("YUV4MPEG2 W32 H16 F25:1 Ip A1:1 C420jpeg\n", frames, 1));
    // A stream is read once, so each run measures it with one function.
    for (const char* function : {"WriteHistogram", "WritePolarHistogram"}) {
        for (const int every : {1, 3}) {
            SCOPED_TRACE(std::string(function) + ", every " + std::to_string(every));
            ExpectTheSameFileForEveryWorkerCount(kWorkerCounts, [&](int workers, std::string* written) {
                const std::string script = "Y4MSource(\"-\", frames=" + std::to_string(frames) + ")." +
                                           function + "(\"measured\", every=" + std::to_string(every) + ")";
                const CommandOutcome outcome = RunHuemimic(
                    scratch.Root(), "-r " + std::to_string(workers) + " --eval " + ShellQuote(script) + " --",
                    "cat " + ShellQuote(scratch.Path("in.y4m")));
                ASSERT_EQ(outcome.status, 0) << outcome.err;
                *written = ReadFile(scratch.Path("measured"));
            });
        }
    }
}

// A regular file is counted from its mapped pages by four workers or more,
// and read by fewer: the files are the same bytes, 8-bit and 16-bit, with
// the samples of each frame at even and at odd offsets.
TEST(MeasuringWithWorkers, MeasuresAFileFromItsMappedPagesAsFromFramesRead) {
    ScratchDirectory scratch;
    const int frames = 12;
    constexpr int kMappedAndRead[] = {1, 4, 8};
    for (const int bytes : {1, 2}) {
        for (const std::string tag : {"", " XA"}) {
            WriteFile(scratch.Path("in.y4m"),
                      SampleStream(std::string("YUV4MPEG2 W32 H16 F25:1 Ip A1:1 C") +
                                       (bytes == 1 ? "420jpeg" : "420p16") + tag + "\n",
                                   frames, bytes));
            for (const char* function : {"WriteHistogram", "WritePolarHistogram"}) {
                SCOPED_TRACE(std::string(function) + ", " + std::to_string(bytes * 8) + " bits, tag '" + tag +
                             "'");
                ExpectTheSameFileForEveryWorkerCount(kMappedAndRead, [&](int workers, std::string* written) {
                    const std::string script =
                        std::string("Y4MSource(\"in.y4m\").") + function + "(\"measured\")";
                    const CommandOutcome outcome =
                        RunHuemimic(scratch.Root(), "-r " + std::to_string(workers) + " --eval " +
                                                        ShellQuote(script) + " --");
                    ASSERT_EQ(outcome.status, 0) << outcome.err;
                    *written = ReadFile(scratch.Path("measured"));
                });
            }
        }
    }
}

}  // namespace
