// A Y4M stream read ahead on a thread of its own, asked for frames from
// several threads: a request that waits while another moves the window past
// its frame is refused, never served from a slot that was dropped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "frameserver/sources/y4m_source.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 8;
constexpr std::size_t kFrameBytes = kWidth * kHeight * 3 / 2;

std::string Frame(char fill) { return "FRAME\n" + std::string(kFrameBytes, fill); }

void WriteAll(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t got = write(fd, bytes.data() + done, bytes.size() - done);
        ASSERT_GT(got, 0);
        done += static_cast<std::size_t>(got);
    }
}

TEST(StreamFaultTest, ARequestOvertakenWhileItWaitsIsRefused) {
    for (const int window : {1, 2}) {
        int pipe_fds[2];
        ASSERT_EQ(pipe(pipe_fds), 0);
        WriteAll(pipe_fds[1], "YUV4MPEG2 W16 H8 F25:1\n" + Frame('a'));
        TestHost host;
        StreamReading reading;
        reading.window = window;
        reading.read_ahead = true;
        auto owned = std::make_unique<Y4MSource>(pipe_fds[0], "-", 10, &host.Env(), reading);
        Y4MSource& source = *owned;
        ASSERT_EQ(PlaneBytes(source.GetFrame(0, &host.Env()), PLANAR_Y)[0], 'a');

        // Frame 1 is asked for and waits for its bytes; then frame 1 + window + 1
        // is asked for, which leaves frame 1 before the window.
        const int overtaking = 2 + window;
        std::string waiting_outcome;
        std::thread waiting([&] {
            try {
                waiting_outcome = std::string(
                    1, static_cast<char>(PlaneBytes(source.GetFrame(1, &host.Env()), PLANAR_Y)[0]));
            } catch (const AvisynthError& error) {
                waiting_outcome = error.what();
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::string later_outcome;
        std::thread later([&] {
            try {
                later_outcome = std::string(
                    1, static_cast<char>(PlaneBytes(source.GetFrame(overtaking, &host.Env()), PLANAR_Y)[0]));
            } catch (const AvisynthError& error) {
                later_outcome = error.what();
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::string frames;
        for (int n = 1; n <= overtaking; ++n) frames += Frame(static_cast<char>('a' + n));
        WriteAll(pipe_fds[1], frames);
        waiting.join();
        later.join();
        close(pipe_fds[1]);
        owned.reset();
        close(pipe_fds[0]);

        // Dropped while it waited, or before it arrived, frame 1 is refused; only
        // a request that the threads' timing let in first may have it.
        const std::string refusal =
            "Y4MSource: '-' (standard input) is read once, in order: frame 1 was asked for after frame " +
            std::to_string(overtaking) + kStreamReadTwice;
        EXPECT_TRUE(waiting_outcome == refusal || waiting_outcome == "b")
            << "window " << window << ": " << waiting_outcome;
        EXPECT_EQ(later_outcome, std::string(1, static_cast<char>('a' + overtaking))) << "window " << window;
    }
}

}  // namespace
