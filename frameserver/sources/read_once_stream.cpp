/*
 * Turns a descriptor that can only be read forwards into numbered frames, reading either on the
 * asking thread or on a thread that runs ahead. Bytes go from the descriptor, partly by way of a
 * pending buffer, into pooled frames, then into a queue that starts at base_, from which Get moves
 * them out. The mutex guards the queue, the counters and the failure state; the descriptor and its
 * pending bytes belong to the one thread that reads. The first failure ends reading for good,
 * though good frames queued before it can still be fetched.
 */
#include "frameserver/sources/read_once_stream.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "frameserver/environment/frame_allocation.h"
#include "frameserver/environment/gathered_io.h"
#include "frameserver/sources/file_rows.h"
#include "frameserver/sources/y4m_header.h"

using namespace avs25;

namespace {

// A read from a pipe returns at most what the pipe holds; offering the
// kernel more rows than that only costs it their import.
constexpr std::size_t kReadChunkBytes = std::size_t{1} << 20;

// The rows from `first` on that one read may fill.
int RowsForOneRead(const std::vector<iovec>& rows, std::size_t first) {
    std::size_t bytes = 0;
    std::size_t last = first;
    // The size is tested before a row is added, so the last row may pass the limit and a first row
    // of whatever length is still offered. With rows of 1920 bytes, 546 rows make 1048320 bytes,
    // just under 1 MiB, so a 547th is taken if kMaxSpansPerCall allows it.
    while (last < rows.size() && last - first < kMaxSpansPerCall && bytes < kReadChunkBytes)
        bytes += rows[last++].iov_len;
    return static_cast<int>(last - first);
}

}  // namespace

long ReadSomeBytes(int fd, std::string* bytes, std::size_t limit) {
    const std::size_t old_size = bytes->size();
    // The string is grown first so that read can write straight into it, then cut to what arrived:
    // 10 bytes held, a limit of 80 and 5 bytes read leave 15. An error or the end leaves the old
    // content as it was.
    bytes->resize(old_size + limit);
    ssize_t got = 0;
    do {
        got = read(fd, bytes->data() + old_size, limit);
    } while (got < 0 && errno == EINTR);
    // Callers build their message from errno, so it is kept across the resize.
    const int error = errno;
    bytes->resize(old_size + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    errno = error;
    return static_cast<long>(got);
}

ReadOnceFrameStream::ReadOnceFrameStream(int fd, std::string name, const VideoInfo& vi,
                                         std::size_t frame_bytes, std::string pending, StreamReading reading,
                                         StreamFormat format)
    : name_(std::move(name)),
      vi_(vi),
      frame_bytes_(frame_bytes),
      reading_(reading),
      format_(std::move(format)) {
    source_.fd = fd;
    source_.pending = std::move(pending);
    // A window below 1 would put WindowStart past the newest request and refuse it.
    if (reading_.window < 1) reading_.window = 1;
    // Frames live from their reading until the writer lets them go: the
    // window, the frames read ahead, and the one being written.
    const int live = reading_.window + kReadAheadFrames + 1;
    // A window of 1 gives 1 + 2 + 1 = 4 frames, and as many condition variables.
    pool_ = FramePool::Make(vi_, static_cast<std::size_t>(live));
    read_cvs_ = std::vector<std::condition_variable>(static_cast<std::size_t>(live));
    // Returning here leaves wake_fd at -1, which makes WaitForBytes go straight to the blocking
    // read.
    if (!reading_.read_ahead) return;
    // A larger pipe lets the writer of the stream run further ahead with fewer wake-ups.
    fcntl(fd, F_SETPIPE_SZ, static_cast<int>(kReadChunkBytes));
    source_.wake_fd = eventfd(0, EFD_CLOEXEC);
    // Without a way to stop it while it waits for bytes, the thread is not started.
    if (source_.wake_fd < 0) {
        reading_.read_ahead = false;
        return;
    }
    reader_ = std::thread([this] { ReadAhead(); });
}

ReadOnceFrameStream::~ReadOnceFrameStream() {
    if (reader_.joinable()) {
        {
            // The flag is set under the mutex so that the reader cannot test it, miss the change
            // and then sleep through the notification.
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        space_cv_.notify_all();
        // The condition variable only wakes a reader waiting for space; one blocked in poll needs
        // the eventfd to become readable.
        const std::uint64_t one = 1;
        while (write(source_.wake_fd, &one, sizeof one) < 0 && errno == EINTR) {
        }
        reader_.join();
    }
    // Closed only after the join, since the reader polls it until it ends. The stream's own
    // descriptor is left open.
    if (source_.wake_fd >= 0) close(source_.wake_fd);
}

bool ReadOnceFrameStream::WaitForBytes() {
    if (source_.wake_fd < 0) return true;
    pollfd fds[2] = {{source_.fd, POLLIN, 0}, {source_.wake_fd, POLLIN, 0}};
    for (;;) {
        const int ready = poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        // A descriptor that cannot be polled is read as it is: the read reports what is wrong.
        if (ready < 0) return true;
        // Stop is looked at first, so it wins even when bytes are ready too. Nothing drains the
        // eventfd, so later waits also see it.
        if (fds[1].revents != 0) return false;
        // Any event counts, not only POLLIN: a writer that hung up must lead to a read, which then
        // reports the end.
        if (fds[0].revents != 0) return true;
    }
}

long ReadOnceFrameStream::ReadMore(std::size_t limit) {
    // -2 means told to stop, kept apart from -1 for a read error so that callers leave the failure
    // text empty.
    if (!WaitForBytes()) return -2;
    return ReadSomeBytes(source_.fd, &source_.pending, limit);
}

bool ReadOnceFrameStream::ReadFrame(int number, VideoFrame& frame, std::string* failure) {
    const bool started =
        format_.frame_headers ? ReadFrameHeader(number, failure) : ReadFirstByte(number, failure);
    // In a clip of 100 frames, frame 99 also runs CheckEnd, so surplus bytes make that last frame
    // fail even though its samples were read.
    return started && ReadSamples(number, frame, failure) &&
           (number < vi_.num_frames - 1 || CheckEnd(failure));
}

std::string ReadOnceFrameStream::ReadErrorText() const {
    return format_.function + ": cannot read " + name_ + ": " + std::strerror(errno);
}

std::string ReadOnceFrameStream::EndText(const char* where, int number) const {
    return format_.function + ": " + name_ + where + std::to_string(number) + " (of " +
           std::to_string(vi_.num_frames) + ")";
}

bool ReadOnceFrameStream::ReadFirstByte(int number, std::string* failure) {
    // Without headers, only the first byte tells an end before the frame from one inside it.
    if (!source_.pending.empty()) return true;
    // The byte stays in pending, and ReadSamples copies it out as the frame's first sample byte.
    const long got = ReadMore(1);
    if (got == -2) return false;
    if (got < 0) *failure = ReadErrorText();
    if (got == 0) *failure = EndText(" ends before frame ", number);
    return got > 0;
}

bool ReadOnceFrameStream::ReadFrameHeader(int number, std::string* failure) {
    std::string& pending = source_.pending;
    for (;;) {
        const Y4MFrameHeaderResult parsed = ParseY4MFrameHeader(pending);
        if (parsed.scan == Y4MScan::kComplete) {
            // Only the header is removed; bytes after it are already samples and stay for
            // ReadSamples.
            pending.erase(0, parsed.length);
            if (format_.frame_interlacing) format_.frame_interlacing->Set(number, parsed.interlacing);
            return true;
        }
        if (parsed.scan == Y4MScan::kInvalid) {
            *failure = format_.function + ": " + name_ + " has a bad FRAME header at frame " +
                       std::to_string(number) + ": " + parsed.problem;
            return false;
        }
        const bool had_bytes = !pending.empty();
        // Reached when the header is still incomplete. The read appends to pending, and the next
        // pass parses the whole buffer again.
        const long got = ReadMore(kY4MMaxHeaderLength);
        if (got == -2) return false;
        if (got < 0) {
            *failure = ReadErrorText();
            return false;
        }
        if (got == 0) {
            *failure = EndText(had_bytes ? " ends inside the FRAME header of frame " : " ends before frame ",
                               number);
            return false;
        }
    }
}

bool ReadOnceFrameStream::ReadSamples(int number, VideoFrame& frame, std::string* failure) {
    std::vector<iovec> rows = FrameRows(frame, format_.planes);
    // Samples already read with the header go first, then gathered reads.
    std::string& pending = source_.pending;
    // Pending may hold more than this frame. With 130 bytes pending and frames of 100, 100 are
    // copied and erased, and 30 stay for the next frame.
    const std::size_t buffered = std::min(pending.size(), frame_bytes_);
    std::size_t copied = 0;
    for (const iovec& row : rows) {
        if (copied == buffered) break;
        const std::size_t part = std::min(row.iov_len, buffered - copied);
        std::memcpy(row.iov_base, pending.data() + copied, part);
        copied += part;
    }
    std::size_t first = 0;
    AdvanceSpans(rows, &first, buffered);
    pending.erase(0, buffered);

    while (first < rows.size()) {
        if (!WaitForBytes()) return false;
        // A pipe may deliver less than was asked, even part of a row, so the loop goes on from
        // wherever the last read stopped.
        const ssize_t got = readv(source_.fd, &rows[first], RowsForOneRead(rows, first));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *failure = ReadErrorText();
            return false;
        }
        if (got == 0) {
            *failure = EndText(" ends inside frame ", number);
            return false;
        }
        AdvanceSpans(rows, &first, static_cast<std::size_t>(got));
    }
    return true;
}

bool ReadOnceFrameStream::CheckEnd(std::string* failure) {
    // A stream that goes on past the length given would otherwise lose its
    // tail without a word; the pipe is read until its writer closes it.
    if (source_.pending.empty()) {
        const long got = ReadMore(1);
        if (got == -2) return false;
        if (got < 0) {
            *failure = ReadErrorText();
            return false;
        }
        if (got == 0) return true;
    }
    const std::string count = std::to_string(vi_.num_frames);
    *failure = format_.function + ": " + name_ + " holds more than the " + count +
               " frames that frames=" + count + " gives: give its whole length, or cut it to " + count +
               " frames where it is made (ffmpeg -frames:v " + count + ")";
    return false;
}

std::string ReadOnceFrameStream::ReadOnceText(int n, const std::string& what) const {
    const std::string stream = name_ == "'-'" ? "'-' (standard input)" : name_ + " (a stream)";
    return format_.function + ": " + stream + " is read once, in order: frame " + std::to_string(n) + what +
           ". A script that reads it twice, as one that measures it and also outputs it does, needs a file: "
           "save the stream to a file and open that, or measure in one run and match in the next";
}

void ReadOnceFrameStream::Keep(int number, PVideoFrame frame) {
    // Callers hold the mutex. The count goes up even for a discarded frame, because its bytes have
    // left the stream.
    ++read_next_;
    // Nothing may ask for it any more: it was read only to reach the frames after it.
    if (number < WindowStart()) {
        base_ = read_next_;
        return;
    }
    kept_.push_back(std::move(frame));
}

void ReadOnceFrameStream::DropBeforeWindow() {
    // With a window of 3 and frame 10 the highest asked for, the window starts at 8, so frames 6
    // and 7 are popped and base_ becomes 8. If the queue empties sooner, base_ stops at read_next_
    // and Keep moves it on as frames are skipped.
    while (!kept_.empty() && base_ < WindowStart()) {
        kept_.pop_front();
        ++base_;
    }
}

void ReadOnceFrameStream::ReadAhead() {
    for (;;) {
        int number = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            space_cv_.wait(lock, [&] { return stopping_ || MayReadAhead(); });
            if (stopping_) return;
            number = read_next_;
        }
        // Allocation and reading run without the mutex, so Get can hand out queued frames while
        // this thread waits for bytes. The number stays valid because only this thread advances
        // read_next_.
        PVideoFrame frame = pool_->Allocate();
        std::string failure;
        const bool read = ReadFrame(number, *frame, &failure);
        if (!read && failure.empty()) return;  // told to stop
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (read) {
                Keep(number, std::move(frame));
            } else {
                failed_at_ = number;
                failure_ = failure;
            }
        }
        if (read) {
            ReadCvOf(number).notify_all();
        } else {
            // A failure answers requests for this frame and later ones, which may wait on
            // different condition variables, so all are woken.
            for (std::condition_variable& cv : read_cvs_) cv.notify_all();
            return;
        }
    }
}

PVideoFrame ReadOnceFrameStream::Get(int n, IScriptEnvironment* env) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto refuse_out_of_order = [&] {
        // The text is built before unlocking because it reads asked_high_. The code after each
        // call relies on ThrowError not returning.
        const std::string text = ReadOnceText(n, " was asked for after frame " + std::to_string(asked_high_));
        lock.unlock();
        env->ThrowError(text.c_str());
    };
    // With a window of 3 and frame 10 the highest asked for, frame 8 is still served and frame 7
    // is refused.
    if (n < WindowStart() || n < base_) refuse_out_of_order();
    if (n > asked_high_) {
        asked_high_ = n;
        DropBeforeWindow();
        if (reading_.read_ahead) space_cv_.notify_one();
    }
    if (reading_.read_ahead) {
        // Frames whose numbers differ by a multiple of the pool size share a condition variable,
        // so the test is repeated on each wake-up.
        ReadCvOf(n).wait(lock, [&] { return read_next_ > n || failed_at_ <= n; });
    } else {
        // The mutex stays held while reading here, so other requests wait their turn and the
        // stream has one reader at a time. Frames before n are read too, since the stream cannot
        // skip them.
        while (read_next_ <= n && failed_at_ > n) {
            PVideoFrame frame = pool_->Allocate();
            std::string failure;
            if (ReadFrame(read_next_, *frame, &failure)) {
                Keep(read_next_, std::move(frame));
            } else {
                failed_at_ = read_next_;
                failure_ = failure;
            }
        }
    }
    if (failed_at_ <= n) {
        const std::string text = failure_;
        lock.unlock();
        env->ThrowError(text.c_str());
    }
    // While this request waited, a later one may have moved the window past n.
    if (n < base_) refuse_out_of_order();
    // Moving out leaves a null entry instead of removing it, so positions still match frame
    // numbers: with base_ at 8, frame 10 is entry 2. A null found here means the frame was already
    // handed out.
    PVideoFrame frame = std::move(kept_[static_cast<std::size_t>(n - base_)]);
    if (!frame) {
        lock.unlock();
        env->ThrowError(ReadOnceText(n, " was asked for again").c_str());
    }
    return frame;
}
