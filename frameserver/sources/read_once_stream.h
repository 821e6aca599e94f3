// The frames of a YUV4MPEG2 stream, or of raw frames (standard input, a
// pipe), which can only be read in order, served to requests that may come
// out of order: frames
// read and not yet asked for are kept within a reorder window, and each
// frame is handed out once, with no reference kept, so that a filter that
// changes it in place need not copy it. Optionally a thread of its own reads
// ahead into a bounded queue while the frames before are being used.
#pragma once

#include <climits>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frameserver/environment/clip_description.h"
#include "frameserver/environment/frame_allocation.h"
#include "plugin/host_interface.h"

struct StreamReading {
    // Requests may come this many frames apart: once frame h has been asked
    // for, frames before h - window + 1 are dropped and refused.
    int window = 1;
    // Read on a thread of the stream's own, a few frames past the last one
    // asked for; otherwise on the asking thread, when asked.
    bool read_ahead = false;
};

// How the frames lie in the stream, and what names it in messages.
struct StreamFormat {
    std::string function = "Y4MSource";
    // Each frame's samples follow a FRAME header (Y4M), or one another (raw).
    bool frame_headers = true;
    // The planes of a frame in stream order; {PLANAR_Y} for one interleaved plane.
    std::vector<int> planes = {avs25::PLANAR_Y, avs25::PLANAR_U, avs25::PLANAR_V};
    // When set, told each frame's interlacing as its FRAME header is read.
    std::shared_ptr<FrameInterlacing> frame_interlacing;
};

// Appends up to `limit` bytes that the descriptor has next to *bytes (one
// read). Returns the count appended, 0 at the end, -1 with errno set.
long ReadSomeBytes(int fd, std::string* bytes, std::size_t limit);

class ReadOnceFrameStream {
public:
    // How far the reading thread may run past the frames of the window.
    static constexpr int kReadAheadFrames = 2;

    // Reads frames from `fd` (kept open) after the stream header; `pending`
    // holds the bytes read past the header already. `name` is the stream's
    // name as messages quote it ("'-'"). Bytes after the clip's last frame
    // fail that frame: the stream held more than the clip says.
    ReadOnceFrameStream(int fd, std::string name, const avs25::VideoInfo& vi, std::size_t frame_bytes,
                        std::string pending, StreamReading reading, StreamFormat format = {});
    ReadOnceFrameStream(const ReadOnceFrameStream&) = delete;
    ReadOnceFrameStream& operator=(const ReadOnceFrameStream&) = delete;
    // Stops the reading thread, even while it waits for bytes.
    ~ReadOnceFrameStream();

    // Frame n, 0 <= n < the clip's length. Raises through env when n is
    // before the window, was handed out already, or cannot be read; a read
    // error of frame k answers every request of k or later.
    avs25::PVideoFrame Get(int n, avs25::IScriptEnvironment* env);

private:
    // The frame that the reader reads next, with what it needs; owned by
    // whichever thread reads (the reading thread, or the asking thread
    // under the lock).
    struct Source {
        int fd = -1;
        int wake_fd = -1;  // readable when the reading thread must stop; -1 without one
        std::string pending;
    };

    // Reads frame `number` into `frame`; false with *failure set, or when
    // told to stop (failure left empty).
    bool ReadFrame(int number, avs25::VideoFrame& frame, std::string* failure);
    // The steps of ReadFrame, each false as it is: up to the samples (a raw
    // frame's first byte, or a FRAME header), then the samples.
    bool ReadFirstByte(int number, std::string* failure);
    bool ReadFrameHeader(int number, std::string* failure);
    bool ReadSamples(int number, avs25::VideoFrame& frame, std::string* failure);
    // "cannot read" with errno's text, and "ends ... frame n (of N)".
    std::string ReadErrorText() const;
    std::string EndText(const char* where, int number) const;
    // After the last frame: false with *failure set when more bytes follow,
    // or when told to stop (failure left empty).
    bool CheckEnd(std::string* failure);
    // Why frame n cannot be served any more, with the way out.
    std::string ReadOnceText(int n, const std::string& what) const;
    // Waits until the stream has bytes, or the wake descriptor says stop.
    bool WaitForBytes();
    long ReadMore(std::size_t limit);

    void ReadAhead();
    // Keeps frame `number`, just read, unless it is before the window.
    void Keep(int number, avs25::PVideoFrame frame);
    int WindowStart() const { return asked_high_ - reading_.window + 1; }
    void DropBeforeWindow();
    std::condition_variable& ReadCvOf(int n) {
        return read_cvs_[static_cast<std::size_t>(n) % read_cvs_.size()];
    }
    bool MayReadAhead() const {
        return read_next_ < vi_.num_frames && read_next_ - base_ < reading_.window + kReadAheadFrames;
    }

    const std::string name_;
    const avs25::VideoInfo vi_;
    const std::size_t frame_bytes_;
    StreamReading reading_;
    const StreamFormat format_;
    Source source_;

    // Read frames go to memory that the frames before them let go of.
    std::shared_ptr<FramePool> pool_;
    std::mutex mutex_;
    // Frame n was read, or the reading failed (all of them): a request waits
    // on the one of its frame, so that each frame wakes only its asker.
    std::vector<std::condition_variable> read_cvs_;
    std::condition_variable space_cv_;     // the window moved
    std::deque<avs25::PVideoFrame> kept_;  // frames base_ .. read_next_-1; empty once handed out
    int base_ = 0;
    int read_next_ = 0;
    int asked_high_ = -1;
    int failed_at_ = INT_MAX;  // the frame whose reading failed
    std::string failure_;
    bool stopping_ = false;
    std::thread reader_;  // last: started when everything above is ready
};
