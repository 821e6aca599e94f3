// CreatorHost::CountFrames's contract over workers that a real frame server
// lends or the adapter starts: items start in ascending order, only while
// their frame is fewer frames past the lowest item not yet counted than there
// are workers, and the error of the lowest failing item is raised once every
// worker has ended. The host runs Work(w) on each worker w, on threads of its
// choice, then calls Finish on the thread that asked for the counting.
#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

#include "core/frame_counting.h"

class ParallelCounting {
public:
    // Prepares `counting` for Workers() workers: no more than `workers`,
    // and no more than the window of items that may be in flight at once.
    ParallelCounting(int items, int step, int workers, FrameCounting& counting);
    ParallelCounting(const ParallelCounting&) = delete;
    ParallelCounting& operator=(const ParallelCounting&) = delete;

    int Workers() const { return workers_; }
    // Counts items as worker `worker` until none is left to start for it.
    // Never throws: an item's error is kept for Finish.
    void Work(int worker) noexcept;
    // Starts no more items: for a host that could not start its workers.
    void Stop();
    // After every Work has returned: rethrows the lowest failing item's error.
    void Finish();
    // The worker that counts `item`, read by that worker while it counts it.
    int WorkerOf(int item) const { return worker_of_[Slot(item)]; }

private:
    std::size_t Slot(int item) const { return static_cast<std::size_t>(item) % done_.size(); }

    FrameCounting& counting_;
    int workers_;
    std::mutex mutex_;
    std::condition_variable cv_;  // an item is done, or the run ends
    int next_ = 0;                // the next item to hand out
    int lowest_ = 0;              // every item below it is done
    int end_;                     // no item from here on is started
    std::vector<bool> done_;      // by item, modulo the window
    std::vector<int> worker_of_;  // by item, modulo the window
    std::exception_ptr error_;
    int error_item_ = 0;
};

// Counts with `workers` threads of its own (one counts on the calling thread
// alone), for hosts whose frames any thread may ask for.
void CountFramesOnThreads(int items, int step, int workers, FrameCounting& counting);
