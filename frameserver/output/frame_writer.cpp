/*
 * Turns a clip's frames into the bytes of a Y4M or raw output. The constructor checks the clip and
 * sends the stream header, so a FrameWriter that exists can take frames at once. Write then lists
 * one frame as spans that point into its planes and hands them to the stream in a single call.
 * WriteFrames drives this from the clip, one frame after another.
 */
#include "frameserver/output/frame_writer.h"

#include <stdexcept>

#include "frameserver/output/raw_writer.h"
#include "frameserver/output/y4m_writer.h"

using namespace avs25;

std::string ContainerRefusal(Container container, const VideoInfo& vi) {
    return container == Container::kY4M ? Y4MRefusal(vi) : RawRefusal(vi);
}

FrameWriter::FrameWriter(Container container, const VideoInfo& vi, OutputStream& output,
                         const VideoDescription& description)
    : container_(container), vi_(vi), description_(description), output_(output) {
    const std::string refusal = ContainerRefusal(container, vi);
    if (!refusal.empty()) throw std::invalid_argument(refusal);
    // Room for a frame header and three planes of full height: 3241 spans for 1080 rows.
    spans_.reserve(1 + static_cast<std::size_t>(vi.height) * 3);
    if (container_ == Container::kY4M) {
        const std::string header = FormatY4MStreamHeader(vi, description_);
        output_.Write(header.data(), header.size());
    }
}

void FrameWriter::Write(const VideoFrame& frame, int frame_number) {
    if (!FrameMatches(frame, vi_))
        throw std::runtime_error("frame " + std::to_string(frame_number) +
                                 " does not have the size the clip describes (" + std::to_string(vi_.width) +
                                 "x" + std::to_string(vi_.height) + ")");
    spans_.clear();
    if (container_ == Container::kY4M) {
        // The first span points into this string, so it is a member and stays unchanged until
        // WriteGathered returns.
        frame_header_ = FormatY4MFrameHeader(description_, frame_number);
        spans_.push_back({frame_header_.data(), frame_header_.size()});
    }
    AppendRawFrameSpans(frame, vi_, &spans_);
    output_.WriteGathered(spans_);
    ++frames_written_;
}

PVideoFrame FetchFrame(IClip& clip, int n, IScriptEnvironment* env) {
    PVideoFrame frame = clip.GetFrame(n, env);
    if (!frame)
        throw std::runtime_error("frame " + std::to_string(n) + " is missing: the clip gave no frame");
    return frame;
}

void WriteFrames(IClip& clip, IScriptEnvironment* env, FrameWriter& writer, int first, int last,
                 const std::function<void(int)>& after_frame) {
    for (int n = first; n <= last; ++n) {
        {
            // The inner block drops this reference before after_frame runs and before the next
            // frame is fetched.
            const PVideoFrame frame = FetchFrame(clip, n, env);
            writer.Write(*frame, n);
        }
        if (after_frame) after_frame(n);
    }
}
