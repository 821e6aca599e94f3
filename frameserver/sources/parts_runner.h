// Runs the parts of one job at once: the calling thread does part 0 and
// helper threads of the runner's own do the others; Run returns when every
// part is done. For copies too large for one core's memory traffic (a
// decoded 2160p frame is 12 MB) that another thread waits for.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Rows first..end-1 of `rows` that part `part` of `parts` takes: the parts
// cover every row once, in order, and differ in size by one row at most.
struct RowRange {
    int first = 0;
    int end = 0;
};
RowRange RowsOfPart(int rows, int part, int parts);

class PartsRunner {
public:
    using Job = std::function<void(int part, int parts)>;

    explicit PartsRunner(int helpers);
    PartsRunner(const PartsRunner&) = delete;
    PartsRunner& operator=(const PartsRunner&) = delete;
    ~PartsRunner();

    int Parts() const { return static_cast<int>(helpers_.size()) + 1; }
    // The job must not throw. One Run at a time.
    void Run(const Job& job);

private:
    void Help(int part);

    std::mutex mutex_;
    std::condition_variable start_cv_;
    std::condition_variable done_cv_;
    const Job* job_ = nullptr;
    unsigned generation_ = 0;
    int pending_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> helpers_;  // last: started when the rest is ready
};
