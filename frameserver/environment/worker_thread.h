// A thread with a stack of its own size, for the workers that ask clips for
// frames: std::thread takes the process's default, which `ulimit -s` may
// have made small.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <system_error>
#include <utility>

// Each worker's stack. A frame is made by one nested call per filter of its
// chain, and a script may chain kMaxFilterChainDepth filters: this leaves
// each of them about 3 KiB, whatever the process's own stack limit is.
inline constexpr std::size_t kWorkerStackBytes = std::size_t{32} << 20;

// Runs body on a thread with a stack of kWorkerStackBytes; joins it when destroyed.
class WorkerThread {
public:
    template <typename Body>
    explicit WorkerThread(Body body) : body_(std::move(body)) {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
        const int error = pthread_create(&thread_, &attributes, &WorkerThread::Enter, this);
        pthread_attr_destroy(&attributes);
        if (error != 0)
            throw std::system_error(error, std::generic_category(), "cannot start a worker thread");
    }
    ~WorkerThread() { pthread_join(thread_, nullptr); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

private:
    static void* Enter(void* self) {
        static_cast<WorkerThread*>(self)->body_();
        return nullptr;
    }

    std::function<void()> body_;
    pthread_t thread_{};
};
