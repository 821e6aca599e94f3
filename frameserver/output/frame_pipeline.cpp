#include "frameserver/output/frame_pipeline.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "frameserver/environment/frame_allocation.h"
#include "frameserver/environment/worker_thread.h"

using namespace avs25;

namespace {

struct Slot {
    PVideoFrame frame;
    std::exception_ptr error;
    bool ready = false;
};

// Frames first..end-1 are handed to the workers in order; frame n lives in
// slot n % window from the moment a worker takes it until the writer takes
// it out, so no more than `window` frames exist at once.
class Pipeline {
public:
    Pipeline(IClip& clip, IScriptEnvironment* env, int first, int last, int window)
        : clip_(clip),
          env_(env),
          next_(first),
          taken_(first),
          end_(last + 1),
          slots_(static_cast<std::size_t>(window)) {}

    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Ends the workers, after the frames they are making.
    ~Pipeline() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        work_cv_.notify_all();
        workers_.clear();  // joins them
    }

    void Start(int workers) {
        workers_.reserve(static_cast<std::size_t>(workers));
        for (int i = 0; i < workers; ++i)
            workers_.push_back(std::make_unique<WorkerThread>([this] { Work(); }));
    }

    // Waits for frame n and takes it out; raises its error.
    PVideoFrame Take(int n) {
        Slot slot;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            Slot& waited = SlotOf(n);
            ready_cv_.wait(lock, [&] { return waited.ready; });
            slot = std::move(waited);
            waited = Slot();
            taken_ = n + 1;
        }
        work_cv_.notify_one();
        if (slot.error) std::rethrow_exception(slot.error);
        return std::move(slot.frame);
    }

private:
    Slot& SlotOf(int n) { return slots_[static_cast<std::size_t>(n) % slots_.size()]; }

    void Work() {
        const int window = static_cast<int>(slots_.size());
        for (;;) {
            int n = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                work_cv_.wait(lock, [&] { return stopped_ || next_ >= end_ || next_ - taken_ < window; });
                if (stopped_ || next_ >= end_) return;
                n = next_++;
            }
            Slot made;
            try {
                made.frame = FetchFrame(clip_, n, env_);
            } catch (...) {
                made.error = std::current_exception();
            }
            made.ready = true;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                // Frames after a failed one would be thrown away: start none.
                if (made.error) end_ = std::min(end_, n + 1);
                SlotOf(n) = std::move(made);
            }
            // Only the writer waits for a finished frame.
            ready_cv_.notify_one();
        }
    }

    IClip& clip_;
    IScriptEnvironment* env_;
    std::mutex mutex_;
    std::condition_variable work_cv_;   // a slot was freed, or the run stops
    std::condition_variable ready_cv_;  // a frame is finished
    int next_;                          // the next frame to hand to a worker
    int taken_;                         // every frame before it is with the writer
    int end_;                           // no frame from here on is started
    bool stopped_ = false;
    std::vector<Slot> slots_;
    std::vector<std::unique_ptr<WorkerThread>> workers_;  // last: joined before the rest goes
};

}  // namespace

int ProcessorCount() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

int DefaultRequests() { return std::min(ProcessorCount(), kOverlappingRequests); }

int DefaultRequestsFor(const VideoInfo& vi) {
    const int overlapping =
        FrameBytes(vi) <= kSmallFrameBytes ? kOverlappingSmallFrameRequests : kOverlappingRequests;
    return std::min(ProcessorCount(), overlapping);
}

std::uint64_t FrameMemoryBudget() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    // Unknown memory: assume a small machine rather than none.
    if (pages <= 0 || page_size <= 0) return std::uint64_t{1} << 30;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size) / 4;
}

std::uint64_t FrameBytes(const VideoInfo& vi) {
    int plane_count = 0;
    const auto shapes = PlaneShapesOf(vi, &plane_count);
    std::uint64_t bytes = 0;
    for (int plane = 0; plane < plane_count; ++plane) {
        const PlaneShape& shape = shapes[static_cast<std::size_t>(plane)];
        if (shape.row_size <= 0 || shape.height <= 0) continue;
        bytes +=
            static_cast<std::uint64_t>(PitchFor(shape.row_size)) * static_cast<std::uint64_t>(shape.height);
    }
    return bytes;
}

int RequestsWithinBudget(int requests, const VideoInfo& vi, std::uint64_t budget) {
    const std::uint64_t frame = std::max<std::uint64_t>(1, FrameBytes(vi));
    const std::uint64_t fitting = std::max<std::uint64_t>(1, budget / frame);
    return static_cast<int>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(requests, 1)), fitting));
}

void WriteFramesPipelined(IClip& clip, IScriptEnvironment* env, FrameWriter& writer, int first, int last,
                          int requests, const std::function<void(int)>& after_frame) {
    const int count = last - first + 1;
    if (requests <= 1 || count <= 1) {
        WriteFrames(clip, env, writer, first, last, after_frame);
        return;
    }
    Pipeline pipeline(clip, env, first, last, requests);
    pipeline.Start(std::min(requests, count));
    for (int n = first; n <= last; ++n) {
        {
            const PVideoFrame frame = pipeline.Take(n);
            writer.Write(*frame, n);
        }
        if (after_frame) after_frame(n);
    }
}

void WriteFramesWhereTheyOverlap(IClip& clip, IScriptEnvironment* env, FrameWriter& writer, int first,
                                 int last, int requests, const std::function<void(int)>& after_frame) {
    using Clock = std::chrono::steady_clock;
    for (int n = first; n <= last; ++n) {
        std::chrono::duration<double> made{};
        {
            const Clock::time_point started = Clock::now();
            const PVideoFrame frame = FetchFrame(clip, n, env);
            made = Clock::now() - started;
            writer.Write(*frame, n);
        }
        if (after_frame) after_frame(n);
        const bool cheap = made.count() < (n == first ? kSetUpSeconds : kHandOverSeconds);
        if (!cheap) {
            if (n < last) WriteFramesPipelined(clip, env, writer, n + 1, last, requests, after_frame);
            return;
        }
    }
}
