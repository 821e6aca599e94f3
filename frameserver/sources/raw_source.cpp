/*
 * Serves frames stored without headers, so that frame n of a regular file starts at n times the
 * frame size. CreateRawSource checks the arguments and builds the format, and the constructor then
 * chooses the way to read: a ReadOnceFrameStream for standard input and other files that are not
 * regular, a mapping for regular ones. GetFrame asks the stream if there is one, else the mapping,
 * and reads the rows itself when the mapping gives null.
 */
#include "frameserver/sources/raw_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "core/frame_limits.h"
#include "frameserver/environment/frame_allocation.h"
#include "frameserver/environment/messages.h"
#include "frameserver/environment/pixel_types.h"

using namespace avs25;

namespace {

constexpr std::string_view kRawSource = "RawSource";

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// The planes of a frame in file order: the frame's own (Y U V, G B R, the
// one plane of grey and RGB32), but Y V U for YV12.
std::vector<int> FilePlanes(const VideoInfo& vi) {
    if (vi.pixel_type == VideoInfo::CS_YV12) return {PLANAR_Y, PLANAR_V, PLANAR_U};
    const FramePlanes planes = PlanesOf(vi);
    return {planes.ids.begin(), planes.ids.begin() + planes.count};
}

}  // namespace

RawSource::RawSource(const std::string& path, const VideoInfo& format, IScriptEnvironment* env, int frames,
                     StreamReading reading)
    : path_(path), vi_(format), frame_bytes_(PackedFrameBytes(format)), planes_(FilePlanes(format)) {
    if (path == "-") {
        // Not owned: standard input stays open when the source goes.
        file_.Reset(STDIN_FILENO, false);
        OpenStream(frames, reading, env);
        return;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Raise(env, kRawSource, "cannot open " + Quoted(path) + ": " + std::strerror(errno));
    // From here file_ closes the descriptor, also when a check below raises an error.
    file_.Reset(fd);
    struct stat info {};
    if (fstat(fd, &info) != 0)
        Raise(env, kRawSource, "cannot open " + Quoted(path) + ": " + std::strerror(errno));
    // A directory can be opened for reading, so it is refused here, before the next check would
    // take it for a stream.
    if (S_ISDIR(info.st_mode))
        Raise(env, kRawSource, "cannot open " + Quoted(path) + ": " + std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode)) {
        OpenStream(frames, reading, env);
        return;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    if (size == 0) Raise(env, kRawSource, Quoted(path) + " is empty");
    const std::string layout = SizeText(vi_.width, vi_.height) + " " + PixelTypeName(vi_.pixel_type);
    // With 4608-byte frames (64x48 I420), a file of 10000 bytes holds 2 frames and 784 bytes more,
    // and is refused. A wrong format whose frame size divides the file evenly passes this check.
    if (size % frame_bytes_ != 0) {
        Raise(env, kRawSource,
              Quoted(path) + " holds " + std::to_string(size) + " bytes, not a whole number of " +
                  std::to_string(frame_bytes_) + "-byte frames of " + layout + " (" +
                  std::to_string(size / frame_bytes_) + " frames and " + std::to_string(size % frame_bytes_) +
                  " bytes more): check width, height and pixel_type");
    }
    const std::uint64_t held = size / frame_bytes_;
    if (frames > 0 && held < static_cast<std::uint64_t>(frames))
        Raise(env, kRawSource,
              Quoted(path) + " holds " + std::to_string(held) + " frames of " + layout +
                  ", fewer than frames=" + std::to_string(frames));
    // Without frames=N the file sets the length, which must fit an int for the cast below.
    if (frames == 0 && held > static_cast<std::uint64_t>(INT_MAX))
        Raise(env, kRawSource,
              Quoted(path) + " holds more than " + std::to_string(INT_MAX) + " frames of " + layout);
    vi_.num_frames = frames > 0 ? frames : static_cast<int>(held);
    mapped_.Map(fd, size, path, vi_, planes_);
}

void RawSource::OpenStream(int frames, StreamReading reading, IScriptEnvironment* env) {
    const std::string name = Quoted(path_);
    // frames is 0 when the script gave none; only a regular file has a size to count them from.
    if (frames <= 0) Raise(env, kRawSource, name + " is read as a stream: give its length with frames=N");
    vi_.num_frames = frames;
    StreamFormat format;
    format.function = "RawSource";
    format.frame_headers = false;
    format.planes = planes_;
    stream_ = std::make_unique<ReadOnceFrameStream>(file_.Get(), name, vi_, frame_bytes_, "", reading,
                                                    std::move(format));
}

PVideoFrame RawSource::GetFrame(int n, IScriptEnvironment* env) {
    // Requests outside the clip get its first or last frame: of 100 frames, -1 gives 0 and 100
    // gives 99.
    n = std::clamp(n, 0, vi_.num_frames - 1);
    if (stream_) return stream_->Get(n, env);
    bool shrank = false;
    // The offset needs 64 bits: frame 700 of 1920x1080 I420, at 3110400 bytes each, starts at
    // 2177280000, beyond an int.
    PVideoFrame mapped =
        mapped_.Frame(static_cast<std::uint64_t>(frame_bytes_) * static_cast<std::uint64_t>(n), &shrank);
    // Tested before the frame, which is null both for a shrunken file and for a frame that is to
    // be read.
    if (shrank)
        Raise(env, kRawSource,
              Quoted(path_) + " has shrunk since it was opened (frame " + std::to_string(n) + ")");
    if (mapped) return mapped;
    PVideoFrame frame = env->NewVideoFrame(vi_);
    // The rows follow planes_, so the V samples that come before U in a YV12 file land in the V
    // plane.
    const std::int64_t got =
        ReadRows(file_.Get(), static_cast<std::int64_t>(frame_bytes_) * n, FrameRows(*frame, planes_));
    if (got < 0)
        Raise(
            env, kRawSource,
            "cannot read frame " + std::to_string(n) + " of " + Quoted(path_) + ": " + std::strerror(errno));
    if (static_cast<std::size_t>(got) < frame_bytes_)
        Raise(env, kRawSource,
              Quoted(path_) + " ends inside frame " + std::to_string(n) +
                  ": it has shrunk since it was opened");
    return frame;
}

AVSValue CreateRawSource(AVSValue args, void* user_data, IScriptEnvironment* env) {
    const std::string path = args[0].AsString("");
    VideoInfo vi;
    vi.width = args[1].AsInt();
    vi.height = args[2].AsInt();
    const std::string type_name = args[3].AsString("I420");
    const int pixel_type = PixelTypeFromName(type_name);
    if (pixel_type == VideoInfo::CS_UNKNOWN || pixel_type == VideoInfo::CS_BGR24 ||
        pixel_type == VideoInfo::CS_YUY2)
        Raise(env, kRawSource,
              "pixel_type '" + type_name + "' is not one of " + kFramePixelTypes +
                  UnknownPixelTypeHint(type_name));
    vi.pixel_type = pixel_type;
    if (vi.width <= 0 || vi.height <= 0)
        Raise(env, kRawSource, "width and height must be above 0, not " + SizeText(vi.width, vi.height));
    // The area is limited, not each side. The product is a long long because 65536 x 65536 would
    // overflow an int.
    if (static_cast<long long>(vi.width) * vi.height > kMaxFrameSamples)
        Raise(env, kRawSource,
              SizeText(vi.width, vi.height) + " is too large (at most 16384 x 16384 samples)");
    const std::string odd = OddSizeRefusal(vi);
    if (!odd.empty()) Raise(env, kRawSource, odd);
    const int fps_numerator = args[4].AsInt(25);
    const int fps_denominator = args[5].AsInt(1);
    if (fps_numerator <= 0 || fps_denominator <= 0)
        Raise(env, kRawSource,
              "fps_num and fps_den must be above 0, not " + std::to_string(fps_numerator) + "/" +
                  std::to_string(fps_denominator));
    vi.fps_numerator = static_cast<unsigned>(fps_numerator);
    vi.fps_denominator = static_cast<unsigned>(fps_denominator);
    // 0 means that the argument was left out; an explicit frames=0 is refused below, so the
    // constructor cannot confuse the two.
    int frames = 0;
    if (args[6].Defined()) {
        frames = args[6].AsInt();
        if (frames <= 0) Raise(env, kRawSource, "frames must be above 0, not " + std::to_string(frames));
    }
    // The source gets a copy of the settings, or the defaults when none were registered.
    const StreamReading reading = user_data ? *static_cast<const StreamReading*>(user_data) : StreamReading{};
    return AVSValue(PClip(new RawSource(path, vi, env, frames, reading)));
}
