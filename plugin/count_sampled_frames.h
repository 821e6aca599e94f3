// Counts a clip's sampled frames (0, every, 2 * every, ...) through the
// host's CountFrames: each worker counts into Counts of its own, and they are
// merged at the end. Counting is exact integer work and Counts::Merge adds
// integers, so the result does not depend on how the frames were shared.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "histogram/frame_sampling.h"
#include "plugin/creator_host.h"

// Raises the host's error when `every` cannot sample a clip of `frames` frames.
inline void RequireSampling(CreatorHost& host, const char* function, int every, int frames) {
    const std::string refusal = SamplingRefusal(function, every, frames);
    if (!refusal.empty()) host.ThrowError(refusal.c_str());
}

// Counts must be copyable and have Merge(Counts&); each worker starts from a
// copy of `blank`. count(counts, n) counts frame n into counts.
template <typename Counts, typename CountFrame>
Counts CountSampledFrames(CreatorHost& host, int frames, int every, CountFrame count,
                          const Counts& blank = Counts()) {
    class Counting final : public FrameCounting {
    public:
        Counting(int every, CountFrame& count, const Counts& blank)
            : every_(every), count_(count), blank_(blank) {}
        void Prepare(int workers) override { counts_.assign(static_cast<std::size_t>(workers), blank_); }
        void Count(int worker, int item) override {
            // 64-bit, so that a large step cannot overflow the frame number.
            count_(counts_[static_cast<std::size_t>(worker)],
                   static_cast<int>(static_cast<std::int64_t>(item) * every_));
        }
        Counts Merged() {
            for (std::size_t k = 1; k < counts_.size(); ++k) counts_[0].Merge(counts_[k]);
            return std::move(counts_[0]);
        }

    private:
        std::int64_t every_;
        CountFrame& count_;
        const Counts& blank_;
        std::vector<Counts> counts_;
    };

    const std::int64_t items = (static_cast<std::int64_t>(frames) + every - 1) / every;
    Counting counting(every, count, blank);
    host.CountFrames(static_cast<int>(items), every, counting);
    return counting.Merged();
}
