#include "frameserver/sources/decode_ahead.h"

#include <algorithm>
#include <climits>

#include "frameserver/environment/frame_allocation.h"

using namespace avs25;

DecodeAhead::DecodeAhead(const VideoInfo& vi, DecodeFunction decode, DecodeAheadLimits limits)
    : vi_(vi), pool_(FramePool::Make(vi, FramePool::kKeepAll)), decode_(std::move(decode)), limits_(limits) {
    limits_.frames = std::max(limits_.frames, 1);
    limits_.window = std::max(limits_.window, 1);
    const std::size_t by_bytes =
        std::max<std::size_t>(limits_.bytes / std::max<std::size_t>(PackedFrameBytes(vi_), 1), 1);
    most_kept_ = std::min(static_cast<std::size_t>(limits_.frames), by_bytes);
    decoder_ = std::thread([this] { Decode(); });
}

DecodeAhead::~DecodeAhead() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_cv_.notify_all();
    decoder_.join();
}

DecodeAhead::Counts DecodeAhead::Statistics() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return counts_;
}

int DecodeAhead::Room() const {
    return kept_.size() >= most_kept_ ? 0 : static_cast<int>(most_kept_ - kept_.size());
}

void DecodeAhead::EvictBefore(int n) { kept_.erase(kept_.begin(), kept_.lower_bound(n)); }

int DecodeAhead::Choose() {
    int wanted = INT_MAX;
    for (const Request* request : waiting_) {
        if (!request->done && request->n != decoding_) wanted = std::min(wanted, request->n);
    }
    const auto first_not_kept = [&](int from) {
        while (kept_.count(from) != 0) ++from;
        return from;
    };
    if (wanted != INT_MAX) {
        // The requests of many workers arrive in any order within a few
        // frames: those on the way to the one that waits are decoded and kept
        // while there is room, rather than skipped and sought back to.
        if (wanted >= next_) {
            const int from = first_not_kept(next_);
            // Frames the requests have passed are the ones to give up.
            if (wanted - from > Room()) EvictBefore(wanted - limits_.window + 1);
            if (wanted - from <= std::max(Room(), limits_.window - 1)) return std::min(from, wanted);
        }
        return wanted;
    }
    // Ahead only past every request: after a jump back (frames asked for in
    // reverse, or again) the frames that follow were served already.
    if ((asked_high_ < 0 && !limits_.from_start) || next_ <= asked_high_) return -1;
    const int from = first_not_kept(next_);
    if (from >= vi_.num_frames || from > asked_high_ + limits_.frames || Room() == 0) return -1;
    return from;
}

void DecodeAhead::Deliver(int n, Outcome outcome) {
    bool delivered = false;
    for (Request* request : waiting_) {
        if (request->n != n || request->done) continue;
        request->outcome = outcome;
        request->done = true;
        // Under the lock: once it sees `done`, the request may go at any time.
        request->done_cv.notify_one();
        delivered = true;
    }
    if (!delivered) kept_[n] = std::move(outcome);
}

void DecodeAhead::Decode() {
    for (;;) {
        int n = -1;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            work_cv_.wait(lock, [&] { return stopping_ || (n = Choose()) >= 0; });
            if (stopping_) return;
            if (n != next_) ++counts_.out_of_order;
            decoding_ = n;
        }
        Outcome outcome;
        try {
            PVideoFrame frame = pool_->Allocate();
            outcome.failure = decode_(n, *frame);
            if (outcome.failure.empty()) outcome.frame = std::move(frame);
        } catch (...) {
            outcome.exception = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            decoding_ = -1;
            next_ = n + 1;
            ++counts_.decoded;
            Deliver(n, std::move(outcome));
        }
    }
}

PVideoFrame DecodeAhead::Get(int n, IScriptEnvironment* env) {
    Outcome outcome;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        asked_high_ = std::max(asked_high_, n);
        const auto kept = kept_.find(n);
        if (kept != kept_.end()) {
            outcome = std::move(kept->second);
            kept_.erase(kept);
        } else {
            Request request;
            request.n = n;
            waiting_.push_back(&request);
            work_cv_.notify_one();
            request.done_cv.wait(lock, [&] { return request.done; });
            waiting_.erase(std::find(waiting_.begin(), waiting_.end(), &request));
            outcome = std::move(request.outcome);
        }
    }
    // Room was made, or the requests moved on: the decoder may go further.
    work_cv_.notify_one();
    if (outcome.exception) std::rethrow_exception(outcome.exception);
    if (!outcome.failure.empty()) env->ThrowError(outcome.failure.c_str());
    return std::move(outcome.frame);
}
