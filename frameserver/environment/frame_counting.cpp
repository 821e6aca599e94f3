#include "frameserver/environment/frame_counting.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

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

// Items are handed out in order; item k is marked done in slot k % window,
// and `lowest_` moves past the items that are done, so no item starts
// `window` or more past an item still being counted.
class CountingRun {
public:
    CountingRun(int items, int window, FrameCounting& counting)
        : counting_(counting), end_(items), done_(static_cast<std::size_t>(window), false) {}

    CountingRun(const CountingRun&) = delete;
    CountingRun& operator=(const CountingRun&) = delete;

    // Raises the error of the lowest failing item, after every worker has ended.
    void Run(int workers) {
        workers_ = workers;
        {
            std::vector<std::unique_ptr<WorkerThread>> threads;
            try {
                threads.reserve(static_cast<std::size_t>(workers));
                for (int worker = 0; worker < workers; ++worker)
                    threads.push_back(std::make_unique<WorkerThread>([this, worker] { Work(worker); }));
            } catch (...) {
                Stop();
                throw;  // the threads already started are joined first
            }
        }
        if (error_) std::rethrow_exception(error_);
    }

private:
    void Stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            end_ = std::min(end_, next_);
        }
        cv_.notify_all();
    }

    void Work(int worker) {
        const CountingScope scope(workers_ >= kWorkersForMappedPages);
        const int window = static_cast<int>(done_.size());
        for (;;) {
            int item = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                cv_.wait(lock, [&] { return next_ >= end_ || next_ - lowest_ < window; });
                if (next_ >= end_) return;
                item = next_++;
            }
            std::exception_ptr error;
            try {
                counting_.Count(worker, item);
            } catch (...) {
                error = std::current_exception();
            }
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (error) {
                    // Every item below this one has started, and a lower
                    // failure may still come: keep the lowest.
                    end_ = std::min(end_, item + 1);
                    if (!error_ || item < error_item_) {
                        error_ = error;
                        error_item_ = item;
                    }
                }
                done_[static_cast<std::size_t>(item) % done_.size()] = true;
                while (lowest_ < next_ && done_[static_cast<std::size_t>(lowest_) % done_.size()]) {
                    done_[static_cast<std::size_t>(lowest_) % done_.size()] = false;
                    ++lowest_;
                }
            }
            cv_.notify_all();
        }
    }

    FrameCounting& counting_;
    std::mutex mutex_;
    std::condition_variable cv_;  // an item is done, or the run ends
    int next_ = 0;                // the next item to hand out
    int lowest_ = 0;              // every item below it is done
    int end_;                     // no item from here on is started
    std::vector<bool> done_;
    std::exception_ptr error_;
    int error_item_ = 0;
    int workers_ = 1;
};

}  // namespace

void CountFramesInParallel(int items, int step, int workers, FrameCounting& counting) {
    // Items in flight span (window - 1) * step frames, which must stay below `workers`.
    const int window = static_cast<int>(
        std::min<std::int64_t>(items, (std::max(workers, 1) - 1) / std::max<std::int64_t>(step, 1) + 1));
    workers = std::max(1, std::min(workers, window));
    const std::uint64_t faults = MappedFileFaults();
    counting.Prepare(workers);
    if (workers == 1) {
        const CountingScope scope(false);
        for (int item = 0; item < items; ++item) counting.Count(0, item);
    } else {
        CountingRun(items, window, counting).Run(workers);
    }
    ThrowIfMappedFilesShrank(faults);
}

bool ThreadCountsFrames() { return t_counting; }
