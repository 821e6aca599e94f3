#include "frameserver/environment/temporary_registry.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

int TemporaryFileRegistry::Create(const std::string& path) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const int descriptor = CreateExclusively(path);
    if (descriptor >= 0) paths_.push_back(path);
    return descriptor;
}

int TemporaryFileRegistry::MoveIntoPlace(const std::string& path, const std::string& target) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (std::rename(path.c_str(), target.c_str()) != 0) return -1;
    Forget(path);
    return 0;
}

void TemporaryFileRegistry::Remove(const std::string& path) {
    const std::lock_guard<std::mutex> lock(mutex_);
    unlink(path.c_str());
    Forget(path);
}

void TemporaryFileRegistry::Forget(const std::string& path) {
    const auto found = std::find(paths_.begin(), paths_.end(), path);
    if (found != paths_.end()) paths_.erase(found);
}

std::vector<std::string> TemporaryFileRegistry::Listed() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return paths_;
}

void TemporaryFileRegistry::RemoveAllAndExit(int status) {
    mutex_.lock();
    for (const std::string& path : paths_) unlink(path.c_str());
    _exit(status);
}

TemporaryFileRegistry& ProcessTemporaryFiles() {
    static TemporaryFileRegistry registry;
    return registry;
}

void HandleInterruptions() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaddset(&signals, signal);
    }
    // The signals wait, blocked in every thread, for one thread that takes
    // them with sigwait. The clean-up then runs as ordinary code: it takes
    // the registry's lock like the writers, so each temporary is either not
    // made yet or listed, and it may unlink a list that other threads
    // change. A handler could do neither without a lock-free table of
    // fixed size.
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
    try {
        std::thread([signals] {
            int signal = 0;
            while (sigwait(&signals, &signal) != 0) {
            }
            ProcessTemporaryFiles().RemoveAllAndExit(128 + signal);
        }).detach();
    } catch (const std::system_error&) {
        // Without the thread the signals keep their default actions.
        pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    }
}
