// RawSource: frames of headerless planar I420/YV12 or interleaved BGRA read
// from a file, or from a stream (standard input, "-", or a pipe) in order,
// and the row reads it shares with Y4MSource: samples go from the file
// straight into the visible bytes of each frame row, never into the gaps
// between row size and pitch.
#pragma once

#include <sys/uio.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "host/sources/y4m_stream.h"
#include "plugin/host_interface.h"

// An open file descriptor, closed with its owner.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd, bool owned = true) : fd_(fd), owned_(owned) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();
    // Takes `fd` in place of the one held.
    void Reset(int fd, bool owned = true);
    int Get() const { return fd_; }

private:
    int fd_ = -1;
    bool owned_ = false;
};

// The visible bytes of each row of the given planes, plane after plane.
std::vector<iovec> FrameRows(const VideoFrame& frame, std::initializer_list<int> planes);

// Fills `rows` in one gathered read (preadv at `offset`, or readv from the
// current position when offset < 0), retrying short reads. Returns the bytes
// read, fewer only at the end of the file, or -1 with errno set.
std::int64_t ReadRows(int fd, std::int64_t offset, std::vector<iovec> rows);

// Consumes up to the first `count` bytes of `rows` (advancing the spans).
void SkipRowBytes(std::vector<iovec>* rows, std::size_t count);

class RawSource final : public IClip {
public:
    // pixel_type is CS_I420 (planes Y, U, V in the file), CS_YV12 (Y, V, U)
    // or CS_BGR32 (B, G, R, A pixels, rows top to bottom). The file must
    // hold a whole number of frames: a tail that is not would otherwise hide
    // a wrong width, height or pixel_type. frames is the clip's length: 0
    // takes every frame of a regular file, which must hold at least that
    // many; a stream needs it, and must end after that many.
    RawSource(const std::string& path, const VideoInfo& format, IScriptEnvironment* env, int frames = 0,
              StreamReading reading = {});

    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override;
    bool GetParity(int) override { return false; }
    void GetAudio(void*, std::int64_t, std::int64_t, IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override {}
    const VideoInfo& GetVideoInfo() override { return vi_; }

    bool IsStream() const { return stream_ != nullptr; }

private:
    void OpenStream(int frames, StreamReading reading, IScriptEnvironment* env);

    std::string path_;
    FileDescriptor file_;
    VideoInfo vi_;
    std::size_t frame_bytes_ = 0;
    std::unique_ptr<Y4MFrameStream> stream_;
};

// Frame bytes of one frame of a layout that RawSource reads.
std::size_t RawFrameBytes(const VideoInfo& vi);

// RawSource(path, width, height, pixel_type="I420", fps_num=25, fps_den=1,
// frames=0). user_data, when set, points at the StreamReading for streams.
AVSValue CreateRawSource(AVSValue args, void* user_data, IScriptEnvironment* env);
