/*
 * Hands out items in ascending order to workers that each loop in Work, with the mutex held for
 * the bookkeeping but not during Count. The window above lowest_ limits how far ahead an item may
 * start, and done_ and worker_of_ are rings of that size. A failure lowers end_ so that no later
 * item starts, and Finish rethrows the kept error once the workers have returned.
 */
#include "core/parallel_counting.h"

#include <algorithm>
#include <cstdint>
#include <thread>

namespace {

// Items in flight span (window - 1) * step frames, which must stay below `workers`.
int WindowOf(int items, int step, int workers) {
    // With 8 workers and a step of 3, (8 - 1) / 3 + 1 = 3 items span 6 frames. The result is at
    // least 1, even for no items, because Slot takes a remainder by it.
    return static_cast<int>(std::max<std::int64_t>(
        1, std::min<std::int64_t>(items, (std::max(workers, 1) - 1) / std::max<std::int64_t>(step, 1) + 1)));
}

}  // namespace

ParallelCounting::ParallelCounting(int items, int step, int workers, FrameCounting& counting)
    : counting_(counting),
      workers_(std::max(1, std::min(workers, WindowOf(items, step, workers)))),
      end_(items),
      done_(static_cast<std::size_t>(WindowOf(items, step, workers)), false),
      worker_of_(done_.size(), 0) {
    counting_.Prepare(workers_);
}

void ParallelCounting::Work(int worker) noexcept {
    const int window = static_cast<int>(done_.size());
    for (;;) {
        int item = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            cv_.wait(lock, [&] { return next_ >= end_ || next_ - lowest_ < window; });
            if (next_ >= end_) return;
            item = next_++;
            worker_of_[Slot(item)] = worker;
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
                // Every item below this one has started, and a lower failure
                // may still come: keep the lowest.
                end_ = std::min(end_, item + 1);
                if (!error_ || item < error_item_) {
                    error_ = error;
                    error_item_ = item;
                }
            }
            done_[Slot(item)] = true;
            // Items may finish out of order, so lowest_ passes only an unbroken run of done ones;
            // clearing each flag readies its slot for the item one window later.
            while (lowest_ < next_ && done_[Slot(lowest_)]) {
                done_[Slot(lowest_)] = false;
                ++lowest_;
            }
        }
        cv_.notify_all();
    }
}

void ParallelCounting::Stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        end_ = std::min(end_, next_);
    }
    cv_.notify_all();
}

void ParallelCounting::Finish() {
    if (error_) std::rethrow_exception(error_);
}

void CountFramesOnThreads(int items, int step, int workers, FrameCounting& counting) {
    ParallelCounting run(items, step, workers, counting);
    if (run.Workers() == 1) {
        run.Work(0);
    } else {
        std::vector<std::thread> threads;
        threads.reserve(static_cast<std::size_t>(run.Workers()));
        try {
            for (int worker = 1; worker < run.Workers(); ++worker)
                threads.emplace_back([&run, worker] { run.Work(worker); });
        } catch (...) {
            // Too few threads started: the calling thread counts with those that did.
        }
        // Items are not bound to workers in advance, so this thread alone can finish them all.
        run.Work(0);
        for (std::thread& thread : threads) thread.join();
    }
    run.Finish();
}
