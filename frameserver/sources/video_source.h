// VideoSource: any file FFmpeg can read, through FFMS2, with frame-accurate
// random access. Frames come out in the file's own layout and depth when a
// pixel type holds it, else in the pixel_type asked for, converted by FFMS2;
// samples keep their range (a full-range JPEG source stays full range). A
// subsampled clip of a size its subsampling does not divide is refused
// rather than cropped, so no row or column is lost without the user asking.
//
// The index FFMS2 builds is cached: "<path>.ffindex" beside the file when
// it is a regular file and that directory is writable, else under
// $XDG_CACHE_HOME/huemimic (or ~/.cache/huemimic) in a file named for the
// path, size and modification time. An index that does not belong to the file (FFMS2's own check), is
// older than the file, or does not read, is built again. Writes go to a
// temporary file that is renamed into place, so a reader never sees half.
// "-" is refused: a stream has no index, and Y4MSource reads one.
//
// Frames read in order come from a decoder opened for linear reading, so
// that the frames it decodes to find frame 0 (H.264 holds up to 16 frames,
// and each frame thread one more) are the ones served next, not thrown
// away by a seek back to the start; a jump back, or far ahead, opens a
// second decoder that seeks, which serves from then on.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frameserver/environment/clip_description.h"
#include "frameserver/sources/decode_ahead.h"
#include "frameserver/sources/parts_runner.h"
#include "plugin/host_interface.h"

struct FFMS_Index;
struct FFMS_VideoSource;
struct FFMSVideoSourceDeleter {
    void operator()(FFMS_VideoSource* source) const;
};
struct FFMSIndexDeleter {
    void operator()(FFMS_Index* index) const;
};

// The places an index of a file may be cached, most preferred first; the
// second is left out when neither $XDG_CACHE_HOME nor $HOME is set.
std::vector<std::string> IndexCachePaths(const std::string& absolute_path, std::uint64_t size,
                                         std::int64_t mtime_ns, const char* xdg_cache_home, const char* home);

struct VideoSourceOptions {
    // The pixel type frames are converted to; CS_UNKNOWN: the file's own,
    // refused when no pixel type holds it.
    int pixel_type = avs25::VideoInfo::CS_UNKNOWN;
    int track = -1;  // -1: the first video track
    bool cache = true;
    // Requests may come this many frames apart (the command's --requests).
    int window = 1;
    // Where the index is cached; empty: IndexCachePaths for the file and
    // the environment's variables.
    std::vector<std::string> index_paths;
    // FFmpeg's decoder threads; 0: DefaultDecoderThreads().
    int decoder_threads = 0;
};

// The decoder threads for a machine of `cores` cores: half of them (at
// least two, at most eight), the rest left to the workers that filter and
// the threads that copy. Beside 15 workers on 15 cores, 6, 7 and 8 threads
// decoded 1080p and 2160p H.264 equally fast and 12 or 16 up to a third
// slower, while each thread holds about two frames of its own (22-45 MB at
// 2160p, where FFMS2's decoder alone peaks at 445 MB with eight).
int DefaultDecoderThreads(unsigned cores);

// Its description comes from the first frame as FFmpeg decodes it:
// interlacing, colour range, pixel aspect and, for a source already 4:2:0
// (whose chroma FFMS2 does not resample), chroma siting.
class VideoSource final : public avs25::IClip, public DescribedClip {
public:
    VideoSource(const std::string& path, const VideoSourceOptions& options, avs25::IScriptEnvironment* env);
    ~VideoSource() override;

    avs25::PVideoFrame GetFrame(int n, avs25::IScriptEnvironment* env) override;
    bool GetParity(int) override { return top_field_first_; }
    void GetAudio(void*, std::int64_t, std::int64_t, avs25::IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override {}
    const avs25::VideoInfo& GetVideoInfo() override { return vi_; }
    const VideoDescription& Description() const override { return description_; }

    DecodeAhead::Counts DecodeCounts() const { return frames_->Statistics(); }

    // True once a request out of order opened the decoder that seeks.
    bool Seeking() const;

    // True when this open indexed the file; false when a cached index served.
    bool IndexWasBuilt() const { return index_built_; }
    // The cache file read or written; empty when none could be used.
    const std::string& IndexPath() const { return index_path_; }

private:
    using SourceHandle = std::unique_ptr<FFMS_VideoSource, FFMSVideoSourceDeleter>;

    // FFMS2 decodes one frame at a time per source, into a buffer of its
    // own that the next decode overwrites; only frames_ calls it.
    std::string DecodeFrame(int n, avs25::VideoFrame& frame);
    // The source that decodes frame n: the linear one while n is not behind
    // it nor far ahead, else the seeking one (opened the first time); null
    // with `failure` set when that cannot open.
    FFMS_VideoSource* SourceFor(int n, std::string* failure);
    // A source of the track, giving frames in vi_'s pixel type and size.
    SourceHandle OpenSource(int seek_mode, std::string* failure) const;

    std::string path_;
    int track_ = 0;
    int decoder_threads_ = 1;
    int output_formats_[2] = {-1, -1};
    std::unique_ptr<FFMS_Index, FFMSIndexDeleter> index_;  // kept for the seeking source
    SourceHandle in_order_;                                // linear: never sought back
    int in_order_next_ = 0;                                // the frame after the last it gave
    std::atomic<bool> seeking_opened_{false};
    SourceHandle seeking_;
    // Closes the linear source once it has given the last frame: closing
    // joins its threads and frees its frames (20 ms at 2160p), which then
    // overlaps the filtering of the last frames instead of following it.
    std::thread closer_;
    avs25::VideoInfo vi_;
    VideoDescription description_;
    bool top_field_first_ = false;
    bool index_built_ = false;
    std::string index_path_;
    std::unique_ptr<PartsRunner> copiers_;  // for large frames
    // Last: its thread stops before the source goes.
    std::unique_ptr<DecodeAhead> frames_;
};

// VideoSource(path, pixel_type=the file's own, track=-1, cache=true). user_data,
// when set, points at the StreamReading whose window requests keep to.
avs25::AVSValue CreateVideoSource(avs25::AVSValue args, void* user_data, avs25::IScriptEnvironment* env);
