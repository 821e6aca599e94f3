/*
 * Serves frames from files that hold samples with no header, so the size and pixel type come from
 * the script's arguments. The creator checks those arguments, then the constructor opens the path
 * and chooses one of two ways to read. A regular file has its length checked against the frame
 * size, and each request reads at the frame's own offset, in any order. Anything else that can be
 * read goes to a stream object, which needs the frame count in advance. Both ways list the planes
 * in file order, and the row helpers turn planes into read targets that leave out the gaps.
 */
#include "host/sources/raw_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "host/core/blank_clip.h"

namespace {

#ifdef IOV_MAX
// A single preadv or readv call with more spans than the system's limit fails, so ReadRows passes
// tall frames in batches of this many.
constexpr int kMaxRowsPerRead = IOV_MAX;
#else
constexpr int kMaxRowsPerRead = 1024;
#endif

constexpr long long kMaxSamples = 16384LL * 16384LL;

[[noreturn]] void Raise(IScriptEnvironment* env, const std::string& text) {
    env->ThrowError(("RawSource: " + text).c_str());
}

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

FileDescriptor::~FileDescriptor() {
    // A descriptor that is only borrowed, such as standard input, stays open.
    if (owned_ && fd_ >= 0) close(fd_);
}

void FileDescriptor::Reset(int fd, bool owned) {
    if (owned_ && fd_ >= 0) close(fd_);
    fd_ = fd;
    owned_ = owned;
}

std::vector<iovec> FrameRows(const VideoFrame& frame, std::initializer_list<int> planes) {
    std::size_t count = 0;
    for (const int plane : planes) count += static_cast<std::size_t>(frame.GetHeight(plane));
    std::vector<iovec> rows;
    rows.reserve(count);
    // The order of `planes` is the order in which bytes are taken from the file, so a caller swaps
    // U and V simply by listing them the other way round.
    for (const int plane : planes) {
        std::uint8_t* row = frame.GetWritePtr(plane);
        const std::size_t pitch = static_cast<std::size_t>(frame.GetPitch(plane));
        const std::size_t row_size = static_cast<std::size_t>(frame.GetRowSize(plane));
        for (int y = 0; y < frame.GetHeight(plane); ++y, row += pitch) rows.push_back({row, row_size});
    }
    return rows;
}

void SkipRowBytes(std::vector<iovec>* rows, std::size_t count) {
    // Rows that `count` covers whole are dropped and the next one is shortened: with three rows of
    // 100 bytes and a count of 250, one row is left, starting at byte 50 with 50 bytes to go. A
    // count beyond the total empties the list.
    std::size_t whole = 0;
    while (whole < rows->size() && count >= (*rows)[whole].iov_len) count -= (*rows)[whole++].iov_len;
    rows->erase(rows->begin(), rows->begin() + static_cast<std::ptrdiff_t>(whole));
    if (!rows->empty() && count > 0) {
        (*rows)[0].iov_base = static_cast<std::uint8_t*>((*rows)[0].iov_base) + count;
        (*rows)[0].iov_len -= count;
    }
}

std::int64_t ReadRows(int fd, std::int64_t offset, std::vector<iovec> rows) {
    std::int64_t total = 0;
    std::size_t first = 0;
    while (first < rows.size()) {
        // Empty rows are passed over here, because a read into nothing but empty rows returns 0
        // and would be taken for the end of the file.
        if (rows[first].iov_len == 0) {
            ++first;
            continue;
        }
        const int count = static_cast<int>(std::min<std::size_t>(rows.size() - first, kMaxRowsPerRead));
        // preadv leaves the file position alone, so the bytes already read are added to the
        // offset; readv moves the position itself.
        const ssize_t got = offset >= 0 ? preadv(fd, &rows[first], count, static_cast<off_t>(offset + total))
                                        : readv(fd, &rows[first], count);
        if (got < 0) {
            // A signal interrupted the call before any byte arrived, so the same rows are tried
            // again.
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        total += got;
        // A short read can stop inside a row: 800 bytes into rows of 320 fill two, and the third
        // goes on from its byte 160 with 160 left.
        std::size_t left = static_cast<std::size_t>(got);
        while (first < rows.size() && left >= rows[first].iov_len) left -= rows[first++].iov_len;
        if (left > 0) {
            rows[first].iov_base = static_cast<std::uint8_t*>(rows[first].iov_base) + left;
            rows[first].iov_len -= left;
        }
    }
    return total;
}

std::size_t RawFrameBytes(const VideoInfo& vi) {
    const std::size_t w = static_cast<std::size_t>(vi.width);
    const std::size_t h = static_cast<std::size_t>(vi.height);
    if (vi.IsRGB32()) return w * h * 4;
    // One byte per luma sample and two chroma planes of half the width and height: 640x480 gives
    // 307200 + 2 * 76800 = 460800 bytes.
    return w * h + 2 * (w / 2) * (h / 2);
}

RawSource::RawSource(const std::string& path, const VideoInfo& format, IScriptEnvironment* env, int frames,
                     StreamReading reading)
    : path_(path), vi_(format), frame_bytes_(RawFrameBytes(format)) {
    if (path == "-") {
        file_.Reset(STDIN_FILENO, false);
        OpenStream(frames, reading, env);
        return;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Raise(env, "cannot open '" + path + "': " + std::strerror(errno));
    // From here on file_ owns the descriptor, and its destructor closes it even when a check below
    // throws out of the constructor.
    file_.Reset(fd);
    struct stat info {};
    if (fstat(fd, &info) != 0) Raise(env, "cannot open '" + path + "': " + std::strerror(errno));
    if (S_ISDIR(info.st_mode)) Raise(env, "cannot open '" + path + "': " + std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode)) {
        OpenStream(frames, reading, env);
        return;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    // Zero bytes would pass the whole-frames check below as a clip of no frames, so an empty file
    // is refused first.
    if (size == 0) Raise(env, "'" + path + "' is empty");
    const std::string layout = SizeText(vi_.width, vi_.height) + " " + PixelTypeName(vi_.pixel_type);
    // A 640x480 I420 file of 1000000 bytes is refused: 2 frames take 921600 and 78400 bytes are
    // left over.
    if (size % frame_bytes_ != 0) {
        Raise(env, "'" + path + "' holds " + std::to_string(size) + " bytes, not a whole number of " +
                       std::to_string(frame_bytes_) + "-byte frames of " + layout + " (" +
                       std::to_string(size / frame_bytes_) + " frames and " +
                       std::to_string(size % frame_bytes_) +
                       " bytes more): check width, height and pixel_type");
    }
    const std::uint64_t held = size / frame_bytes_;
    // Only a shortage is an error; frames held beyond the requested number are left unread.
    if (frames > 0 && held < static_cast<std::uint64_t>(frames))
        Raise(env, "'" + path + "' holds " + std::to_string(held) + " frames of " + layout +
                       ", fewer than frames=" + std::to_string(frames));
    if (frames == 0 && held > static_cast<std::uint64_t>(INT_MAX))
        Raise(env, "'" + path + "' holds more than " + std::to_string(INT_MAX) + " frames of " + layout);
    vi_.num_frames = frames > 0 ? frames : static_cast<int>(held);
}

void RawSource::OpenStream(int frames, StreamReading reading, IScriptEnvironment* env) {
    const std::string name = "'" + path_ + "'";
    // A stream has no size to divide by the frame size, so the count cannot be worked out as it is
    // for a regular file.
    if (frames <= 0) Raise(env, name + " is read as a stream: give its length with frames=N");
    vi_.num_frames = frames;
    StreamFormat format;
    format.function = "RawSource";
    format.frame_headers = false;
    // These plane orders must match the ones in GetFrame, or the same bytes would give swapped
    // chroma when piped.
    if (vi_.IsRGB32()) {
        format.planes = {PLANAR_Y};
    } else if (vi_.IsI420()) {
        format.planes = {PLANAR_Y, PLANAR_U, PLANAR_V};
    } else {
        format.planes = {PLANAR_Y, PLANAR_V, PLANAR_U};
    }
    stream_ = std::make_unique<Y4MFrameStream>(file_.Get(), name, vi_, frame_bytes_, "", reading,
                                               std::move(format));
}

PVideoFrame RawSource::GetFrame(int n, IScriptEnvironment* env) {
    // Requests outside the clip give the first or last frame.
    n = std::clamp(n, 0, vi_.num_frames - 1);
    if (stream_) return stream_->Get(n, env);
    PVideoFrame frame = env->NewVideoFrame(vi_);
    std::vector<iovec> rows;
    if (vi_.IsRGB32()) {
        rows = FrameRows(*frame, {PLANAR_Y});
    } else if (vi_.IsI420()) {
        rows = FrameRows(*frame, {PLANAR_Y, PLANAR_U, PLANAR_V});
    } else {
        rows = FrameRows(*frame, {PLANAR_Y, PLANAR_V, PLANAR_U});
    }
    // The offset is worked out in 64 bits, since frame 5000 of 460800 bytes each already starts
    // beyond what an int holds.
    const std::int64_t got =
        ReadRows(file_.Get(), static_cast<std::int64_t>(frame_bytes_) * n, std::move(rows));
    if (got < 0)
        Raise(env, "cannot read frame " + std::to_string(n) + " of '" + path_ + "': " + std::strerror(errno));
    // The constructor found enough bytes for each frame it announced, so a short read means that
    // the file changed afterwards.
    if (static_cast<std::size_t>(got) < frame_bytes_)
        Raise(env, "'" + path_ + "' ends inside frame " + std::to_string(n) +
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
    if (pixel_type != VideoInfo::CS_I420 && pixel_type != VideoInfo::CS_YV12 &&
        pixel_type != VideoInfo::CS_BGR32)
        Raise(env, "pixel_type '" + type_name + "' is not one of I420, YV12, RGB32");
    vi.pixel_type = pixel_type;
    if (vi.width <= 0 || vi.height <= 0)
        Raise(env, "width and height must be above 0, not " + SizeText(vi.width, vi.height));
    // The product is limited, not each side, so 32768x8192 passes too; widening before the
    // multiplication keeps it from overflowing.
    if (static_cast<long long>(vi.width) * vi.height > kMaxSamples)
        Raise(env, SizeText(vi.width, vi.height) + " is too large (at most 16384 x 16384 samples)");
    if (vi.IsYV12() && (vi.width % 2 != 0 || vi.height % 2 != 0))
        Raise(env, PixelTypeName(pixel_type) + " needs an even width and height, not " +
                       SizeText(vi.width, vi.height));
    const int fps_numerator = args[4].AsInt(25);
    const int fps_denominator = args[5].AsInt(1);
    if (fps_numerator <= 0 || fps_denominator <= 0)
        Raise(env, "fps_num and fps_den must be above 0, not " + std::to_string(fps_numerator) + "/" +
                       std::to_string(fps_denominator));
    vi.fps_numerator = static_cast<unsigned>(fps_numerator);
    vi.fps_denominator = static_cast<unsigned>(fps_denominator);
    int frames = 0;
    // Leaving frames out keeps 0, which means the whole file, while a 0 written in the script is
    // refused.
    if (args[6].Defined()) {
        frames = args[6].AsInt();
        if (frames <= 0) Raise(env, "frames must be above 0, not " + std::to_string(frames));
    }
    const StreamReading reading = user_data ? *static_cast<const StreamReading*>(user_data) : StreamReading{};
    return AVSValue(PClip(new RawSource(path, vi, env, frames, reading)));
}
