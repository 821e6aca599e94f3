/*
 * Run publishes a job under the mutex by raising generation_, wakes the helpers, does part 0
 * itself and waits for pending_ to reach 0. Each helper keeps the last generation it saw, so a
 * spurious wakeup cannot make it repeat a job.
 */
#include "frameserver/sources/parts_runner.h"

#include <algorithm>

RowRange RowsOfPart(int rows, int part, int parts) {
    // 10 rows in 3 parts have the edges 0, 3, 6 and 10; the long long product keeps rows * p from
    // overflowing.
    const auto edge = [&](int p) { return static_cast<int>(static_cast<long long>(rows) * p / parts); };
    return {edge(part), edge(part + 1)};
}

PartsRunner::PartsRunner(int helpers) {
    helpers_.reserve(static_cast<std::size_t>(std::max(helpers, 0)));
    for (int part = 1; part <= helpers; ++part) helpers_.emplace_back([this, part] { Help(part); });
}

PartsRunner::~PartsRunner() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    start_cv_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
}

void PartsRunner::Help(int part) {
    unsigned seen = 0;
    for (;;) {
        const Job* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            start_cv_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
            job = job_;
        }
        (*job)(part, Parts());
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (--pending_ == 0) done_cv_.notify_one();
        }
    }
}

void PartsRunner::Run(const Job& job) {
    if (helpers_.empty()) {
        job(0, 1);
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        job_ = &job;
        pending_ = static_cast<int>(helpers_.size());
        ++generation_;
    }
    start_cv_.notify_all();
    job(0, Parts());
    std::unique_lock<std::mutex> lock(mutex_);
    // The helpers use the caller's job through a pointer, so Run must not return before they
    // finish.
    done_cv_.wait(lock, [&] { return pending_ == 0; });
    job_ = nullptr;
}
