// RawSource: headerless frames of any planar pixel type or of interleaved
// BGRA read from a file, or from a stream (standard input, "-", or a pipe)
// in order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frameserver/sources/file_rows.h"
#include "frameserver/sources/read_once_stream.h"
#include "plugin/host_interface.h"

class RawSource final : public avs25::IClip {
public:
    // pixel_type is CS_I420 and the other YUV types (planes Y, U, V in the
    // file), CS_YV12 (Y, V, U), planar RGB (G, B, R, ffmpeg's gbrp), grey
    // (Y) or CS_BGR32 (B, G, R, A pixels, rows top to bottom); deep samples
    // are little-endian 16-bit words. The file must
    // hold a whole number of frames: a tail that is not would otherwise hide
    // a wrong width, height or pixel_type. frames is the clip's length: 0
    // takes every frame of a regular file, which must hold at least that
    // many; a stream needs it, and must end after that many.
    RawSource(const std::string& path, const avs25::VideoInfo& format, avs25::IScriptEnvironment* env,
              int frames = 0, StreamReading reading = {});

    avs25::PVideoFrame GetFrame(int n, avs25::IScriptEnvironment* env) override;
    bool GetParity(int) override { return false; }
    void GetAudio(void*, std::int64_t, std::int64_t, avs25::IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override {}
    const avs25::VideoInfo& GetVideoInfo() override { return vi_; }

    bool IsStream() const { return stream_ != nullptr; }

private:
    void OpenStream(int frames, StreamReading reading, avs25::IScriptEnvironment* env);

    std::string path_;
    FileDescriptor file_;
    avs25::VideoInfo vi_;
    std::size_t frame_bytes_ = 0;
    std::vector<int> planes_;  // in file order
    MappedFrames mapped_;      // a regular file's frames, for measuring
    std::unique_ptr<ReadOnceFrameStream> stream_;
};

// RawSource(path, width, height, pixel_type="I420", fps_num=25, fps_den=1,
// frames=0). user_data, when set, points at the StreamReading for streams.
avs25::AVSValue CreateRawSource(avs25::AVSValue args, void* user_data, avs25::IScriptEnvironment* env);
