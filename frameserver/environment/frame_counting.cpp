#include "frameserver/environment/frame_counting.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "core/parallel_counting.h"
#include "frameserver/environment/frame_allocation_mapped.h"
#include "frameserver/environment/worker_thread.h"

namespace {

thread_local bool t_counting = false;

// Workers from which counting reads mapped pages. The counting kernels read
// a frame just copied by preadv from the cache, but mapped pages from
// memory, at its latency: one worker took 1.8x as long on a mapped 2160p
// file (0.65 s against 0.36 s), two 1.2x, four the same, fifteen 0.7x.
constexpr int kWorkersForMappedPages = 4;

// Marks the calling thread as counting frames from mapped pages while it lives.
class CountingScope {
public:
    explicit CountingScope(bool mapped) : was_(t_counting) { t_counting = mapped; }
    ~CountingScope() { t_counting = was_; }
    CountingScope(const CountingScope&) = delete;
    CountingScope& operator=(const CountingScope&) = delete;

private:
    bool was_;
};

}  // namespace

void CountFramesInParallel(int items, int step, int workers, FrameCounting& counting) {
    const std::uint64_t faults = MappedFileFaults();
    ParallelCounting run(items, step, workers, counting);
    if (run.Workers() == 1) {
        const CountingScope scope(false);
        run.Work(0);
    } else {
        const bool mapped = run.Workers() >= kWorkersForMappedPages;
        std::vector<std::unique_ptr<WorkerThread>> threads;
        try {
            threads.reserve(static_cast<std::size_t>(run.Workers()));
            for (int worker = 0; worker < run.Workers(); ++worker)
                threads.push_back(std::make_unique<WorkerThread>([&run, worker, mapped] {
                    const CountingScope scope(mapped);
                    run.Work(worker);
                }));
        } catch (...) {
            run.Stop();
            threads.clear();  // the threads already started end first
            throw;
        }
        threads.clear();  // joins them
    }
    run.Finish();
    ThrowIfMappedFilesShrank(faults);
}

bool ThreadCountsFrames() { return t_counting; }
