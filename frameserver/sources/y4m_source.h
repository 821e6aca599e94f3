// Y4MSource: YUV4MPEG2 (the layouts of frameserver/environment/y4m_layouts.h) read natively. A regular file
// is indexed at open by one pass over its FRAME headers, seeking over the samples, and then read in any
// order. Standard input ("-"), or any file that is not a regular file, is a stream: its frames are read in
// order and each is handed out once (see ReadOnceFrameStream), and the clip's length must be given.
// Interlaced streams (It, Ib, Im) are served as woven frames; GetParity is true for top field first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frameserver/environment/clip_description.h"
#include "frameserver/sources/file_rows.h"
#include "frameserver/sources/read_once_stream.h"
#include "frameserver/sources/y4m_header.h"
#include "plugin/host_interface.h"

class Y4MSource final : public avs25::IClip, public DescribedClip {
public:
    // frames is the clip's length: 0 takes every frame of a regular file;
    // a regular file with fewer frames, or a stream that ends sooner, is an error.
    // `reading` says how a stream is read; a regular file is read by whichever
    // thread asks, at any time.
    Y4MSource(const std::string& path, int frames, avs25::IScriptEnvironment* env,
              StreamReading reading = {});
    // Reads a stream from an open descriptor, which stays open; `name` is
    // used in messages. frames must be above 0.
    Y4MSource(int fd, std::string name, int frames, avs25::IScriptEnvironment* env,
              StreamReading reading = {});

    avs25::PVideoFrame GetFrame(int n, avs25::IScriptEnvironment* env) override;
    bool GetParity(int) override { return header_.interlacing == 't'; }
    void GetAudio(void*, std::int64_t, std::int64_t, avs25::IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override {}
    const avs25::VideoInfo& GetVideoInfo() override { return vi_; }
    const VideoDescription& Description() const override { return description_; }

    const Y4MStreamHeader& Header() const { return header_; }
    bool IsStream() const { return stream_frames_ != nullptr; }

private:
    // Frames whose FRAME headers have one length lie at a fixed stride.
    struct Run {
        int first_frame;
        std::uint64_t first_offset;  // of the first frame's samples
        std::uint64_t stride;
    };

    [[noreturn]] void Fail(avs25::IScriptEnvironment* env, const std::string& text) const;
    void SetUp(const Y4MStreamHeader& header, avs25::IScriptEnvironment* env);
    void IndexFile(std::uint64_t size, int frames, avs25::IScriptEnvironment* env);
    std::uint64_t OffsetOf(int n) const;
    avs25::PVideoFrame ReadFileFrame(int n, avs25::IScriptEnvironment* env);

    void OpenStream(int frames, StreamReading reading, avs25::IScriptEnvironment* env);

    std::string name_;
    FileDescriptor file_;
    Y4MStreamHeader header_;
    avs25::VideoInfo vi_;
    VideoDescription description_;
    std::size_t frame_bytes_ = 0;
    std::vector<int> planes_;  // in file order

    std::vector<Run> runs_;
    MappedFrames mapped_;  // a regular file's frames, for measuring

    std::unique_ptr<ReadOnceFrameStream> stream_frames_;
};

// Y4MSource(path, frames=0). user_data, when set, points at the
// StreamReading for streams, which must outlive the call.
avs25::AVSValue CreateY4MSource(avs25::AVSValue args, void* user_data, avs25::IScriptEnvironment* env);
