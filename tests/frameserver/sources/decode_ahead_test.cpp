#include "frameserver/sources/decode_ahead.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "frameserver/output/frame_pipeline.h"
#include "frameserver/output/output_stream.h"
#include "frameserver/sources/parts_runner.h"
#include "frameserver/sources/video_source.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

constexpr int kWorkerCounts[] = {1, 2, 3, 8};

VideoInfo WithFrames(VideoInfo vi, int frames) {
    vi.num_frames = frames;
    return vi;
}

// Frame n of the clip is frame Map(n) of its child: reversed, skipping or
// repeating frames, as scripts ask for them.
class MappedClip final : public FakeClip {
public:
    MappedClip(IClip& child, int frames, std::function<int(int)> map)
        : FakeClip(WithFrames(child.GetVideoInfo(), frames)), child_(child), map_(std::move(map)) {}
    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        PVideoFrame frame = child_.GetFrame(map_(n), env);
        const std::lock_guard<std::mutex> lock(mutex_);
        seen_[n] = FrameSamples(frame);
        return frame;
    }

    // The bytes of every frame fetched, by frame number of this clip.
    std::map<int, std::string> Seen() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    IClip& child_;
    std::function<int(int)> map_;
    std::mutex mutex_;
    std::map<int, std::string> seen_;
};

struct MappedRun {
    std::map<int, std::string> seen;
    std::vector<int> written;
    std::string error;
};

MappedRun WriteMapped(IClip& source, IScriptEnvironment* env, int frames, const std::function<int(int)>& map,
                      int first, int requests) {
    MappedClip clip(source, frames, map);
    MappedRun run;
    OutputStream output = OutputStream::Discard();
    try {
        FrameWriter writer(Container::kY4M, clip.GetVideoInfo(), output);
        WriteFramesPipelined(clip, env, writer, first, frames - 1, requests,
                             [&](int n) { run.written.push_back(n); });
    } catch (const std::exception& error) {
        run.error = error.what();
    }
    run.seen = clip.Seen();
    return run;
}

struct Pattern {
    const char* label;
    std::function<int(int)> map;
    int frames;  // of the mapped clip
    int first;   // the first frame written, as -s gives it
};

// The access patterns of scripts, over a source of kSourceFrames frames.
constexpr int kSourceFrames = 48;
const Pattern kPatterns[] = {
    {"in order", [](int n) { return n; }, kSourceFrames, 0},
    {"from frame 17", [](int n) { return n; }, kSourceFrames, 17},
    {"reversed", [](int n) { return kSourceFrames - 1 - n; }, kSourceFrames, 0},
    {"every third frame", [](int n) { return 3 * n; }, kSourceFrames / 3, 0},
    {"every frame twice", [](int n) { return n / 2; }, 2 * kSourceFrames, 0},
    {"back and forth", [](int n) { return n % 2 == 0 ? n : kSourceFrames - n; }, kSourceFrames, 0},
};

std::uint8_t SampleOf(int n, int plane, int x, int y) {
    return static_cast<std::uint8_t>(n * 7 + plane * 31 + x * 3 + y);
}

// Frames that tell which frame they are; it counts its decodes, and fails
// at the frames it is told to.
struct FakeDecoder {
    std::set<int> failing;
    std::atomic<int> decodes{0};

    std::string operator()(int n, VideoFrame& frame) {
        ++decodes;
        if (failing.count(n) > 0) return "decoder: frame " + std::to_string(n) + " is broken";
        for (const int plane : {PLANAR_Y, PLANAR_U, PLANAR_V}) {
            std::uint8_t* row = frame.GetWritePtr(plane);
            for (int y = 0; y < frame.GetHeight(plane); ++y, row += frame.GetPitch(plane))
                for (int x = 0; x < frame.GetRowSize(plane); ++x) row[x] = SampleOf(n, plane, x, y);
        }
        return "";
    }
};

class DecodedClip final : public FakeClip {
public:
    DecodedClip(const VideoInfo& vi, FakeDecoder& decoder, DecodeAheadLimits limits = {})
        : FakeClip(vi),
          frames_(
              vi, [&decoder](int n, VideoFrame& frame) { return decoder(n, frame); }, limits) {}
    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override { return frames_.Get(n, env); }
    DecodeAhead::Counts Counts() const { return frames_.Statistics(); }

private:
    DecodeAhead frames_;
};

class DecodeAheadTest : public ::testing::Test {
protected:
    IScriptEnvironment* Env() { return &host.Env(); }
    TestHost host;
    const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_YV12, 32, 16, kSourceFrames);
};

// Whatever order the frames are asked for in, by any number of workers,
// each request gets its own frame; read in order, every frame is decoded
// once and the decoder never jumps but to the first frame asked for.
TEST_F(DecodeAheadTest, EveryRequestGetsItsFrameInAnyOrder) {
    for (const Pattern& pattern : kPatterns) {
        SCOPED_TRACE(pattern.label);
        for (const int requests : kWorkerCounts) {
            SCOPED_TRACE(std::to_string(requests) + " requests");
            FakeDecoder decoder;
            // As the command gives its sources: requests may come that many frames apart.
            DecodedClip source(vi, decoder, {.window = requests});
            const MappedRun run =
                WriteMapped(source, Env(), pattern.frames, pattern.map, pattern.first, requests);
            ASSERT_EQ(run.error, "");
            ASSERT_EQ(run.written.size(), static_cast<std::size_t>(pattern.frames - pattern.first));
            for (int n = pattern.first; n < pattern.frames; ++n) {
                const PVideoFrame expected = MakeFrame(Env(), vi, [&](int plane, int x, int y) {
                    return SampleOf(pattern.map(n), plane, x, y);
                });
                ASSERT_EQ(Difference(run.seen.at(n), FrameSamples(expected)), "") << "frame " << n;
            }
            if (pattern.map(1) == 1) {
                const DecodeAhead::Counts counts = source.Counts();
                // The first requests of a run that starts past frame 0 may
                // arrive in any order, so the decoder may jump once for each
                // before it settles; from frame 0 it never jumps. Reading ahead
                // may decode a few frames past the last one written, again
                // after each jump.
                EXPECT_GE(counts.decoded, pattern.frames - pattern.first);
                EXPECT_LE(counts.decoded, pattern.frames - pattern.first +
                                              (counts.out_of_order + 1) * DecodeAheadLimits{}.frames);
                if (pattern.first > 0) {
                    EXPECT_GE(counts.out_of_order, 1);
                    EXPECT_LE(counts.out_of_order, requests);
                } else {
                    EXPECT_EQ(counts.out_of_order, 0);
                }
            }
        }
    }
}

// A frame that fails ends every run alike: the frames before it are written
// and its message is raised. A failing frame that nothing asks for, though
// read ahead or on the way to another, fails nothing.
TEST_F(DecodeAheadTest, AFailureReachesOnlyTheRequestsOfItsFrame) {
    for (const int requests : kWorkerCounts) {
        SCOPED_TRACE(std::to_string(requests) + " requests");
        FakeDecoder decoder;
        decoder.failing = {13, 30};
        DecodedClip source(vi, decoder);
        const MappedRun run = WriteMapped(
            source, Env(), kSourceFrames, [](int n) { return n; }, 0, requests);
        EXPECT_EQ(run.error, "decoder: frame 13 is broken");
        std::vector<int> before(13);
        for (int n = 0; n < 13; ++n) before[n] = n;
        EXPECT_EQ(run.written, before);

        FakeDecoder skipped;
        skipped.failing = {13, 31, kSourceFrames - 1};
        DecodedClip even(vi, skipped);
        const MappedRun even_run = WriteMapped(
            even, Env(), kSourceFrames / 2, [](int n) { return 2 * n; }, 0, requests);
        EXPECT_EQ(even_run.error, "");
        EXPECT_EQ(even_run.written.size(), static_cast<std::size_t>(kSourceFrames / 2));
    }
}

// A first request a few frames past the read position is reached by
// decoding the frames on the way, kept for the workers whose requests have
// not arrived yet; one as far as the window or further is sought to, the
// frames before it left undecoded. The clip ends at the request, so nothing
// is read ahead past it and the counts are final when it returns.
TEST_F(DecodeAheadTest, AFirstRequestAsFarAsTheWindowSeeks) {
    struct Row {
        DecodeAheadLimits limits;
        int past;  // frames past the read position, frame 0
        bool seeks;
    };
    const Row rows[] = {
        {{.window = 2, .frames = 1}, 1, false},
        {{.window = 2, .frames = 1}, 2, true},
        {{.window = 2, .frames = 1}, 3, true},
        {{.window = 5, .frames = 1}, 4, false},
        {{.window = 5, .frames = 1}, 5, true},
        {{.window = 5, .frames = 1}, 6, true},
        // Room to read ahead reaches further than a smaller window.
        {{.window = 2, .frames = 6}, 6, false},
        {{.window = 2, .frames = 6}, 7, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("window " + std::to_string(row.limits.window) + ", " +
                     std::to_string(row.limits.frames) + " ahead, first request " + std::to_string(row.past) +
                     " frames past");
        FakeDecoder decoder;
        DecodedClip source(MakeVideoInfo(VideoInfo::CS_YV12, 32, 16, row.past + 1), decoder, row.limits);
        const PVideoFrame frame = source.GetFrame(row.past, Env());
        const PVideoFrame expected =
            MakeFrame(Env(), vi, [&](int plane, int x, int y) { return SampleOf(row.past, plane, x, y); });
        EXPECT_EQ(Difference(FrameSamples(frame), FrameSamples(expected)), "");
        EXPECT_EQ(source.Counts().out_of_order, row.seeks ? 1 : 0);
        EXPECT_EQ(decoder.decodes, row.seeks ? 1 : row.past + 1);
    }
}

// A reader slower than the decoder holds the decoder back: frames decoded
// and not yet asked for stay within the limit of frames and of bytes.
TEST_F(DecodeAheadTest, ReadsAheadNoFurtherThanItsLimits) {
    const std::size_t frame_bytes = 32 * 16 * 3 / 2;
    struct Row {
        const char* label;
        DecodeAheadLimits limits;
        int most_ahead;
    };
    const Row rows[] = {
        {"four frames", {.frames = 4, .bytes = std::size_t{1} << 30}, 4},
        {"three frames' bytes", {.frames = 100, .bytes = 3 * frame_bytes + frame_bytes / 2}, 3},
        {"less than a frame's bytes", {.frames = 100, .bytes = frame_bytes / 2}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        FakeDecoder decoder;
        DecodedClip source(vi, decoder, row.limits);
        int ahead = 0;
        for (int n = 0; n < 30; ++n) {
            source.GetFrame(n, Env());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ahead = std::max(ahead, source.Counts().decoded - (n + 1));
        }
        EXPECT_LE(ahead, row.most_ahead);
        EXPECT_GE(ahead, 1) << "it did not read ahead at all";
    }
}

// A source opened for a script about to read it decodes from frame 0 before
// any request, within its limits, and serves those frames without decoding
// them again; a first request elsewhere still gets its own frame.
TEST_F(DecodeAheadTest, FromTheStartDecodesBeforeAnyRequest) {
    const auto wait_for_decodes = [](const FakeDecoder& decoder, int count) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (decoder.decodes < count && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    const auto expect_frame = [&](IClip& clip, int n) {
        const PVideoFrame expected =
            MakeFrame(Env(), vi, [&](int plane, int x, int y) { return SampleOf(n, plane, x, y); });
        EXPECT_EQ(Difference(FrameSamples(clip.GetFrame(n, Env())), FrameSamples(expected)), "")
            << "frame " << n;
    };
    {
        FakeDecoder decoder;
        DecodedClip source(vi, decoder, {.frames = 4, .from_start = true});
        wait_for_decodes(decoder, 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(decoder.decodes, 4) << "it decoded past its limit, or not at all";
        for (int n = 0; n < 4; ++n) expect_frame(source, n);
        EXPECT_GE(decoder.decodes, 4);
        EXPECT_EQ(source.Counts().out_of_order, 0);
    }
    {
        FakeDecoder decoder;
        DecodedClip source(vi, decoder, {.frames = 4, .from_start = true});
        wait_for_decodes(decoder, 4);
        // The frames read ahead are passed over, and given up: frame 2 is
        // decoded again.
        expect_frame(source, 30);
        expect_frame(source, 2);
        EXPECT_EQ(source.Counts().out_of_order, 2);
    }
    FakeDecoder idle;
    DecodedClip waiting(vi, idle, {.frames = 4});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(idle.decodes, 0) << "without from_start nothing is decoded before a request";
}

TEST(PartsRunnerTest, PartsCoverEveryRowOnceAndRunAtOnce) {
    for (const int rows : {0, 1, 7, 540, 2160}) {
        for (const int parts : {1, 2, 3, 4}) {
            SCOPED_TRACE(std::to_string(rows) + " rows in " + std::to_string(parts) + " parts");
            int next = 0;
            for (int part = 0; part < parts; ++part) {
                const RowRange range = RowsOfPart(rows, part, parts);
                EXPECT_EQ(range.first, next);
                EXPECT_LE(range.end - range.first, rows / parts + 1);
                EXPECT_GE(range.end - range.first, rows / parts);
                next = range.end;
            }
            EXPECT_EQ(next, rows);
        }
    }
    PartsRunner runner(3);
    ASSERT_EQ(runner.Parts(), 4);
    for (int round = 0; round < 50; ++round) {
        std::vector<int> done(4, 0);
        std::set<std::thread::id> threads;
        std::mutex mutex;
        runner.Run([&](int part, int parts) {
            EXPECT_EQ(parts, 4);
            const std::lock_guard<std::mutex> lock(mutex);
            ++done[static_cast<std::size_t>(part)];
            threads.insert(std::this_thread::get_id());
        });
        EXPECT_EQ(done, std::vector<int>(4, 1));
        EXPECT_EQ(threads.size(), 4u);
        EXPECT_EQ(threads.count(std::this_thread::get_id()), 1u);
    }
}

// Encodes `frames` of ffmpeg's testsrc2 at width x height as 4:2:0 into
// `path` with the encoder options, and gives the frames ffmpeg decodes from
// it, raw 4:2:0 planes one frame after another.
void EncodeTestSource(const std::string& path, int width, int height, int frames, const std::string& options,
                      std::string* decoded) {
    const std::string raw = path + ".yuv";
    std::string output;
    ASSERT_EQ(
        RunCommand("ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=" + std::to_string(width) + "x" +
                       std::to_string(height) + ":rate=25 -frames:v " + std::to_string(frames) +
                       " -pix_fmt yuv420p " + options + " " + path + " && ffmpeg -nostdin -v error -i " +
                       path + " -f rawvideo -pix_fmt yuv420p " + raw,
                   &output),
        0)
        << output;
    *decoded = ReadFile(raw);
    ASSERT_EQ(decoded->size(),
              static_cast<std::size_t>(width * height * 3 / 2) * static_cast<std::size_t>(frames));
}

// The same with FFMS2 behind it: a clip of B-frames and a long group of
// pictures gives ffmpeg's frames in every order, with any number of workers.
TEST(DecodedVideoOrderTest, DeliversFfmpegsFramesInAnyOrder) {
    TestHost host;
    ScratchDirectory dir;
    const std::string path = dir.Path("gop.mp4");
    std::string reference;
    ASSERT_NO_FATAL_FAILURE(
        EncodeTestSource(path, 64, 48, kSourceFrames, "-c:v libx264 -g 40 -bf 3", &reference));
    constexpr std::size_t kFrameBytes = 64 * 48 * 3 / 2;
    for (const Pattern& pattern : kPatterns) {
        SCOPED_TRACE(pattern.label);
        for (const int requests : kWorkerCounts) {
            SCOPED_TRACE(std::to_string(requests) + " requests");
            VideoSourceOptions options;
            options.window = requests;
            VideoSource source(path, options, &host.Env());
            const MappedRun run =
                WriteMapped(source, &host.Env(), pattern.frames, pattern.map, pattern.first, requests);
            ASSERT_EQ(run.error, "");
            for (int n = pattern.first; n < pattern.frames; ++n) {
                const std::size_t at = kFrameBytes * static_cast<std::size_t>(pattern.map(n));
                ASSERT_EQ(Difference(run.seen.at(n), reference.substr(at, kFrameBytes)), "") << "frame " << n;
            }
            if (pattern.map(1) == 1) {
                // As with the fake decoder: the first requests of a run that
                // starts past frame 0 arrive in any order, so the decoder may
                // jump once for each of them; from frame 0 it never jumps.
                const int jumps = source.DecodeCounts().out_of_order;
                if (pattern.first > 0) {
                    EXPECT_GE(jumps, 1);
                    EXPECT_LE(jumps, requests);
                } else {
                    EXPECT_EQ(jumps, 0);
                }
            }
        }
    }
}

// Frames large enough to be copied by several threads come out whole.
TEST(DecodedVideoOrderTest, CopiesLargeFramesWhole) {
    TestHost host;
    ScratchDirectory dir;
    const std::string path = dir.Path("large.mp4");
    std::string reference;
    ASSERT_NO_FATAL_FAILURE(
        EncodeTestSource(path, 1280, 720, 12, "-c:v libx264 -preset ultrafast", &reference));
    constexpr std::size_t kFrameBytes = 1280 * 720 * 3 / 2;
    VideoSource source(path, {}, &host.Env());
    const MappedRun run = WriteMapped(
        source, &host.Env(), 12, [](int n) { return n; }, 0, 3);
    ASSERT_EQ(run.error, "");
    for (int n = 0; n < 12; ++n)
        ASSERT_EQ(Difference(run.seen.at(n), reference.substr(kFrameBytes * n, kFrameBytes)), "")
            << "frame " << n;
}

}  // namespace
