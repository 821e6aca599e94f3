// Where VideoSource puts its index when the file is not a regular file, and
// what it says of standard input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "frameserver/sources/file_sources.h"
#include "frameserver/sources/video_source.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// Gives `bytes` to every reader that opens the named pipe, until stopped.
class PipeFeeder {
public:
    PipeFeeder(std::string pipe, std::string bytes) : pipe_(std::move(pipe)), bytes_(std::move(bytes)) {
        // Started in the body, once every member is built, since Feed reads them all from the new
        // thread.
        thread_ = std::thread([this] { Feed(); });
    }
    ~PipeFeeder() {
        stop_ = true;
        thread_.join();
    }

private:
    void Feed() {
        while (!stop_) {
            // Without O_NONBLOCK, opening a pipe for writing waits for a reader, and the
            // destructor's join could then wait forever. With it the open fails at once and the
            // loop gets to look at stop_ again.
            const int descriptor = open(pipe_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (descriptor < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));  // no reader yet
                continue;
            }
            // Back to blocking writes: a full pipe should make the feeder wait, whereas a
            // non-blocking write would fail and be taken for a reader that left.
            fcntl(descriptor, F_SETFL, 0);
            std::size_t done = 0;
            while (done < bytes_.size()) {
                const ssize_t written = write(descriptor, bytes_.data() + done, bytes_.size() - done);
                if (written <= 0) break;  // the reader went away
                done += static_cast<std::size_t>(written);
            }
            // Closing gives the reader its end of file; the next opening is fed from the first
            // byte again.
            close(descriptor);
        }
    }

    std::string pipe_;
    std::string bytes_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(VideoSourceIndexTest, AnIndexOfANamedPipeGoesToTheCacheFolder) {
    ScratchDirectory dir;
    std::string output;
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 3 "
                         "-pix_fmt yuv420p -c:v ffv1 " +
                             ShellQuote(dir.Path("clip.mkv")),
                         &output),
              0)
        << output;
    const std::string pipe = dir.Path("pipe.mkv");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // A write to a pipe whose reader has closed raises SIGPIPE, which by default ends the process.
    // Ignored, it becomes a failed write that Feed handles. It is restored only after the feeder
    // has been joined.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(setenv("XDG_CACHE_HOME", dir.Path("cache").c_str(), 1), 0);
    std::string index_path;
    {
        TestHost host;
        // Declared before the source, so it is destroyed after it and feeds the pipe for the
        // source's whole life.
        PipeFeeder feeder(pipe, ReadFile(dir.Path("clip.mkv")));
        VideoSource source(pipe, VideoSourceOptions{}, &host.Env());
        index_path = source.IndexPath();
    }
    unsetenv("XDG_CACHE_HOME");
    std::signal(SIGPIPE, previous);
    EXPECT_FALSE(FileExists(pipe + ".ffindex"));
    // Only the start of the name is fixed; what follows the hyphen is left open.
    EXPECT_EQ(index_path.rfind(dir.Path("cache/huemimic/pipe.mkv-"), 0), 0u) << index_path;
    EXPECT_TRUE(FileExists(index_path)) << index_path;
}

TEST(VideoSourceIndexTest, StandardInputIsForY4MSource) {
    TestHost host;
    RegisterFileSources(host.Env());
    EXPECT_HOST_ERROR(host.Call("VideoSource", {AVSValue("-")}),
                      "VideoSource: cannot read standard input ('-'): use Y4MSource(\"-\") for a stream");
}

}  // namespace
