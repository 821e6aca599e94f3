// The frames of a decoder that is fast in order and slow out of order (a
// jump back, or far ahead, seeks and decodes again from a keyframe), served
// to requests from many threads at once. A thread of its own decodes one
// frame after another, a few frames past the highest request, and hands each
// frame to the requests that wait for it; a request the order does not reach
// makes it jump there. Frames are handed out once, with no reference kept, so
// that a filter may change them in place; a frame asked for again is decoded
// again.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frameserver/environment/frame_allocation.h"
#include "plugin/host_interface.h"

struct DecodeAheadLimits {
    // Requests may come this many frames apart (the workers of a pipeline):
    // the frames on the way to a request are kept for the requests that
    // have not arrived yet, when they are no further than this.
    int window = 1;
    // Frames decoded before anything asked for them, besides: at most this
    // many, and at most `bytes` of them (but always one).
    int frames = 8;
    std::size_t bytes = std::size_t{64} << 20;
    // Decode frames 0 on within those limits before anything asks for
    // them (a source opened in order for a script about to read it).
    bool from_start = false;
};

class DecodeAhead {
public:
    // Decodes frame n into `frame`; returns "" or what went wrong, which the
    // request of n raises as it stands. Only the decoding thread calls it.
    using DecodeFunction = std::function<std::string(int n, avs25::VideoFrame& frame)>;

    struct Counts {
        int decoded = 0;
        int out_of_order = 0;  // decodes that did not follow the one before
    };

    DecodeAhead(const avs25::VideoInfo& vi, DecodeFunction decode, DecodeAheadLimits limits = {});
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;
    // Stops the thread after the frame it decodes.
    ~DecodeAhead();

    // Frame n, 0 <= n < the clip's length; its failure is raised through env.
    avs25::PVideoFrame Get(int n, avs25::IScriptEnvironment* env);

    Counts Statistics() const;

private:
    struct Outcome {
        avs25::PVideoFrame frame;
        std::string failure;
        std::exception_ptr exception;
    };
    // Each waits on a condition of its own: waking every waiting worker
    // for each frame would keep them all busy taking the lock the decoder needs.
    struct Request {
        int n = 0;
        bool done = false;
        Outcome outcome;
        std::condition_variable done_cv;
    };

    void Decode();
    // The frame to decode next, or -1 to wait.
    int Choose();
    int Room() const;
    void EvictBefore(int n);
    void Deliver(int n, Outcome outcome);

    const avs25::VideoInfo vi_;
    // Decoded frames reuse the memory of those let go, so that no page of it
    // is faulted in (and zeroed) again for each frame.
    const std::shared_ptr<FramePool> pool_;
    const DecodeFunction decode_;
    DecodeAheadLimits limits_;
    std::size_t most_kept_ = 1;  // frames decoded ahead, by the limits of frames and bytes

    mutable std::mutex mutex_;
    std::condition_variable work_cv_;  // a request came, or room was made
    std::map<int, Outcome> kept_;      // decoded before anything asked for them
    std::vector<Request*> waiting_;
    int next_ = 0;  // the frame after the last one decoded
    int asked_high_ = -1;
    int decoding_ = -1;
    bool stopping_ = false;
    Counts counts_;
    std::thread decoder_;  // last: started when everything above is ready
};
