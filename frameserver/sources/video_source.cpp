#include "frameserver/sources/video_source.h"

#include <fcntl.h>
#include <ffms.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>

#include "core/frame_limits.h"
#include "frameserver/environment/frame_allocation.h"
#include "frameserver/environment/messages.h"
#include "frameserver/environment/pixel_types.h"
#include "frameserver/sources/even_size.h"
#include "frameserver/sources/parts_runner.h"
#include "frameserver/sources/read_once_stream.h"
#include "io/follow_links.h"
#include "io/output_target.h"

using namespace avs25;

namespace {

constexpr int kLogQuiet = -8;  // AV_LOG_QUIET: errors reach the user through our messages

// Past the last keyframe this many frames ahead of the linear decoder,
// a request is sought to: decoding the frames on the way would cost more
// than opening the seeking decoder (about as many frames as the decoder's
// delay, 16 for H.264 and one per thread).
constexpr int kLinearReach = 48;

void InitialiseFfms() {
    static const bool initialised = [] {
        FFMS_Init(0, 0);
        FFMS_SetLogLevel(kLogQuiet);
        return true;
    }();
    (void)initialised;
}

// FFMS2 writes its messages into a buffer of the caller's.
class ErrorText {
public:
    ErrorText() : info_{FFMS_ERROR_SUCCESS, FFMS_ERROR_SUCCESS, sizeof(buffer_), buffer_} {}
    ErrorText(const ErrorText&) = delete;
    ErrorText& operator=(const ErrorText&) = delete;
    FFMS_ErrorInfo* Info() { return &info_; }
    std::string Text() const { return buffer_[0] != '\0' ? std::string(buffer_) : "unknown error"; }

private:
    char buffer_[1024] = {};
    FFMS_ErrorInfo info_;
};

using IndexHandle = std::unique_ptr<FFMS_Index, FFMSIndexDeleter>;

[[noreturn]] void Raise(IScriptEnvironment* env, const std::string& text) {
    ::Raise(env, "VideoSource", text);
}

std::int64_t MtimeNs(const struct stat& info) {
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

std::uint64_t Fnv1a(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// A cached index serves only when it reads, FFMS2 finds that it belongs to
// the file (size and content digest), and the file has not changed since.
IndexHandle ReadCachedIndex(const std::string& index_path, const std::string& source_path,
                            std::int64_t source_mtime) {
    struct stat info {};
    if (stat(index_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    if (MtimeNs(info) < source_mtime) return {};
    ErrorText error;
    IndexHandle index(FFMS_ReadIndex(index_path.c_str(), error.Info()));
    if (!index) return {};
    if (FFMS_IndexBelongsToFile(index.get(), source_path.c_str(), error.Info()) != 0) return {};
    return index;
}

bool WriteIndexAtomically(FFMS_Index* index, const std::string& target, IScriptEnvironment* env) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), error);
    if (error) return false;
    std::uint8_t* buffer = nullptr;
    std::size_t size = 0;
    ErrorText ffms_error;
    if (FFMS_WriteIndexToBuffer(&buffer, &size, index, ffms_error.Info()) != 0) return false;
    OutputTarget output;
    const bool written = !output.Open(target, env->Files()).Failed() &&
                         WriteAll(output.Descriptor(), buffer, size) == 0 && output.Commit() == 0;
    FFMS_FreeIndexBuffer(&buffer);
    return written;
}

std::string Lowercased(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' &&
        (text.size() < 2 || text[1] < 'A' || text[1] > 'Z'))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string FfmpegErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return Lowercased(text);
}

struct FormatContextCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

// The long name of the format FFmpeg recognises in the file's first bytes, or
// empty when it guesses none.
std::string ProbedFormat(const std::string& path) {
    constexpr std::size_t kProbeBytes = 4096;
    std::vector<unsigned char> head(kProbeBytes + AVPROBE_PADDING_SIZE, 0);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    ssize_t got = 0;
    do {
        got = read(fd, head.data(), kProbeBytes);
    } while (got < 0 && errno == EINTR);
    close(fd);
    if (got <= 0) return "";
    // No file name: a guess from the extension alone would name the format of
    // any file called "*.mkv".
    AVProbeData probe{};
    probe.filename = "";
    probe.buf = head.data();
    probe.buf_size = static_cast<int>(got);
    const AVInputFormat* format = av_probe_input_format(&probe, 1);
    if (!format) return "";
    return format->long_name ? format->long_name : format->name;
}

// What FFmpeg itself finds in a file that FFMS2 could not open or found no
// video in, worded to follow "it": FFMS2 only says that it cannot open it.
std::string WhatFfmpegFinds(const std::string& path) {
    AVFormatContext* opened = nullptr;
    const int open_result = avformat_open_input(&opened, path.c_str(), nullptr, nullptr);
    if (open_result < 0) {
        const std::string format = ProbedFormat(path);
        if (format.empty()) return "FFmpeg finds no format it reads: " + FfmpegErrorText(open_result);
        return "FFmpeg takes it for " + format + " but cannot read it (" + FfmpegErrorText(open_result) +
               "): is it damaged or cut short?";
    }
    const std::unique_ptr<AVFormatContext, FormatContextCloser> context(opened);
    const int info_result = avformat_find_stream_info(context.get(), nullptr);
    int counts[AVMEDIA_TYPE_NB] = {};
    int unknown = 0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const int type = context->streams[i]->codecpar->codec_type;
        if (type >= 0 && type < AVMEDIA_TYPE_NB) {
            ++counts[type];
        } else {
            ++unknown;
        }
    }
    if (counts[AVMEDIA_TYPE_VIDEO] > 0) {
        if (info_result < 0) return "FFmpeg finds video but cannot read it: " + FfmpegErrorText(info_result);
        return "";
    }
    std::string found;
    const auto add = [&found](int count, const char* kind) {
        if (count == 0) return;
        if (!found.empty()) found += ", ";
        found += std::to_string(count) + " " + kind + (count == 1 ? " stream" : " streams");
    };
    add(counts[AVMEDIA_TYPE_AUDIO], "audio");
    add(counts[AVMEDIA_TYPE_SUBTITLE], "subtitle");
    add(counts[AVMEDIA_TYPE_DATA], "data");
    add(counts[AVMEDIA_TYPE_ATTACHMENT], "attachment");
    add(unknown, "unknown");
    std::string text = "FFmpeg finds no video stream in it";
    if (!found.empty()) text += ", only " + found;
    if (info_result < 0) text += " (" + FfmpegErrorText(info_result) + ")";
    return text;
}

// Rows `rows` of a plane.
void CopyRows(const std::uint8_t* from, int from_pitch, const VideoFrame& frame, int plane, RowRange rows) {
    const std::size_t row_size = static_cast<std::size_t>(frame.GetRowSize(plane));
    std::uint8_t* to =
        frame.GetWritePtr(plane) + static_cast<std::ptrdiff_t>(rows.first) * frame.GetPitch(plane);
    from += static_cast<std::ptrdiff_t>(rows.first) * from_pitch;
    for (int y = rows.first; y < rows.end; ++y) {
        std::memcpy(to, from, row_size);
        to += frame.GetPitch(plane);
        from += from_pitch;
    }
}

// The copy out of FFMS2's buffer holds the decoder up, and one core copies a
// decoded frame at about 5 GB/s (a quarter of a 1080p H.264 run went there):
// frames from this size up are copied by several threads.
constexpr long long kParallelCopySamples = 256 * 1024;
constexpr int kCopyHelpers = 3;

// Where the index may be cached, most preferred first; none without the cache.
std::vector<std::string> IndexPlaces(const std::string& path, const VideoSourceOptions& options,
                                     const struct stat& info, std::int64_t mtime) {
    if (!options.cache) return {};
    if (!options.index_paths.empty()) return options.index_paths;
    std::error_code error;
    std::string absolute = std::filesystem::absolute(path, error).lexically_normal().string();
    if (error) absolute = path;
    std::vector<std::string> places =
        IndexCachePaths(absolute, static_cast<std::uint64_t>(info.st_size), mtime,
                        std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
    // Beside a device, a pipe or /dev/stdin is no place for a file.
    if (!S_ISREG(info.st_mode) || FollowLinks(path).descriptor >= 0) places.erase(places.begin());
    return places;
}

// The first cached index of the places that still fits the file, or a new
// one, which the caller caches (CacheIndex) once it has taken the file.
IndexHandle ReadOrBuildIndex(const std::string& path, const struct stat& info,
                             const std::vector<std::string>& places, IScriptEnvironment* env,
                             std::string* index_path, bool* built) {
    const std::string name = Quoted(path);
    for (const std::string& place : places) {
        IndexHandle index = ReadCachedIndex(place, path, MtimeNs(info));
        if (index) {
            *index_path = place;
            return index;
        }
    }
    ErrorText error;
    FFMS_Indexer* indexer = FFMS_CreateIndexer(path.c_str(), error.Info());
    if (!indexer) {
        if (info.st_size == 0) Raise(env, name + " is empty");
        std::string finding = WhatFfmpegFinds(path);
        // FFMS2's own text only repeats the file's name.
        if (finding.empty()) finding = error.Text();
        Raise(env, "cannot open " + name + ": " + finding);
    }
    FFMS_TrackTypeIndexSettings(indexer, FFMS_TYPE_AUDIO, 0, 0);
    FFMS_TrackTypeIndexSettings(indexer, FFMS_TYPE_VIDEO, 1, 0);
    // Indexing frees the indexer, whether it succeeds or not.
    IndexHandle index(FFMS_DoIndexing2(indexer, FFMS_IEH_ABORT, error.Info()));
    if (!index) Raise(env, "cannot index " + name + ": " + error.Text());
    *built = true;
    return index;
}

// Writes a new index to the first place that takes it; the place, or empty.
// A cache that cannot be written only costs the next open its indexing.
std::string CacheIndex(FFMS_Index* index, const std::vector<std::string>& places, IScriptEnvironment* env) {
    for (const std::string& place : places) {
        if (WriteIndexAtomically(index, place, env)) return place;
    }
    return "";
}

// The track asked for, or the first video track when `track` is -1; it must
// be a video track with frames.
int ChooseTrack(FFMS_Index* index, int track, const std::string& path, IScriptEnvironment* env) {
    const std::string name = Quoted(path);
    ErrorText error;
    if (track < 0) {
        track = FFMS_GetFirstIndexedTrackOfType(index, FFMS_TYPE_VIDEO, error.Info());
        if (track < 0) {
            const std::string finding = WhatFfmpegFinds(path);
            Raise(env, name + " has no video track" + (finding.empty() ? "" : ": " + finding));
        }
    } else if (track >= FFMS_GetNumTracks(index) ||
               FFMS_GetTrackType(FFMS_GetTrackFromIndex(index, track)) != FFMS_TYPE_VIDEO) {
        Raise(env, "track " + std::to_string(track) + " of " + name + " is not a video track");
    }
    if (FFMS_GetNumFrames(FFMS_GetTrackFromIndex(index, track)) <= 0)
        Raise(env, name + " has no frames in track " + std::to_string(track));
    return track;
}

// The ffmpeg pixel format FFMS2 is asked to give for each pixel type.
const char* OutputFormatName(int pixel_type) {
    struct Entry {
        int pixel_type;
        const char* format;
    };
    static constexpr Entry kFormats[] = {
        {VideoInfo::CS_YV12, "yuv420p"},
        {VideoInfo::CS_I420, "yuv420p"},
        {VideoInfo::CS_YV16, "yuv422p"},
        {VideoInfo::CS_YV24, "yuv444p"},
        {VideoInfo::CS_YUV420P10, "yuv420p10le"},
        {VideoInfo::CS_YUV420P12, "yuv420p12le"},
        {VideoInfo::CS_YUV420P14, "yuv420p14le"},
        {VideoInfo::CS_YUV420P16, "yuv420p16le"},
        {VideoInfo::CS_YUV422P10, "yuv422p10le"},
        {VideoInfo::CS_YUV422P12, "yuv422p12le"},
        {VideoInfo::CS_YUV422P14, "yuv422p14le"},
        {VideoInfo::CS_YUV422P16, "yuv422p16le"},
        {VideoInfo::CS_YUV444P10, "yuv444p10le"},
        {VideoInfo::CS_YUV444P12, "yuv444p12le"},
        {VideoInfo::CS_YUV444P14, "yuv444p14le"},
        {VideoInfo::CS_YUV444P16, "yuv444p16le"},
        {VideoInfo::CS_RGBP8, "gbrp"},
        {VideoInfo::CS_RGBP10, "gbrp10le"},
        {VideoInfo::CS_RGBP12, "gbrp12le"},
        {VideoInfo::CS_RGBP14, "gbrp14le"},
        {VideoInfo::CS_RGBP16, "gbrp16le"},
        {VideoInfo::CS_Y8, "gray"},
        {VideoInfo::CS_Y10, "gray10le"},
        {VideoInfo::CS_Y12, "gray12le"},
        {VideoInfo::CS_Y14, "gray14le"},
        {VideoInfo::CS_Y16, "gray16le"},
        {VideoInfo::CS_BGR32, "bgra"},
    };
    for (const Entry& entry : kFormats) {
        if (entry.pixel_type == pixel_type) return entry.format;
    }
    return nullptr;
}

// The pixel type of a family ('Y' YUV, 'R' planar RGB, 'G' grey) at a depth
// and chroma subsampling (log2).
int PixelTypeOf(char family, int bits, int width_shift, int height_shift) {
    for (int type = VideoInfo::CS_YV12; type <= VideoInfo::CS_Y16; ++type) {
        VideoInfo vi;
        vi.pixel_type = type;
        const PixelFormat format = vi.Format();
        const char type_family = format.family == PixelFormat::kPlanarYUV   ? 'Y'
                                 : format.family == PixelFormat::kPlanarRGB ? 'R'
                                 : format.family == PixelFormat::kGrey      ? 'G'
                                                                            : '-';
        if (type_family == family && format.bits == bits && format.width_shift == width_shift &&
            format.height_shift == height_shift)
            return type;
    }
    return VideoInfo::CS_UNKNOWN;
}

// What a file's decoded pixel format is among ours: its own pixel type when
// one holds it without loss, else the reason and the type that converts it
// keeping all it holds but alpha.
struct FileLayout {
    int pixel_type = VideoInfo::CS_UNKNOWN;
    std::string why;
    int conversion = VideoInfo::CS_YV12;
};

FileLayout LayoutOfFormat(int av_format) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(av_format));
    if (!descriptor) return {VideoInfo::CS_UNKNOWN, "which FFmpeg does not describe", VideoInfo::CS_YV12};
    const std::uint64_t flags = descriptor->flags;
    const bool alpha = (flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    const bool rgb = (flags & AV_PIX_FMT_FLAG_RGB) != 0;
    const bool grey = descriptor->nb_components - (alpha ? 1 : 0) == 1 && !rgb;
    const char family = rgb ? 'R' : grey ? 'G' : 'Y';
    const int depth = descriptor->comp[0].depth;
    const int bits = depth <= 8 ? 8 : depth <= 10 ? 10 : depth <= 12 ? 12 : depth <= 14 ? 14 : 16;
    const int width_shift = descriptor->log2_chroma_w;
    const int height_shift = descriptor->log2_chroma_h;
    // Subsampling not taken goes to the nearest taken one that keeps every chroma sample.
    int kept_width_shift = std::min(width_shift, 1);
    int kept_height_shift = std::min(height_shift, 1);
    if (height_shift > width_shift) kept_width_shift = kept_height_shift = 0;
    FileLayout layout;
    layout.conversion = PixelTypeOf(family, bits, family == 'Y' ? kept_width_shift : 0,
                                    family == 'Y' ? kept_height_shift : 0);
    if (layout.conversion == VideoInfo::CS_UNKNOWN) layout.conversion = VideoInfo::CS_YV12;
    if ((flags & AV_PIX_FMT_FLAG_PAL) != 0) {
        layout.why = "with a palette";
        layout.conversion = VideoInfo::CS_RGBP8;
    } else if ((flags & (AV_PIX_FMT_FLAG_FLOAT | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL |
                         AV_PIX_FMT_FLAG_BAYER)) != 0) {
        layout.why = "with samples of a kind not taken";
    } else if (alpha) {
        layout.why = "with alpha";
    } else if (depth != bits) {
        layout.why = "with " + std::to_string(depth) + "-bit samples";
    } else if (width_shift != kept_width_shift || height_shift != kept_height_shift) {
        const int a = 4 >> width_shift;
        const int b = height_shift == 0 ? a : 0;
        layout.why = "with 4:" + std::to_string(a) + ":" + std::to_string(b) + " chroma";
    } else {
        layout.pixel_type = layout.conversion;
    }
    return layout;
}

void CheckFrameSize(int width, int height, int pixel_type, const std::string& name, IScriptEnvironment* env) {
    const std::string size_text = std::to_string(width) + "x" + std::to_string(height);
    if (width <= 0 || height <= 0) Raise(env, name + " has frames of no size (" + size_text + ")");
    if (static_cast<long long>(width) * height > kMaxFrameSamples)
        Raise(env, name + " is " + size_text + "; frames above 16384 x 16384 samples are refused");
    VideoInfo vi;
    vi.pixel_type = pixel_type;
    vi.width = width;
    vi.height = height;
    const std::string odd = OddSizeRefusal(vi);
    if (!odd.empty()) {
        const bool even_height = vi.Format().height_shift != 0;
        Raise(env, name + " is " + size_text + "; " + PixelTypeName(pixel_type) + " needs an even width" +
                       (even_height ? " and height" : "") + ": " +
                       EvenSizeAdvice(width, height, even_height) + " or use pixel_type=\"RGB32\"");
    }
}

}  // namespace

void FFMSVideoSourceDeleter::operator()(FFMS_VideoSource* source) const { FFMS_DestroyVideoSource(source); }
void FFMSIndexDeleter::operator()(FFMS_Index* index) const { FFMS_DestroyIndex(index); }

int DefaultDecoderThreads(unsigned cores) { return static_cast<int>(std::clamp(cores / 2, 2u, 8u)); }

std::vector<std::string> IndexCachePaths(const std::string& absolute_path, std::uint64_t size,
                                         std::int64_t mtime_ns, const char* xdg_cache_home,
                                         const char* home) {
    std::vector<std::string> paths{absolute_path + ".ffindex"};
    std::string directory;
    // The XDG rules ignore a relative $XDG_CACHE_HOME.
    if (xdg_cache_home && xdg_cache_home[0] == '/') {
        directory = std::string(xdg_cache_home) + "/huemimic";
    } else if (home && home[0] != '\0') {
        directory = std::string(home) + "/.cache/huemimic";
    }
    if (!directory.empty()) {
        std::string key = absolute_path;
        key += '\0';
        key += std::to_string(size);
        key += '\0';
        key += std::to_string(mtime_ns);
        char hash[17];
        std::snprintf(hash, sizeof(hash), "%016llx", static_cast<unsigned long long>(Fnv1a(key)));
        const std::string base = std::filesystem::path(absolute_path).filename().string();
        paths.push_back(directory + "/" + base + "-" + hash + ".ffindex");
    }
    return paths;
}

VideoSource::VideoSource(const std::string& path, const VideoSourceOptions& options, IScriptEnvironment* env)
    : path_(path) {
    InitialiseFfms();
    const std::string name = Quoted(path);
    if (path == "-") Raise(env, "cannot read standard input ('-'): use Y4MSource(\"-\") for a stream");
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) Raise(env, "cannot open " + name + ": " + std::strerror(errno));
    if (S_ISDIR(info.st_mode)) Raise(env, "cannot open " + name + ": " + std::strerror(EISDIR));
    const std::int64_t mtime = MtimeNs(info);

    const std::vector<std::string> places = IndexPlaces(path, options, info, mtime);
    index_ = ReadOrBuildIndex(path, info, places, env, &index_path_, &index_built_);
    track_ = ChooseTrack(index_.get(), options.track, path, env);
    decoder_threads_ = options.decoder_threads > 0
                           ? options.decoder_threads
                           : DefaultDecoderThreads(std::thread::hardware_concurrency());
    ErrorText error;
    in_order_.reset(FFMS_CreateVideoSource(path.c_str(), track_, index_.get(), decoder_threads_,
                                           FFMS_SEEK_LINEAR_NO_RW, error.Info()));
    if (!in_order_) Raise(env, "cannot decode " + name + ": " + error.Text());

    // The linear source decoded frame 0 as it opened; this takes it without
    // decoding it again, and so does the first decode.
    const FFMS_Frame* first = FFMS_GetFrame(in_order_.get(), 0, error.Info());
    if (!first) Raise(env, "cannot decode frame 0 of " + name + ": " + error.Text());
    const int width = first->EncodedWidth;
    const int height = first->EncodedHeight;
    // The next decode may overwrite the frame: take what the description needs now.
    const bool interlaced = first->InterlacedFrame != 0;
    const bool first_top = first->TopFieldFirst != 0;
    const int colour_range = first->ColorRange;
    const int chroma_location = first->ChromaLocation;
    const int encoded_format = first->EncodedPixelFormat;
    int pixel_type = options.pixel_type;
    if (pixel_type == VideoInfo::CS_UNKNOWN) {
        // The file's own layout, never converted behind the script's back.
        const FileLayout layout = LayoutOfFormat(encoded_format);
        if (layout.pixel_type == VideoInfo::CS_UNKNOWN) {
            const char* format_name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(encoded_format));
            Raise(env, name + " is " + (format_name ? format_name : "of an unknown pixel format") + ", " +
                           layout.why + ", which no pixel type holds: give pixel_type=\"" +
                           PixelTypeName(layout.conversion) + "\" to convert it");
        }
        pixel_type = layout.pixel_type;
    }
    CheckFrameSize(width, height, pixel_type, name, env);
    output_formats_[0] = FFMS_GetPixFmt(OutputFormatName(pixel_type));
    if (FFMS_SetOutputFormatV2(in_order_.get(), output_formats_, width, height, FFMS_RESIZER_BICUBIC,
                               error.Info()) != 0)
        Raise(env, "cannot convert " + name + " to " + PixelTypeName(pixel_type) + ": " + error.Text());

    const FFMS_VideoProperties* properties = FFMS_GetVideoProperties(in_order_.get());
    vi_.width = width;
    vi_.height = height;
    vi_.pixel_type = pixel_type;
    vi_.num_frames = properties->NumFrames;
    if (properties->FPSNumerator > 0 && properties->FPSDenominator > 0) {
        vi_.fps_numerator = static_cast<unsigned>(properties->FPSNumerator);
        vi_.fps_denominator = static_cast<unsigned>(properties->FPSDenominator);
    }
    top_field_first_ = interlaced && first_top;
    description_.interlacing = interlaced ? (first_top ? 't' : 'b') : 'p';
    if (colour_range == FFMS_CR_MPEG) description_.range = ColourRange::kLimited;
    if (colour_range == FFMS_CR_JPEG) description_.range = ColourRange::kFull;
    if (vi_.IsYV12() &&
        (encoded_format == FFMS_GetPixFmt("yuv420p") || encoded_format == FFMS_GetPixFmt("yuvj420p"))) {
        if (chroma_location == FFMS_LOC_LEFT) description_.chroma_siting = "420mpeg2";
        if (chroma_location == FFMS_LOC_CENTER) description_.chroma_siting = "420jpeg";
        if (chroma_location == FFMS_LOC_TOPLEFT) description_.chroma_siting = "420paldv";
    }
    if (properties->SARNum > 0 && properties->SARDen > 0) {
        description_.aspect_numerator = static_cast<unsigned>(properties->SARNum);
        description_.aspect_denominator = static_cast<unsigned>(properties->SARDen);
    }
    if (static_cast<long long>(width) * height >= kParallelCopySamples &&
        std::thread::hardware_concurrency() > 2)
        copiers_ = std::make_unique<PartsRunner>(kCopyHelpers);
    // Only a file that is taken leaves an index behind.
    if (index_built_) index_path_ = CacheIndex(index_.get(), places, env);

    DecodeAheadLimits limits;
    limits.window = options.window;
    // The decoder's threads have frames on the way already: keep them busy
    // while the script and its output are still being set up.
    limits.from_start = true;
    frames_ = std::make_unique<DecodeAhead>(
        vi_, [this](int n, VideoFrame& frame) { return DecodeFrame(n, frame); }, limits);
}

VideoSource::~VideoSource() {
    frames_.reset();
    if (closer_.joinable()) closer_.join();
}

bool VideoSource::Seeking() const { return seeking_opened_.load(); }

VideoSource::SourceHandle VideoSource::OpenSource(int seek_mode, std::string* failure) const {
    ErrorText error;
    SourceHandle source(FFMS_CreateVideoSource(path_.c_str(), track_, index_.get(), decoder_threads_,
                                               seek_mode, error.Info()));
    if (source && FFMS_SetOutputFormatV2(source.get(), output_formats_, vi_.width, vi_.height,
                                         FFMS_RESIZER_BICUBIC, error.Info()) == 0)
        return source;
    *failure = "VideoSource: cannot seek in " + Quoted(path_) + ": " + error.Text();
    return {};
}

FFMS_VideoSource* VideoSource::SourceFor(int n, std::string* failure) {
    if (in_order_ && n >= in_order_next_) {
        // The keyframe a seek would start from.
        FFMS_Track* track = FFMS_GetTrackFromIndex(index_.get(), track_);
        int keyframe = n;
        while (keyframe > in_order_next_ + kLinearReach && !FFMS_GetFrameInfo(track, keyframe)->KeyFrame)
            --keyframe;
        if (keyframe <= in_order_next_ + kLinearReach) {
            in_order_next_ = n + 1;
            return in_order_.get();
        }
    }
    if (!seeking_) {
        // One decoder at a time: its frames are the most of its memory.
        in_order_.reset();
        seeking_ = OpenSource(FFMS_SEEK_NORMAL, failure);
        if (!seeking_) return nullptr;
        seeking_opened_ = true;
    }
    return seeking_.get();
}

std::string VideoSource::DecodeFrame(int n, VideoFrame& frame) {
    std::string failure;
    FFMS_VideoSource* source = SourceFor(n, &failure);
    if (!source) return failure;
    ErrorText error;
    const FFMS_Frame* decoded = FFMS_GetFrame(source, n, error.Info());
    if (!decoded)
        return "VideoSource: cannot decode frame " + std::to_string(n) + " of " + Quoted(path_) + ": " +
               error.Text();
    if (decoded->ScaledWidth != vi_.width || decoded->ScaledHeight != vi_.height)
        return "VideoSource: frame " + std::to_string(n) + " of " + Quoted(path_) + " came out " +
               std::to_string(decoded->ScaledWidth) + "x" + std::to_string(decoded->ScaledHeight) +
               " instead of " + std::to_string(vi_.width) + "x" + std::to_string(vi_.height);
    const auto copy = [&](int part, int parts) {
        // FFmpeg's planes are in the frame's order: Y, U, V and G, B, R.
        const FramePlanes planes = PlanesOf(vi_);
        for (int i = 0; i < planes.count; ++i) {
            const int plane = planes.ids[static_cast<std::size_t>(i)];
            CopyRows(decoded->Data[i], decoded->Linesize[i], frame, plane,
                     RowsOfPart(frame.GetHeight(plane), part, parts));
        }
    };
    if (copiers_) {
        copiers_->Run(copy);
    } else {
        copy(0, 1);
    }
    if (source == in_order_.get() && n == vi_.num_frames - 1)
        closer_ = std::thread([closing = std::move(in_order_)]() mutable { closing.reset(); });
    return "";
}

PVideoFrame VideoSource::GetFrame(int n, IScriptEnvironment* env) {
    return frames_->Get(std::clamp(n, 0, vi_.num_frames - 1), env);
}

AVSValue CreateVideoSource(AVSValue args, void* user_data, IScriptEnvironment* env) {
    const std::string path = args[0].AsString("");
    VideoSourceOptions options;
    if (args[1].Defined()) {
        const std::string type_name = args[1].AsString("");
        options.pixel_type = PixelTypeFromName(type_name);
        if (!OutputFormatName(options.pixel_type))
            Raise(env, "pixel_type '" + type_name + "' is not one of " + kFramePixelTypes +
                           UnknownPixelTypeHint(type_name));
    }
    if (args[2].Defined() && args[2].AsInt() < 0)
        Raise(env, "track must be 0 or above, not " + std::to_string(args[2].AsInt()));
    options.track = args[2].AsInt(-1);
    options.cache = args[3].AsBool(true);
    if (user_data) options.window = static_cast<const StreamReading*>(user_data)->window;
    return AVSValue(PClip(new VideoSource(path, options, env)));
}
