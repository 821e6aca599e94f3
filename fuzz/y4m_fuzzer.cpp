// The YUV4MPEG2 stream and FRAME header parsers, then Y4MSource over the same
// bytes held in memory (a memfd): once as a regular file, indexed and read in
// any order, and once as a stream read front to back. Both must serve the
// same samples, and those must be the bytes of the input. A stream that the
// header parsers find whole (a header of a format the host reads, then
// frames up to its last byte) must be read, every frame of it.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "frameserver/environment/frame_allocation.h"
#include "frameserver/environment/script_environment.h"
#include "frameserver/sources/y4m_header.h"
#include "frameserver/sources/y4m_source.h"

using namespace avs25;

namespace {

// Frames read by the fuzzer per input, at most.
constexpr int kMaxFrames = 6;
// A stream allocates its frame before it reads the samples; bigger headers
// are only parsed, so that each input stays quick.
constexpr std::size_t kMaxStreamFrameBytes = 1u << 22;

// A header cut before its newline is never invalid when the whole is valid:
// a stream that arrives in pieces must not fail between two reads.
template <typename Parse>
void CheckPrefixes(std::string_view bytes, std::size_t length, Parse parse) {
    const std::size_t cuts[] = {0, 1, length / 3, length / 2, length - 1};
    for (const std::size_t cut : cuts) {
        if (cut >= length) continue;
        if (parse(bytes.substr(0, cut)).scan != Y4MScan::kIncomplete) std::abort();
    }
}

std::string FrameSamples(const PVideoFrame& frame) {
    std::string bytes;
    for (const int plane : {PLANAR_Y, PLANAR_U, PLANAR_V}) {
        const std::uint8_t* row = frame->GetReadPtr(plane);
        for (int y = 0; y < frame->GetHeight(plane); ++y, row += frame->GetPitch(plane)) {
            bytes.append(reinterpret_cast<const char*>(row),
                         static_cast<std::size_t>(frame->GetRowSize(plane)));
        }
    }
    return bytes;
}

// The samples of each frame as they stand in the input, found with the
// header parsers alone.
std::vector<std::string> ExpectedFrames(std::string_view bytes, std::size_t frame_bytes, int count) {
    std::vector<std::string> frames;
    std::size_t offset = ParseY4MStreamHeader(bytes).header.length;
    for (int n = 0; n < count; ++n) {
        const Y4MFrameHeaderResult frame = ParseY4MFrameHeader(bytes.substr(offset));
        if (frame.scan != Y4MScan::kComplete) std::abort();
        frames.emplace_back(bytes.substr(offset + frame.length, frame_bytes));
        offset += frame.length + frame_bytes;
    }
    return frames;
}

// The frames of a stream that holds nothing else: a valid header of a
// format the host reads, then whole frames, their FRAME headers all of one
// length and without parameters that vary the interlacing, up to its last
// byte; 0 when it is not such a stream.
int WholeFrames(std::string_view bytes) {
    const Y4MStreamHeaderResult stream = ParseY4MStreamHeader(bytes);
    if (stream.scan != Y4MScan::kComplete || !Y4MFormatProblem(stream.header).empty() ||
        stream.header.interlacing == 'm')
        return 0;
    const std::size_t frame_bytes = stream.header.FrameBytes();
    std::size_t offset = stream.header.length, header_length = 0;
    int frames = 0;
    while (offset < bytes.size()) {
        const Y4MFrameHeaderResult frame = ParseY4MFrameHeader(bytes.substr(offset));
        if (frame.scan != Y4MScan::kComplete || (frames > 0 && frame.length != header_length)) return 0;
        header_length = frame.length;
        if (bytes.size() - offset - frame.length < frame_bytes) return 0;
        offset += frame.length + frame_bytes;
        ++frames;
    }
    return frames;
}

class MemoryFile {
public:
    explicit MemoryFile(std::string_view bytes) : fd_(memfd_create("y4m", MFD_CLOEXEC)) {
        if (fd_ < 0) std::abort();
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t got = write(fd_, bytes.data() + done, bytes.size() - done);
            if (got <= 0) std::abort();
            done += static_cast<std::size_t>(got);
        }
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    ~MemoryFile() { close(fd_); }

    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }
    int Rewound() const {
        if (lseek(fd_, 0, SEEK_SET) != 0) std::abort();
        return fd_;
    }

private:
    int fd_;
};

void ReadSource(std::string_view bytes, ScriptEnvironment& env) {
    const MemoryFile file(bytes);
    std::vector<std::string> from_file;
    std::size_t frame_bytes = 0;
    int file_frames = 0;
    const int whole_frames = WholeFrames(bytes);
    try {
        Y4MSource source(file.Path(), 0, &env);
        const VideoInfo& vi = source.GetVideoInfo();
        file_frames = vi.num_frames;
        frame_bytes = source.Header().FrameBytes();
        // Every layout opened is one of ours, whose frames hold exactly the stream's bytes.
        if (!vi.IsPlanar() || vi.IsPlanarRGB() || vi.num_frames < 1 || vi.width < 1 || vi.height < 1 ||
            PackedFrameBytes(vi) != frame_bytes)
            std::abort();
        if (whole_frames > 0 && vi.num_frames != whole_frames) std::abort();
        const int count = std::min(vi.num_frames, kMaxFrames);
        from_file.resize(static_cast<std::size_t>(count));
        // Last first: an indexed file is read in any order.
        for (int n = count - 1; n >= 0; --n)
            from_file[static_cast<std::size_t>(n)] = FrameSamples(source.GetFrame(n, &env));
        if (from_file != ExpectedFrames(bytes, frame_bytes, count)) std::abort();
    } catch (const AvisynthError&) {
        if (whole_frames > 0) std::abort();
        from_file.clear();
    }

    const Y4MStreamHeaderResult header = ParseY4MStreamHeader(bytes);
    if (header.scan == Y4MScan::kComplete && header.header.FrameBytes() > kMaxStreamFrameBytes) return;
    const int frames = from_file.empty() ? 1 + static_cast<int>(bytes.size() % kMaxFrames)
                                         : static_cast<int>(from_file.size());
    // Read on the asking thread or ahead on the stream's own, within a window.
    StreamReading reading;
    reading.window = 1 + static_cast<int>(bytes.size() % 3);
    reading.read_ahead = bytes.size() % 2 == 1;
    std::vector<std::string> from_stream;
    try {
        Y4MSource source(file.Rewound(), "fuzz.y4m", frames, &env, reading);
        for (int n = 0; n < frames; ++n) from_stream.push_back(FrameSamples(source.GetFrame(n, &env)));
        // Each frame of a stream is handed out once; asking again is an error, not a crash.
        try {
            source.GetFrame(0, &env);
            std::abort();
        } catch (const AvisynthError&) {
        }
    } catch (const AvisynthError&) {
        // A stream that fails must fail when the file did, hold fewer frames,
        // or hold more than the frames it was told (only some are read here).
        if (!from_file.empty() && file_frames <= static_cast<int>(from_file.size())) std::abort();
        return;
    }
    if (!from_file.empty() && from_stream != from_file) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const Y4MStreamHeaderResult stream = ParseY4MStreamHeader(bytes);
    if (stream.scan == Y4MScan::kComplete) {
        const std::size_t length = stream.header.length;
        if (length == 0 || length > size || length > kY4MMaxHeaderLength || bytes[length - 1] != '\n')
            std::abort();
        CheckPrefixes(bytes, length, ParseY4MStreamHeader);
        if (stream.header.width < 1 || stream.header.height < 1) std::abort();
        Y4MFormatProblem(stream.header);
        const Y4MFrameHeaderResult frame = ParseY4MFrameHeader(bytes.substr(length));
        if (frame.scan == Y4MScan::kComplete) {
            if (frame.length == 0 || frame.length > size - length || bytes[length + frame.length - 1] != '\n')
                std::abort();
            CheckPrefixes(bytes.substr(length), frame.length, ParseY4MFrameHeader);
        }
    } else if (stream.scan == Y4MScan::kInvalid && stream.problem.empty()) {
        std::abort();
    }
    const Y4MFrameHeaderResult frame = ParseY4MFrameHeader(bytes);
    if (frame.scan == Y4MScan::kInvalid && frame.problem.empty()) std::abort();

    static ScriptEnvironment env;
    ReadSource(bytes, env);
    return 0;
}
