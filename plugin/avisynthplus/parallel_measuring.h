// Measuring in AviSynth+ counts frames on the environment's thread pool
// (IScriptEnvironment2::ParallelJob) and on the calling thread. Each pool
// thread asks for frames with its own thread environment, which AviSynth+
// gives each job: one environment is never used by two threads at once, and
// its MT guards serialise what a filter's MT mode asks for (a serialized or
// multi-instance filter is locked, a nice one runs concurrently).
#pragma once

#include <avisynth.h>

#include <vector>

#include "core/parallel_counting.h"
#include "plugin/creator_host.h"

namespace avsplus {

class ParallelMeasuringHost final : public CreatorHost {
public:
    ParallelMeasuringHost(CreatorHost& errors, IScriptEnvironment* env) : errors_(errors), env_(env) {}

    RunFiles* Files() override { return errors_.Files(); }
    ScriptFiles* FunctionFiles() override { return errors_.FunctionFiles(); }
    void CountFrames(int items, int step, FrameCounting& counting) override;

    // The environment of the thread that counts frame n, while it counts it.
    IScriptEnvironment* EnvironmentFor(int n) const;

protected:
    void RaiseError(const char* message) override { errors_.ThrowError(message); }

private:
    CreatorHost& errors_;
    IScriptEnvironment* env_;
    const ParallelCounting* run_ = nullptr;
    int step_ = 1;
    std::vector<IScriptEnvironment*> envs_;  // by worker
};

}  // namespace avsplus
