// Writes a clip's frames in order to an output stream, in a container,
// straight from the frames' rows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frameserver/environment/clip_description.h"
#include "frameserver/output/output_stream.h"
#include "plugin/host_interface.h"

enum class Container { kY4M, kRaw };

// Empty when the clip can be written in the container, else the reason.
std::string ContainerRefusal(Container container, const avs25::VideoInfo& vi);

class FrameWriter {
public:
    // Writes the stream header at once. The clip must be one the container
    // takes (ContainerRefusal empty); raises std::invalid_argument otherwise.
    // Y4M headers say what the description knows.
    FrameWriter(Container container, const avs25::VideoInfo& vi, OutputStream& output,
                const VideoDescription& description = {});

    // Raises std::runtime_error for a frame whose planes do not have the
    // clip's shape, OutputError when the output fails.
    void Write(const avs25::VideoFrame& frame, int frame_number);

    int FramesWritten() const { return frames_written_; }

private:
    Container container_;
    avs25::VideoInfo vi_;
    VideoDescription description_;
    std::string frame_header_;  // of the frame being written
    OutputStream& output_;
    std::vector<iovec> spans_;  // one frame's rows, reused
    int frames_written_ = 0;
};

// Frame n of the clip; a clip that gives no frame is an error (std::runtime_error).
avs25::PVideoFrame FetchFrame(avs25::IClip& clip, int n, avs25::IScriptEnvironment* env);

// Fetches frames first..last (inclusive) of the clip in order and writes each
// before the next is fetched; after_frame, when set, is told each frame number written.
void WriteFrames(avs25::IClip& clip, avs25::IScriptEnvironment* env, FrameWriter& writer, int first, int last,
                 const std::function<void(int)>& after_frame = {});
