// Writes bytes into a pipe from a thread, so that streams larger than the
// pipe's buffer can be read; the read end is closed first, which ends the
// writer. The bytes are written `repeats` times: a benchmark's long stream
// is one frame over and over, not a copy of it in memory.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

class PipeFeeder {
public:
    explicit PipeFeeder(std::string bytes, int repeats = 1) {
        if (pipe(fds_) != 0) throw std::runtime_error("pipe failed");
        writer_ = std::thread([fd = fds_[1], bytes = std::move(bytes), repeats] {
            for (int n = 0; n < repeats; ++n) {
                for (std::size_t done = 0; done < bytes.size();) {
                    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
                    if (wrote <= 0) {
                        close(fd);
                        return;
                    }
                    done += static_cast<std::size_t>(wrote);
                }
            }
            close(fd);
        });
    }
    PipeFeeder(const PipeFeeder&) = delete;
    PipeFeeder& operator=(const PipeFeeder&) = delete;
    ~PipeFeeder() {
        close(fds_[0]);
        writer_.join();
    }
    int ReadEnd() const { return fds_[0]; }

private:
    int fds_[2] = {-1, -1};
    std::thread writer_;
};
