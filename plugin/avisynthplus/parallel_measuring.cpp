#include "plugin/avisynthplus/parallel_measuring.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace avsplus {

namespace {

// The jobs still running, so that counting returns only once each has ended.
class JobsLeft {
public:
    void Add() {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++left_;
    }
    void Done() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            --left_;
        }
        cv_.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [&] { return left_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int left_ = 0;
};

struct CountingJob {
    ParallelCounting* run;
    std::vector<IScriptEnvironment*>* envs;
    JobsLeft* jobs;
    int worker;
};

// The cores this process may run on: the pool has a thread for each core of
// the machine, but a process confined to fewer gains nothing from more.
int UsableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
    return std::max(1, CPU_COUNT(&cores));
}

AVSValue CountOnPoolThread(IScriptEnvironment2* env, void* data) {
    const CountingJob& job = *static_cast<const CountingJob*>(data);
    (*job.envs)[static_cast<std::size_t>(job.worker)] = env;
    job.run->Work(job.worker);
    job.jobs->Done();
    return AVSValue();
}

}  // namespace

void ParallelMeasuringHost::CountFrames(int items, int step, FrameCounting& counting) {
    // A function run inside a frame request (a pool or prefetch thread) counts
    // in order: the pool's threads may be the ones serving it.
    const bool pooled = env_->GetEnvProperty(AEP_THREAD_ID) == 0;
    const int pool = pooled ? static_cast<int>(env_->GetEnvProperty(AEP_THREADPOOL_THREADS)) : 0;
    ParallelCounting run(items, step, std::min(pool + 1, UsableCores()), counting);
    envs_.assign(static_cast<std::size_t>(run.Workers()), env_);
    run_ = &run;
    step_ = step;
    std::vector<CountingJob> jobs_data;
    jobs_data.reserve(static_cast<std::size_t>(run.Workers()));
    JobsLeft jobs;
    // An environment handed to a plug-in of this interface is the
    // IScriptEnvironment2 of its thread.
    auto* env2 = static_cast<IScriptEnvironment2*>(env_);
    for (int worker = 1; worker < run.Workers(); ++worker) {
        jobs_data.push_back({&run, &envs_, &jobs, worker});
        jobs.Add();
        try {
            env2->ParallelJob(&CountOnPoolThread, &jobs_data.back(), nullptr);
        } catch (...) {
            jobs.Done();  // the pool is closing: the other workers count its items
        }
    }
    run.Work(0);
    jobs.Wait();
    run_ = nullptr;
    run.Finish();
}

IScriptEnvironment* ParallelMeasuringHost::EnvironmentFor(int n) const {
    if (run_ == nullptr) return env_;
    return envs_[static_cast<std::size_t>(run_->WorkerOf(n / step_))];
}

}  // namespace avsplus
