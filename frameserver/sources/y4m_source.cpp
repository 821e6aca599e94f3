/*
 * Turns a YUV4MPEG2 file, pipe or open descriptor into a clip whose frames are fetched by number.
 * The stream header is parsed first and passed to SetUp, which fills the video format, plane order
 * and frame size that the later steps depend on. From there a clip takes one of two paths:
 * IndexFile records where the samples lie so that OffsetOf can compute a frame's position, or
 * OpenStream builds stream_frames_, whose presence makes GetFrame defer to it. Both paths set the
 * clip's length before construction ends.
 */
#include "frameserver/sources/y4m_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "frameserver/environment/frame_allocation.h"
#include "frameserver/environment/messages.h"
#include "frameserver/environment/y4m_layouts.h"

using namespace avs25;

namespace {

// Most FRAME headers are "FRAME\n"; a longer one is read again in full.
constexpr std::size_t kShortFrameHeaderRead = 64;
// Bounds the index of a file whose FRAME headers keep changing length.
constexpr std::size_t kMaxRuns = std::size_t{1} << 22;

// Callers take a negative result as a failure described by errno, and a count below `size` as the
// file ending early.
std::int64_t ReadAt(int fd, std::uint64_t offset, char* data, std::size_t size) {
    return ReadRows(fd, static_cast<std::int64_t>(offset), {iovec{data, size}});
}

}  // namespace

// Declared noreturn, so callers go straight on after a failed check; Raise must not return.
void Y4MSource::Fail(IScriptEnvironment* env, const std::string& text) const {
    Raise(env, "Y4MSource", text);
}

Y4MSource::Y4MSource(const std::string& path, int frames, IScriptEnvironment* env, StreamReading reading)
    : name_(path) {
    if (path == "-") {
        // false leaves the descriptor open when this object goes, as standard input belongs to the
        // process.
        file_.Reset(STDIN_FILENO, false);
        OpenStream(frames, reading, env);
        return;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail(env, "cannot open " + Quoted(path) + ": " + std::strerror(errno));
    // Owned from here on, so a failure in the checks below still closes the descriptor.
    file_.Reset(fd);
    struct stat info {};
    if (fstat(fd, &info) != 0) Fail(env, "cannot open " + Quoted(path) + ": " + std::strerror(errno));
    // Opening a directory read-only can succeed, so it is refused here; errno holds nothing useful
    // then, hence the explicit EISDIR.
    if (S_ISDIR(info.st_mode)) Fail(env, "cannot open " + Quoted(path) + ": " + std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode)) {
        OpenStream(frames, reading, env);
        return;
    }

    const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    if (size == 0) Fail(env, Quoted(path) + " is empty");
    // One read is enough, since a longer header is not accepted. A 100-byte file asks for 100
    // bytes, not 4096.
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(size, kY4MMaxHeaderLength)), '\0');
    const std::int64_t got = ReadAt(fd, 0, head.data(), head.size());
    if (got < 0) Fail(env, "cannot read " + Quoted(path) + ": " + std::strerror(errno));
    head.resize(static_cast<std::size_t>(got));
    const Y4MStreamHeaderResult parsed = ParseY4MStreamHeader(head);
    if (parsed.scan == Y4MScan::kInvalid) Fail(env, Quoted(path) + " " + parsed.problem);
    if (parsed.scan == Y4MScan::kIncomplete) Fail(env, Quoted(path) + " ends inside its stream header");
    // The order matters: IndexFile needs the header length, frame size and interlacing from SetUp,
    // and Map is given vi_ once its frame count is known.
    SetUp(parsed.header, env);
    IndexFile(size, frames, env);
    mapped_.Map(fd, size, path, vi_, planes_);
}

Y4MSource::Y4MSource(int fd, std::string name, int frames, IScriptEnvironment* env, StreamReading reading)
    : name_(std::move(name)) {
    file_.Reset(fd, false);
    OpenStream(frames, reading, env);
}

// Refuses an unreadable format before storing anything. num_frames is left for IndexFile or
// OpenStream to set.
void Y4MSource::SetUp(const Y4MStreamHeader& header, IScriptEnvironment* env) {
    const std::string problem = Y4MFormatProblem(header);
    if (!problem.empty()) Fail(env, Quoted(name_) + " " + problem);
    header_ = header;
    vi_.width = header.width;
    vi_.height = header.height;
    vi_.fps_numerator = header.fps_numerator;
    vi_.fps_denominator = header.fps_denominator;
    vi_.pixel_type = Y4MPixelType(header.colorspace);
    frame_bytes_ = header.FrameBytes();
    // Y4M's planes are the frame's, in the frame's order.
    const FramePlanes planes = PlanesOf(vi_);
    // Only the first planes.count ids are used. PlanesOf works from vi_, so the pixel type has to
    // be set before it.
    planes_.assign(planes.ids.begin(), planes.ids.begin() + planes.count);
    description_.interlacing = header.interlacing;
    if (header.color_range == "FULL") description_.range = ColourRange::kFull;
    if (header.color_range == "LIMITED") description_.range = ColourRange::kLimited;
    // Only 8-bit 4:2:0 tags give a siting.
    if (vi_.IsYV12()) description_.chroma_siting = header.colorspace;
    description_.aspect_numerator = header.aspect_numerator;
    description_.aspect_denominator = header.aspect_denominator;
}

// Walks from header to header, starting a new run whenever a frame is not where the last run
// predicts. With a 60-byte stream header, 150-byte frames and 6-byte FRAME headers, samples start
// at 66, then 222 (66 + 156). If frame 2 has a 10-byte header, its samples start at 382, not the
// predicted 378, so the run {2, 382, 160} is added.
void Y4MSource::IndexFile(std::uint64_t size, int frames, IScriptEnvironment* env) {
    const std::string name = Quoted(name_);
    // With a length given, the walk stops there, so damage after the last wanted frame goes
    // unnoticed.
    const int limit = frames > 0 ? frames : INT_MAX;
    std::string buffer(kY4MMaxHeaderLength, '\0');
    std::uint64_t offset = header_.length;
    int count = 0;
    std::vector<std::string> interlacing;  // of each frame, for mixed interlacing
    while (count < limit && offset < size) {
        const std::uint64_t available = size - offset;
        std::size_t length =
            static_cast<std::size_t>(std::min<std::uint64_t>(available, kShortFrameHeaderRead));
        Y4MFrameHeaderResult parsed;
        // Reads at most twice: the second length is either all that is left or the full buffer,
        // and both end the loop.
        for (;;) {
            const std::int64_t got = ReadAt(file_.Get(), offset, buffer.data(), length);
            if (got < 0) Fail(env, "cannot read " + name + ": " + std::strerror(errno));
            parsed = ParseY4MFrameHeader(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
            if (parsed.scan != Y4MScan::kIncomplete || length == available || length == buffer.size()) break;
            length = static_cast<std::size_t>(std::min<std::uint64_t>(available, buffer.size()));
        }
        const std::string frame = std::to_string(count);
        if (parsed.scan == Y4MScan::kInvalid)
            Fail(env, name + " has a bad FRAME header at frame " + frame + " (byte " +
                          std::to_string(offset) + "): " + parsed.problem);
        if (parsed.scan == Y4MScan::kIncomplete)
            Fail(env, name + " ends inside the FRAME header of frame " + frame);
        if (header_.interlacing == 'm') interlacing.push_back(parsed.interlacing);
        const std::uint64_t data = offset + parsed.length;
        // The parsed header lies within the bytes read, so `data` cannot exceed `size` and the
        // subtraction cannot wrap.
        if (size - data < frame_bytes_) {
            std::string text = name + " ends inside frame " + frame + " (" + std::to_string(size - data) +
                               " of " + std::to_string(frame_bytes_) + " bytes)";
            if (count > 0) text += ": frames=" + frame + " reads the whole frames before it";
            Fail(env, text);
        }
        // Assumes the next FRAME header is as long as this one; if it is not, the next frame opens
        // its own run.
        const std::uint64_t stride = parsed.length + frame_bytes_;
        if (runs_.empty() ||
            runs_.back().first_offset +
                    static_cast<std::uint64_t>(count - runs_.back().first_frame) * runs_.back().stride !=
                data) {
            if (runs_.size() == kMaxRuns)
                Fail(env, name + " has FRAME headers of too many different lengths (more than " +
                              std::to_string(kMaxRuns) + " changes)");
            runs_.push_back({count, data, stride});
        }
        offset = data + frame_bytes_;
        ++count;
    }
    if (frames > 0 && count < frames)
        Fail(env,
             name + " ends before frame " + std::to_string(count) + " (of " + std::to_string(frames) + ")");
    if (count == 0) Fail(env, name + " has no frames");
    // Frame numbers are ints. A file of exactly INT_MAX frames passes, because no bytes are left
    // over.
    if (frames == 0 && count == INT_MAX && offset < size)
        Fail(env, name + " holds more than " + std::to_string(INT_MAX) + " frames");
    vi_.num_frames = count;
    if (header_.interlacing == 'm') {
        auto frames_interlacing = std::make_shared<FrameInterlacing>(count);
        for (int n = 0; n < count; ++n) frames_interlacing->Set(n, interlacing[static_cast<std::size_t>(n)]);
        description_.frame_interlacing = std::move(frames_interlacing);
    }
}

// Finds the first run starting after n and steps back one. This needs 0 <= n and a non-empty index
// whose first run starts at frame 0, which IndexFile ensures. With runs {0, 66, 156} and {2, 382,
// 160}, frame 3 is at 382 + 160 = 542.
std::uint64_t Y4MSource::OffsetOf(int n) const {
    auto run = std::upper_bound(runs_.begin(), runs_.end(), n,
                                [](int frame, const Run& r) { return frame < r.first_frame; });
    --run;
    return run->first_offset + static_cast<std::uint64_t>(n - run->first_frame) * run->stride;
}

PVideoFrame Y4MSource::GetFrame(int n, IScriptEnvironment* env) {
    // Out-of-range requests get the nearest frame. Both ways of opening refuse a clip without
    // frames, so the upper bound is at least 0.
    n = std::clamp(n, 0, vi_.num_frames - 1);
    return stream_frames_ ? stream_frames_->Get(n, env) : ReadFileFrame(n, env);
}

// Tries the mapping first; an empty result without `shrank` falls back to reading into a new
// frame.
PVideoFrame Y4MSource::ReadFileFrame(int n, IScriptEnvironment* env) {
    bool shrank = false;
    PVideoFrame mapped = mapped_.Frame(OffsetOf(n), &shrank);
    if (shrank)
        Fail(env, Quoted(name_) + " has shrunk since it was opened (frame " + std::to_string(n) + ")");
    if (mapped) return mapped;
    PVideoFrame frame = env->NewVideoFrame(vi_);
    const std::int64_t got =
        ReadRows(file_.Get(), static_cast<std::int64_t>(OffsetOf(n)), FrameRows(*frame, planes_));
    if (got < 0)
        Fail(env,
             "cannot read frame " + std::to_string(n) + " of " + Quoted(name_) + ": " + std::strerror(errno));
    // The index was built only from frames lying wholly inside the file, so a short read means the
    // size has changed.
    if (static_cast<std::size_t>(got) < frame_bytes_)
        Fail(env, Quoted(name_) + " ends inside frame " + std::to_string(n) +
                      ": it has shrunk since it was opened");
    return frame;
}

void Y4MSource::OpenStream(int frames, StreamReading reading, IScriptEnvironment* env) {
    const std::string name = Quoted(name_);
    // Checked before the first read, so a missing length is reported without waiting for input.
    if (frames <= 0) Fail(env, name + " is read as a stream: give its length with frames=N");
    std::string pending;
    Y4MStreamHeaderResult parsed;
    // Parses before each read, so a finished header never waits for more bytes from a pipe.
    for (;;) {
        parsed = ParseY4MStreamHeader(pending);
        if (parsed.scan == Y4MScan::kComplete) break;
        if (parsed.scan == Y4MScan::kInvalid) Fail(env, name + " " + parsed.problem);
        const bool had_bytes = !pending.empty();
        const long got = ReadSomeBytes(file_.Get(), &pending, kY4MMaxHeaderLength);
        if (got < 0) Fail(env, "cannot read " + name + ": " + std::strerror(errno));
        if (got == 0) Fail(env, name + (had_bytes ? " ends inside its stream header" : " is empty"));
    }
    // What remains is the start of the first FRAME header or beyond. A pipe cannot be read again,
    // so these bytes are handed to the frame reader below.
    pending.erase(0, parsed.header.length);
    SetUp(parsed.header, env);
    vi_.num_frames = frames;
    StreamFormat format;
    format.planes = planes_;
    // The reader and the description share one table, as a stream's per-frame values are not known
    // when it is opened.
    if (header_.interlacing == 'm') {
        format.frame_interlacing = std::make_shared<FrameInterlacing>(frames);
        description_.frame_interlacing = format.frame_interlacing;
    }
    stream_frames_ = std::make_unique<ReadOnceFrameStream>(file_.Get(), name, vi_, frame_bytes_,
                                                           std::move(pending), reading, std::move(format));
}

AVSValue CreateY4MSource(AVSValue args, void* user_data, IScriptEnvironment* env) {
    const std::string path = args[0].AsString("");
    int frames = 0;
    // An explicit frames=0 is refused, although the constructor takes 0 to mean the whole file;
    // only leaving the argument out gives that.
    if (args[1].Defined()) {
        frames = args[1].AsInt();
        if (frames <= 0)
            env->ThrowError(("Y4MSource: frames must be above 0, not " + std::to_string(frames)).c_str());
    }
    const StreamReading reading = user_data ? *static_cast<const StreamReading*>(user_data) : StreamReading{};
    return AVSValue(PClip(new Y4MSource(path, frames, env, reading)));
}
