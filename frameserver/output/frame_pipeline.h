// Writes a clip's frames in order while several workers request frames of
// it at once, as vspipe --requests does: reading, filtering and writing
// overlap, and at most `requests` frames are being made or wait for the
// writer, so memory does not grow with the length of the clip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "frameserver/environment/worker_thread.h"  // kWorkerStackBytes
#include "frameserver/output/frame_writer.h"
#include "plugin/host_interface.h"

// The cores the process may run on, at least 1.
int ProcessorCount();

// Requests past which reading, filtering and writing stop overlapping more:
// each request streams its frame through memory (read from the page cache,
// filtered in place, written), and a few streams fill the memory system.
// 1080p and 2160p Y4M files through Huemimic and PolarHuemimic to /dev/null
// on 15 cores were fastest at 6 to 10 requests, and 1.3-1.5x as slow at 15:
// each request past these only holds one frame more (12 MB at 2160p).
inline constexpr int kOverlappingRequests = 8;
// Small frames gain from a few more: twelve frames of up to 4 MiB stay in
// part in the last caches between their read and their filter (1080p, 3.2 MB
// a frame, was fastest at 10-12 requests in three runs, and 8 took
// 1.06-1.11x as long).
inline constexpr int kOverlappingSmallFrameRequests = 12;
inline constexpr std::uint64_t kSmallFrameBytes = std::uint64_t{4} << 20;

// The default of --requests before the clip is known: the cores, at most
// kOverlappingRequests.
int DefaultRequests();
// The default for the frames of `vi`: the cores, at most
// kOverlappingSmallFrameRequests for frames of kSmallFrameBytes or less and
// kOverlappingRequests for larger ones.
int DefaultRequestsFor(const avs25::VideoInfo& vi);

// Most requests (and so worker threads) a run may ask for.
inline constexpr int kMaxRequests = 1024;

// The bytes that the frames in flight may take: a quarter of the machine's memory.
std::uint64_t FrameMemoryBudget();

// Bytes of one frame of the clip as the host lays it out.
std::uint64_t FrameBytes(const avs25::VideoInfo& vi);

// `requests`, or fewer (never below 1) when that many frames of the clip in
// flight at once would take more than `budget` bytes.
int RequestsWithinBudget(int requests, const avs25::VideoInfo& vi, std::uint64_t budget);

// As WriteFrames, with `requests` worker threads asking the clip for frames
// first..last at once; requests == 1 is WriteFrames itself, on the calling
// thread. Frames are written in order on the calling thread, which is also
// the one that calls after_frame. When frame k fails, frames first..k-1 are
// written and then k's error is raised, as the single-threaded loop does; no
// frame after k is started once k has failed. An error of the writer stops
// the workers; every worker has ended when this returns or raises.
void WriteFramesPipelined(avs25::IClip& clip, avs25::IScriptEnvironment* env, FrameWriter& writer, int first,
                          int last, int requests, const std::function<void(int)>& after_frame = {});

// Making a frame that takes less than this costs less than handing it from a
// worker to the writer: 64x64 frames through twelve workers took about 11 us
// each more than on one thread.
inline constexpr double kHandOverSeconds = 10e-6;
// The first frame of a clip also pays for what the clip sets up (its frame
// memory, tables, a source's first read); one of cheap frames still takes
// less than this, one of 1080p frames through a filter more.
inline constexpr double kSetUpSeconds = 1e-3;

// As WriteFramesPipelined, for a run that left the requests to us: frames
// that take less than kHandOverSeconds to make gain nothing from workers, so
// they are made on the calling thread while they stay that cheap; the first
// one that takes longer (the first frame: longer than kSetUpSeconds) starts
// `requests` workers for the rest.
void WriteFramesWhereTheyOverlap(avs25::IClip& clip, avs25::IScriptEnvironment* env, FrameWriter& writer,
                                 int first, int last, int requests,
                                 const std::function<void(int)>& after_frame = {});
