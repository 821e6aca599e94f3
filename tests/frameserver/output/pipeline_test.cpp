#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <numeric>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "frameserver/cli/command_line.h"
#include "frameserver/environment/frame_allocation.h"
#include "frameserver/output/frame_pipeline.h"
#include "frameserver/output/output_stream.h"
#include "frameserver/script/script_interpreter.h"
#include "frameserver/sources/read_once_stream.h"
#include "frameserver/sources/y4m_source.h"
#include "tests/support/error_message.h"
#include "tests/support/test_support.h"

using namespace avs25;

extern char** environ;

namespace {

constexpr int kWorkerCounts[] = {1, 2, 3, 8};

std::uint8_t SampleOf(int n, int plane, int x, int y) {
    return static_cast<std::uint8_t>(x * 3 + y * 5 + n * 17 + plane * 41 + ((x * y) >> 3));
}

// A source whose frames all differ, safe to ask from several threads at
// once; it counts the requests of every frame and may fail at given frames
// (each with a message of its own) or give no frame.
class VaryingClip final : public FakeClip {
public:
    VaryingClip(const VideoInfo& vi, std::set<int> failing = {}, int missing = -1)
        : FakeClip(vi),
          failing_(std::move(failing)),
          missing_(missing),
          requests_(static_cast<std::size_t>(vi.num_frames)) {}

    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        requests_[static_cast<std::size_t>(n)].fetch_add(1);
        // Later frames finish first, so that any reliance on order shows.
        if (n % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
        if (failing_.count(n) > 0)
            env->ThrowError(("Varying: frame " + std::to_string(n) + " is broken").c_str());
        if (n == missing_) return PVideoFrame();
        return MakeFrame(env, vi_, [n](int plane, int x, int y) { return SampleOf(n, plane, x, y); });
    }

    int Requests(int n) const { return requests_[static_cast<std::size_t>(n)].load(); }
    int HighestRequested() const {
        for (int n = vi_.num_frames - 1; n >= 0; --n)
            if (Requests(n) > 0) return n;
        return -1;
    }

private:
    std::set<int> failing_;
    int missing_;
    std::vector<std::atomic<int>> requests_;
};

struct Written {
    std::string bytes;
    std::string error;  // empty when the run succeeded
    std::vector<int> told;
};

// Writes frames first..last of the clip as Y4M into a pipe read by a thread,
// so that whatever was written before a failure is kept.
// With `where_they_overlap`, as a run that leaves the requests to us does.
Written WriteThroughPipe(IClip& clip, IScriptEnvironment* env, int first, int last, int requests,
                         bool where_they_overlap = false) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    Written written;
    std::thread reader([&written, fd = fds[0]] {
        char buffer[65536];
        ssize_t got = 0;
        while ((got = read(fd, buffer, sizeof buffer)) > 0)
            written.bytes.append(buffer, static_cast<std::size_t>(got));
        close(fd);
    });
    {
        OutputStream output = OutputStream::ToDescriptor(fds[1], "the pipe");
        try {
            FrameWriter writer(Container::kY4M, clip.GetVideoInfo(), output);
            const auto told = [&](int n) { written.told.push_back(n); };
            if (where_they_overlap)
                WriteFramesWhereTheyOverlap(clip, env, writer, first, last, requests, told);
            else
                WriteFramesPipelined(clip, env, writer, first, last, requests, told);
        } catch (const std::exception& error) {
            written.error = error.what();
        }
    }
    close(fds[1]);
    reader.join();
    return written;
}

class PipelineTest : public ::testing::Test {
protected:
    IScriptEnvironment* Env() { return &host.Env(); }

    TestHost host;
    ScratchDirectory scratch;
};

// The plug-in's filters over a varying source give the same bytes with any
// number of workers, and every frame is asked for exactly once.
TEST_F(PipelineTest, OutputIsTheSameWithAnyNumberOfWorkers) {
    const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_YV12, 96, 64, 40);
    const std::string source_hist = scratch.Path("source.hist"), target_hist = scratch.Path("target.hist");
    {
        // Histograms of two different clips, so that the curves change every plane.
        PClip measured(new VaryingClip(vi));
        host.Call("WriteHistogram", {AVSValue(measured), AVSValue(source_hist)});
        VideoInfo other = vi;
        other.width = 32;
        PClip target = MakeClip(Env(), other, [](int plane, int x, int y) {
            return static_cast<std::uint8_t>(plane == PLANAR_Y ? 60 + (x * y) % 120 : 100 + x % 40);
        });
        host.Call("WriteHistogram", {AVSValue(target), AVSValue(target_hist)});
    }
    struct Chain {
        const char* label;
        std::function<PClip(PClip)> build;
    };
    const Chain chains[] = {
        {"the source alone", [](PClip clip) { return clip; }},
        {"Huemimic",
         [&](PClip clip) {
             return host.Call("Huemimic", {AVSValue(clip), AVSValue(source_hist), AVSValue(target_hist)})
                 .AsClip();
         }},
        {"SaturationGamma",
         [&](PClip clip) {
             return host.Call("SaturationGamma", {AVSValue(clip), AVSValue(1.6)}).AsClip();
         }},
        {"SaturationGamma over Huemimic",
         [&](PClip clip) {
             PClip matched =
                 host.Call("Huemimic", {AVSValue(clip), AVSValue(source_hist), AVSValue(target_hist)})
                     .AsClip();
             return host.Call("SaturationGamma", {AVSValue(matched), AVSValue(0.7)}).AsClip();
         }},
    };
    struct Range {
        int first, last;
    };
    const Range ranges[] = {{0, 39}, {7, 30}, {39, 39}};
    std::string unfiltered;
    for (const Chain& chain : chains) {
        for (const Range range : ranges) {
            SCOPED_TRACE(std::string(chain.label) + ", frames " + std::to_string(range.first) + ".." +
                         std::to_string(range.last));
            std::string reference;
            for (const int requests : kWorkerCounts) {
                SCOPED_TRACE(std::to_string(requests) + " workers");
                auto* source = new VaryingClip(vi);
                const PClip clip = chain.build(PClip(source));
                const Written written = WriteThroughPipe(*clip, Env(), range.first, range.last, requests);
                ASSERT_EQ(written.error, "");
                std::vector<int> expected_told(static_cast<std::size_t>(range.last - range.first + 1));
                std::iota(expected_told.begin(), expected_told.end(), range.first);
                EXPECT_EQ(written.told, expected_told);
                for (int n = 0; n < vi.num_frames; ++n) {
                    const bool selected = n >= range.first && n <= range.last;
                    ASSERT_EQ(source->Requests(n), selected ? 1 : 0) << "frame " << n;
                }
                if (requests == 1) {
                    reference = written.bytes;
                    // 40 frames of 96x64 with their headers.
                    EXPECT_EQ(reference.size(),
                              std::string("YUV4MPEG2 W96 H64 F25:1 Ip A1:1 C420jpeg\n").size() +
                                  (range.last - range.first + 1) * (6 + 96 * 64 * 3 / 2));
                } else {
                    EXPECT_EQ(Difference(written.bytes, reference), "");
                }
            }
            if (range.first == 0 && range.last == 39) {
                // The filters really change the frames, so the comparison above means something.
                if (unfiltered.empty()) {
                    unfiltered = reference;
                } else {
                    EXPECT_NE(reference, unfiltered);
                }
            }
        }
    }
}

// A filter that keeps 2 KiB on the stack while its child makes the frame.
class StackHungryFilter final : public GenericVideoFilter {
public:
    using GenericVideoFilter::GenericVideoFilter;
    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        volatile char scratch[2048];
        scratch[n % sizeof scratch] = 1;
        PVideoFrame frame = child->GetFrame(n, env);
        return scratch[n % sizeof scratch] == 1 ? frame : PVideoFrame();
    }
};

// The workers make frames through the longest chain of filters a script may
// build, whatever stack the process's own threads were given.
TEST_F(PipelineTest, WorkersMakeFramesThroughTheLongestChain) {
    const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_YV12, 16, 8, 6);
    auto* source = new VaryingClip(vi);
    PClip clip(source);
    for (int i = 0; i < kMaxFilterChainDepth; ++i) clip = PClip(new StackHungryFilter(clip));
    const Written written = WriteThroughPipe(*clip, Env(), 0, vi.num_frames - 1, 3);
    EXPECT_EQ(written.error, "");
    EXPECT_EQ(written.told, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(source->Requests(5), 1);
}

TEST(FrameBudgetTest, BoundsTheFramesInFlight) {
    for (const int pixel_type : {VideoInfo::CS_YV12, VideoInfo::CS_BGR32}) {
        const VideoInfo vi = MakeVideoInfo(pixel_type, 7680, 4320, 1);
        const PVideoFrame frame = AllocateFrame(vi);
        std::uint64_t allocated = 0;
        for (const int plane : {PLANAR_Y, PLANAR_U, PLANAR_V}) {
            if (plane != PLANAR_Y && !vi.IsPlanar()) break;
            allocated += static_cast<std::uint64_t>(frame->GetPitch(plane)) * frame->GetHeight(plane);
        }
        EXPECT_EQ(FrameBytes(vi), allocated) << "pixel type " << pixel_type;
        EXPECT_GE(FrameBytes(vi), static_cast<std::uint64_t>(vi.RowSize()) * vi.height);
    }
    const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_YV12, 64, 48, 1);
    const std::uint64_t frame = FrameBytes(vi);
    struct Row {
        int requests;
        std::uint64_t budget;
        int expected;
    };
    const Row rows[] = {
        {4, 10 * frame, 4},   {10, 10 * frame, 10}, {64, 10 * frame, 10}, {64, 10 * frame + frame / 2, 10},
        {64, frame - 1, 1},  // one frame at a time is the least there is
        {kMaxRequests, 0, 1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(RequestsWithinBudget(row.requests, vi, row.budget), row.expected)
            << row.requests << " requests, " << row.budget << " bytes";
    }
    EXPECT_GT(FrameMemoryBudget(), 0u);
}

// A failure at frame k ends the run with k's own message after exactly the
// frames before k, whatever the number of workers, and no frame past the
// window after k is asked for.
TEST_F(PipelineTest, TheFirstFailureInFrameOrderWinsAfterTheFramesBeforeIt) {
    const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_YV12, 16, 8, 30);
    struct Row {
        const char* label;
        std::set<int> failing;
        int missing;
        int failed_frame;
        std::string message;
    };
    const Row rows[] = {
        {"the first frame", {0}, -1, 0, "Varying: frame 0 is broken"},
        {"a middle frame, with later ones failing too",
         {11, 12, 14, 20},
         -1,
         11,
         "Varying: frame 11 is broken"},
        {"the last frame", {29}, -1, 29, "Varying: frame 29 is broken"},
        {"no frame given", {}, 6, 6, "frame 6 is missing: the clip gave no frame"},
        {"no frame given before a failure", {9}, 4, 4, "frame 4 is missing: the clip gave no frame"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        std::string reference;
        for (const auto& [requests, where_they_overlap] :
             {std::pair{1, false}, {2, false}, {3, false}, {8, false}, {8, true}}) {
            SCOPED_TRACE(std::to_string(requests) + " workers" +
                         (where_they_overlap ? ", cheap frames on the writer's thread" : ""));
            VaryingClip source(vi, row.failing, row.missing);
            source.AddRef();  // held on the stack, never released by a handle
            const Written written =
                WriteThroughPipe(source, Env(), 0, vi.num_frames - 1, requests, where_they_overlap);
            EXPECT_EQ(written.error, row.message);
            EXPECT_EQ(static_cast<int>(written.told.size()), row.failed_frame);
            EXPECT_LE(source.HighestRequested(), row.failed_frame + requests - 1);
            if (requests == 1) {
                reference = written.bytes;
                EXPECT_EQ(reference.size(), std::string("YUV4MPEG2 W16 H8 F25:1 Ip A1:1 C420jpeg\n").size() +
                                                row.failed_frame * (6 + 16 * 8 * 3 / 2));
            } else {
                EXPECT_EQ(Difference(written.bytes, reference), "");
            }
        }
    }
}

// A source that notes the thread that made each frame, each taking `cost`.
class ThreadNotingClip final : public FakeClip {
public:
    ThreadNotingClip(const VideoInfo& vi, std::chrono::microseconds cost)
        : FakeClip(vi), cost_(cost), threads_(static_cast<std::size_t>(vi.num_frames)) {}

    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        threads_[static_cast<std::size_t>(n)] = std::this_thread::get_id();
        if (cost_.count() > 0) std::this_thread::sleep_for(cost_);
        return MakeFrame(env, vi_, [n](int plane, int x, int y) { return SampleOf(n, plane, x, y); });
    }

    std::thread::id ThreadOf(int n) const { return threads_[static_cast<std::size_t>(n)]; }

private:
    std::chrono::microseconds cost_;
    std::vector<std::thread::id> threads_;  // each written by the one thread that makes its frame
};

// Left to us, cheap frames are made on the writer's thread, costly ones on
// workers after the first; the bytes are those of one thread either way.
TEST_F(PipelineTest, CheapFramesStayOnTheWritersThreadAndCostlyOnesGoToWorkers) {
    const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_YV12, 16, 8, 12);
    ThreadNotingClip reference_source(vi, std::chrono::microseconds(0));
    reference_source.AddRef();
    const std::string reference = WriteThroughPipe(reference_source, Env(), 0, 11, 1).bytes;

    // Written with eight workers, left to choose: the reference's bytes.
    const auto write_left_to_us = [&](ThreadNotingClip& source) {
        source.AddRef();
        const Written run = WriteThroughPipe(source, Env(), 0, 11, 8, true);
        EXPECT_EQ(run.error, "");
        EXPECT_EQ(Difference(run.bytes, reference), "");
    };

    ThreadNotingClip cheap(vi, std::chrono::microseconds(0));
    write_left_to_us(cheap);
    // The first frame takes far less than kSetUpSeconds, so the second is made here too.
    EXPECT_EQ(cheap.ThreadOf(0), std::this_thread::get_id());
    EXPECT_EQ(cheap.ThreadOf(1), std::this_thread::get_id());

    ThreadNotingClip costly(vi, std::chrono::microseconds(2000));
    write_left_to_us(costly);
    EXPECT_EQ(costly.ThreadOf(0), std::this_thread::get_id());
    for (int n = 1; n < 12; ++n) EXPECT_NE(costly.ThreadOf(n), std::this_thread::get_id()) << "frame " << n;
}

// A writer that fails stops the workers, which have made at most a window
// of frames past it, and raises its own error.
TEST_F(PipelineTest, AFailingOutputStopsTheWorkers) {
    std::signal(SIGPIPE, SIG_IGN);
    const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_YV12, 64, 32, 2000);
    for (const int requests : kWorkerCounts) {
        SCOPED_TRACE(std::to_string(requests) + " workers");
        {
            // The reader takes ten frames' bytes and goes away.
            int fds[2];
            ASSERT_EQ(pipe(fds), 0);
            std::thread reader([fd = fds[0]] {
                char buffer[4096];
                std::size_t total = 0;
                ssize_t got = 0;
                while (total < 10 * (6 + 64 * 32 * 3 / 2) && (got = read(fd, buffer, sizeof buffer)) > 0)
                    total += static_cast<std::size_t>(got);
                close(fd);
            });
            VaryingClip source(vi);
            source.AddRef();  // on the stack, never released by a handle
            OutputStream output = OutputStream::ToDescriptor(fds[1], "the pipe");
            FrameWriter writer(Container::kY4M, vi, output);
            EXPECT_EQ(ErrorMessageOf<OutputClosedError>([&] {
                          WriteFramesPipelined(source, Env(), writer, 0, vi.num_frames - 1, requests);
                      }),
                      "cannot write the pipe: Broken pipe");
            reader.join();
            close(fds[1]);
            EXPECT_GE(writer.FramesWritten(), 10);
            EXPECT_LE(source.HighestRequested(), writer.FramesWritten() + requests);
        }
        {
            VaryingClip source(vi);
            source.AddRef();
            OutputStream output = OutputStream::ToFile("/dev/full");
            FrameWriter writer(Container::kRaw, vi, output);
            EXPECT_EQ(ErrorMessageOf<OutputError>([&] {
                          WriteFramesPipelined(source, Env(), writer, 0, vi.num_frames - 1, requests);
                      }),
                      "cannot write '/dev/full': No space left on device");
            EXPECT_LE(source.HighestRequested(), writer.FramesWritten() + requests);
        }
    }
}

// ---- The stream source's reorder window ----

std::string StreamFrame(int n) {
    std::string bytes(16 * 8 * 3 / 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 5 + static_cast<std::size_t>(n) * 29);
    return bytes;
}

// The bytes of frames 0..count-1 after the stream header; `damage` replaces
// frame `damaged` by other bytes.
std::string StreamBody(int count, int damaged = -1, const std::string& damage = "") {
    std::string body;
    for (int n = 0; n < count; ++n) body += n == damaged ? damage : "FRAME\n" + StreamFrame(n);
    return body;
}

// Feeds a pipe from a thread; the write end stays open until `hold_open` ends.
class Feeder {
public:
    explicit Feeder(std::string bytes, bool hold_open = false) {
        if (pipe(fds_) != 0) throw std::runtime_error("pipe failed");
        writer_ = std::thread([this, bytes = std::move(bytes), hold_open] {
            std::size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t wrote = write(fds_[1], bytes.data() + done, bytes.size() - done);
                if (wrote <= 0) break;
                done += static_cast<std::size_t>(wrote);
            }
            if (!hold_open) CloseWriteEnd();
        });
    }
    ~Feeder() {
        close(fds_[0]);
        writer_.join();
        CloseWriteEnd();
    }
    int ReadEnd() const { return fds_[0]; }
    void CloseWriteEnd() {
        if (!write_closed_.exchange(true)) close(fds_[1]);
    }

private:
    int fds_[2] = {-1, -1};
    std::atomic<bool> write_closed_{false};
    std::thread writer_;
};

class StreamWindowTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }
    std::unique_ptr<ReadOnceFrameStream> Open(int fd, int frames, int window) {
        VideoInfo vi = MakeVideoInfo(VideoInfo::CS_YV12, 16, 8, frames);
        return std::make_unique<ReadOnceFrameStream>(fd, "'-'", vi, 16 * 8 * 3 / 2, "",
                                                     StreamReading{window, GetParam()});
    }
    IScriptEnvironment* Env() { return &host.Env(); }

    TestHost host;
};

// Requests out of order within the window get their frames; frames before
// the window and frames asked for twice are refused; each frame is handed
// out with no other reference, so MakeWritable needs no copy.
TEST_P(StreamWindowTest, ServesEachFrameOnceWithinTheWindow) {
    Feeder feeder(StreamBody(12));
    const auto stream = Open(feeder.ReadEnd(), 12, 3);
    for (const int n : {2, 0, 1, 4, 3, 5, 7}) {
        PVideoFrame frame = stream->Get(n, Env());
        EXPECT_EQ(Difference(FrameSamples(frame), StreamFrame(n)), "") << "frame " << n;
        EXPECT_TRUE(frame->IsWritable()) << "frame " << n;
        EXPECT_FALSE(Env()->MakeWritable(&frame)) << "frame " << n;
    }
    // 7 was the last asked for: the window is 5..7, and 5 and 7 are gone.
    EXPECT_HOST_ERROR(
        stream->Get(4, Env()),
        std::string(
            "Y4MSource: '-' (standard input) is read once, in order: frame 4 was asked for after frame 7") +
            kStreamReadTwice);
    EXPECT_HOST_ERROR(
        stream->Get(5, Env()),
        std::string("Y4MSource: '-' (standard input) is read once, in order: frame 5 was asked for again") +
            kStreamReadTwice);
    EXPECT_EQ(Difference(FrameSamples(stream->Get(6, Env())), StreamFrame(6)), "");
    // Skipping ahead passes over frame 8; 9 and 10 are still in the window.
    EXPECT_EQ(Difference(FrameSamples(stream->Get(11, Env())), StreamFrame(11)), "");
    EXPECT_HOST_ERROR(
        stream->Get(8, Env()),
        std::string(
            "Y4MSource: '-' (standard input) is read once, in order: frame 8 was asked for after frame 11") +
            kStreamReadTwice);
    EXPECT_EQ(Difference(FrameSamples(stream->Get(10, Env())), StreamFrame(10)), "");
}

// A stream that fails at frame k still gives the frames before k, also when
// a thread read ahead and met the failure first; k and later frames get the error.
TEST_P(StreamWindowTest, AFailureAnswersOnlyItsFrameAndTheLaterOnes) {
    struct Row {
        const char* label;
        std::string body;
        std::string message;
    };
    const Row rows[] = {
        {"a bad FRAME header", StreamBody(8, 3, "FRAMX\n" + StreamFrame(3)),
         "Y4MSource: '-' has a bad FRAME header at frame 3: it does not start with \"FRAME\""},
        {"an early end", StreamBody(3), "Y4MSource: '-' ends before frame 3 (of 8)"},
        {"a cut frame", StreamBody(3) + "FRAME\n" + StreamFrame(3).substr(0, 50),
         "Y4MSource: '-' ends inside frame 3 (of 8)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Feeder feeder(row.body);
        const auto stream = Open(feeder.ReadEnd(), 8, 4);
        // Frame 3 is asked for first, as a worker ahead of the others would.
        EXPECT_HOST_ERROR(stream->Get(3, Env()), row.message);
        for (const int n : {1, 0, 2})
            EXPECT_EQ(Difference(FrameSamples(stream->Get(n, Env())), StreamFrame(n)), "") << "frame " << n;
        EXPECT_HOST_ERROR(stream->Get(5, Env()), row.message);
        EXPECT_HOST_ERROR(stream->Get(3, Env()), row.message);
    }
}

// The pipeline's workers ask a stream for frames at once, in an order that
// no thread controls: every frame arrives whole and in its place.
TEST_P(StreamWindowTest, FeedsThePipelineWholeFrames) {
    constexpr int kFrames = 200;
    const std::string header = "YUV4MPEG2 W16 H8 F25:1 Ip A1:1 C420jpeg\n";
    for (const int requests : {2, 6}) {
        SCOPED_TRACE(std::to_string(requests) + " workers");
        Feeder fed(header + StreamBody(kFrames));
        Y4MSource source(fed.ReadEnd(), "-", kFrames, Env(), StreamReading{requests, GetParam()});
        source.AddRef();  // on the stack, never released by a handle
        const Written written = WriteThroughPipe(source, Env(), 0, kFrames - 1, requests);
        ASSERT_EQ(written.error, "");
        EXPECT_EQ(Difference(written.bytes, header + StreamBody(kFrames)), "");
    }
}

// A stream whose writer keeps the pipe open and sends nothing more is
// closed without waiting for it.
TEST_P(StreamWindowTest, ClosesWhileTheReaderWaitsForBytes) {
    Feeder feeder(StreamBody(2), /*hold_open=*/true);
    {
        const auto stream = Open(feeder.ReadEnd(), 10, 2);
        EXPECT_EQ(Difference(FrameSamples(stream->Get(0, Env())), StreamFrame(0)), "");
    }
    feeder.CloseWriteEnd();
}

INSTANTIATE_TEST_SUITE_P(OnTheAskingThreadAndReadAhead, StreamWindowTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "ReadAhead" : "OnRequest";
                         });

// ---- The command ----

using Outcome = CommandOutcome;

Outcome Huemimic(const ScratchDirectory& directory, const std::string& arguments,
                 const std::string& input = "") {
    return RunHuemimic(directory.Root(), arguments, input);
}

class PipelineCommandTest : public ::testing::Test {
protected:
    // 30 frames of ffmpeg's moving test pattern, as Y4M, FFV1 and H.264.
    static void SetUpTestSuite() {
        scratch_ = new ScratchDirectory();
        const std::string clip = ShellQuote(scratch_->Path("clip.y4m"));
        std::string output;
        ASSERT_EQ(
            RunCommand("ffmpeg -v error -nostdin -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 30 "
                       "-pix_fmt yuv420p -f yuv4mpegpipe " +
                           clip + " && ffmpeg -v error -nostdin -i " + clip + " -c:v ffv1 " +
                           ShellQuote(scratch_->Path("clip.mkv")) + " && ffmpeg -v error -nostdin -i " +
                           clip + " -c:v libx264 -g 12 -bf 3 " + ShellQuote(scratch_->Path("clip.mp4")) +
                           " && ffmpeg -v error -nostdin -i " + clip + " -vf eq=gamma=1.4:saturation=0.5 " +
                           "-pix_fmt yuv420p -f yuv4mpegpipe " + ShellQuote(scratch_->Path("target.y4m")),
                       &output),
            0)
            << output;
        const Outcome measured = Huemimic(*scratch_,
                                          "--eval 'Y4MSource(\"clip.y4m\").WriteHistogram(\"clip.hist\")\n"
                                          "Y4MSource(\"target.y4m\").WriteHistogram(\"target.hist\")' --");
        ASSERT_EQ(measured.status, 0) << measured.err;
    }
    static void TearDownTestSuite() {
        delete scratch_;
        scratch_ = nullptr;
    }
    const ScratchDirectory& Scratch() const { return *scratch_; }
    // A run that ends before the stream does leaves cat with a closed pipe: not our message.
    std::string Cat(const std::string& name) const {
        return "cat " + ShellQuote(scratch_->Path(name)) + " 2> /dev/null";
    }

    static ScratchDirectory* scratch_;
};

ScratchDirectory* PipelineCommandTest::scratch_ = nullptr;

// The command's frames are the same bytes with any --requests, from a file,
// from a pipe and from a decoded video, to standard output and to a file.
TEST_F(PipelineCommandTest, FramesAreTheSameWithAnyNumberOfRequests) {
    struct Row {
        const char* label;
        std::string script;
        std::string input;  // piped into standard input
        std::string options;
    };
    const std::string match = ".Huemimic(\"clip.hist\", \"target.hist\")";
    const Row rows[] = {
        {"Huemimic over a Y4M file", "Y4MSource(\"clip.y4m\")" + match, "", ""},
        {"Huemimic over a pipe", "Y4MSource(\"-\", frames=30)" + match, Cat("clip.y4m"), ""},
        {"SaturationGamma over a pipe, frames 4 to 25", "Y4MSource(\"-\", frames=30).SaturationGamma(1.5)",
         Cat("clip.y4m"), "-s 4 -e 25"},
        {"Huemimic and SaturationGamma over a decoded video",
         "VideoSource(\"clip.mkv\")" + match + ".SaturationGamma(0.8)", "", ""},
        {"Huemimic over H.264 with B-frames", "VideoSource(\"clip.mp4\")" + match, "", ""},
        {"Huemimic over H.264 with B-frames, frames 5 to 26", "VideoSource(\"clip.mp4\")" + match, "",
         "-s 5 -e 26"},
        {"raw frames of a pipe", "Y4MSource(\"-\", frames=30)" + match, Cat("clip.y4m"), "-c raw"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        std::string reference;
        for (const int requests : kWorkerCounts) {
            SCOPED_TRACE(std::to_string(requests) + " requests");
            const std::string arguments =
                "-r " + std::to_string(requests) + " " + row.options + " --eval " + ShellQuote(row.script);
            const Outcome to_stdout = Huemimic(Scratch(), arguments + " -", row.input);
            ASSERT_EQ(to_stdout.status, 0) << to_stdout.err;
            EXPECT_EQ(to_stdout.err, "");
            const Outcome to_file = Huemimic(Scratch(), arguments + " out.y4m", row.input);
            ASSERT_EQ(to_file.status, 0) << to_file.err;
            EXPECT_EQ(Difference(ReadFile(Scratch().Path("out.y4m")), to_stdout.out), "");
            if (requests == 1) {
                reference = to_stdout.out;
                EXPECT_GT(reference.size(), 22u * 320 * 240 * 3 / 2);
            } else {
                EXPECT_EQ(Difference(to_stdout.out, reference), "");
            }
        }
    }
}

// A stream damaged at frame k fails in the same way with any --requests:
// the same line, status 1, and the frames before k on standard output.
TEST_F(PipelineCommandTest, AFailingFrameEndsEveryRunAlike) {
    const std::string clip = ReadFile(Scratch().Path("clip.y4m"));
    const std::size_t header = clip.find('\n') + 1;
    const std::size_t frame = 6 + 320 * 240 * 3 / 2;
    WriteFile(Scratch().Path("bad12.y4m"),
              clip.substr(0, header + 12 * frame) + "FRAMX" + clip.substr(header + 12 * frame + 5));
    WriteFile(Scratch().Path("short.y4m"), clip.substr(0, header + 20 * frame + 1000));
    struct Row {
        const char* label;
        std::string input;
        std::string err;
        int frames_before;
    };
    const Row rows[] = {
        {"a bad FRAME header at frame 12", Cat("bad12.y4m"),
         "huemimic: Y4MSource: '-' has a bad FRAME header at frame 12: it does not start with \"FRAME\"\n",
         12},
        {"a stream cut inside frame 20", Cat("short.y4m"),
         "huemimic: Y4MSource: '-' ends inside frame 20 (of 30)\n", 20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        for (const int requests : kWorkerCounts) {
            SCOPED_TRACE(std::to_string(requests) + " requests");
            const Outcome outcome =
                Huemimic(Scratch(),
                         "-r " + std::to_string(requests) +
                             " --eval 'Y4MSource(\"-\", frames=30).SaturationGamma(1.2)' -",
                         row.input);
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.err, row.err);
            EXPECT_EQ(outcome.out.size(), std::string("YUV4MPEG2 W320 H240 F25:1 Ip A1:1 C420jpeg\n").size() +
                                              static_cast<std::size_t>(row.frames_before) * frame);
        }
    }
}

// A reader that goes away ends the run with the count of frames written,
// with any --requests, and without waiting for the workers' frames.
TEST_F(PipelineCommandTest, AReaderThatGoesAwayEndsEveryRun) {
    for (const int requests : kWorkerCounts) {
        SCOPED_TRACE(std::to_string(requests) + " requests");
        const std::string err = Scratch().Path("closed.err"), status = Scratch().Path("closed.status");
        RunCommand("{ timeout 60 " HUEMIMIC_CLI_PATH " -r " + std::to_string(requests) +
                   " --eval 'BlankClip(width=320, height=240, length=2000).SaturationGamma(1.3)' - 2> " +
                   ShellQuote(err) + "; echo $? > " + ShellQuote(status) +
                   "; } | head -c 500000 > /dev/null");
        EXPECT_EQ(ReadFile(status), "1\n");
        std::smatch match;
        const std::string message = ReadFile(err);
        ASSERT_TRUE(std::regex_match(
            message, match, std::regex("huemimic: output closed by the reader after (\\d+) frames\n")))
            << message;
        // 500000 bytes are four frames; the pipe holds a few more.
        EXPECT_GE(std::stoi(match[1]), 4);
        EXPECT_LT(std::stoi(match[1]), 2000);
    }
}

// Progress is shown from the writer when workers make the frames.
TEST_F(PipelineCommandTest, ShowsProgressWithWorkers) {
    const Outcome outcome =
        Huemimic(Scratch(), "-p -r 4 --eval 'Y4MSource(\"clip.y4m\").SaturationGamma(1.1)' out.y4m");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("Frame: 30/30 ("), std::string::npos) << outcome.err;
}

// Asked for more frames at once than fit in the memory budget, the run makes
// as many as fit and says so.
TEST_F(PipelineCommandTest, MakesFewerFramesAtOnceThanWouldNotFitInMemory) {
    const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_BGR32, 7680, 4320, kMaxRequests);
    const int fitting = RequestsWithinBudget(kMaxRequests, vi, FrameMemoryBudget());
    const Outcome outcome =
        Huemimic(Scratch(), "-r " + std::to_string(kMaxRequests) +
                                " -c raw --eval 'BlankClip(width=7680, height=4320, length=" +
                                std::to_string(kMaxRequests) + ", pixel_type=\"RGB32\")' /dev/null");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    if (fitting == kMaxRequests)
        GTEST_SKIP() << "this machine holds " << kMaxRequests << " 8K frames in a quarter of its memory";
    EXPECT_EQ(outcome.err,
              "huemimic: --requests " + std::to_string(kMaxRequests) + ": making " + std::to_string(fitting) +
                  " frames at once, since " + std::to_string(kMaxRequests) +
                  " frames of 7680x4320 would take more than a quarter of the machine's memory (" +
                  std::to_string(FrameMemoryBudget() >> 20) + " MiB)\n");
    // Fewer frames than requests need no cut.
    const Outcome short_clip =
        Huemimic(Scratch(), "-r " + std::to_string(fitting) +
                                " -c raw --eval 'BlankClip(width=7680, height=4320, length=" +
                                std::to_string(fitting) + ", pixel_type=\"RGB32\")' /dev/null");
    EXPECT_EQ(short_clip.status, 0);
    EXPECT_EQ(short_clip.err, "");
}

// Peak resident memory of a command, measured in a child process; standard
// input is fed `frames` generated Y4M frames of 640x480 from a thread.
long PeakKilobytes(const std::vector<std::string>& arguments, int frames) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // AddressSanitizer keeps freed memory in quarantine, which would count as
    // growth here; the child gets none.
    std::vector<std::string> variables;
    std::string asan_options = "ASAN_OPTIONS=";
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        if (text.rfind("ASAN_OPTIONS=", 0) == 0) {
            asan_options = text + ":";
        } else {
            variables.push_back(text);
        }
    }
    variables.push_back(asan_options + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (spawned != 0) {
        close(fds[1]);
        return -1;
    }
    std::thread feeder([fd = fds[1], frames] {
        std::string frame = "FRAME\n" + std::string(640 * 480 * 3 / 2, '\0');
        const std::string header = "YUV4MPEG2 W640 H480 F25:1 Ip A1:1 C420jpeg\n";
        bool open = write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size());
        for (int n = 0; n < frames && open; ++n) {
            for (std::size_t i = 6; i < frame.size(); i += 97) frame[i] = static_cast<char>(i + n);
            for (std::size_t done = 0; done < frame.size() && open;) {
                const ssize_t wrote = write(fd, frame.data() + done, frame.size() - done);
                open = wrote > 0;
                done += open ? static_cast<std::size_t>(wrote) : 0;
            }
        }
        close(fd);
    });
    int status = 0;
    rusage usage{};
    const pid_t waited = wait4(child, &status, 0, &usage);
    feeder.join();
    if (waited != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

// Memory does not grow with the length of the clip: 2,000 frames through a
// stream, the workers and the writer need about what 100 frames need.
TEST(PipelineMemoryTest, PeakMemoryDoesNotGrowWithTheClip) {
    std::signal(SIGPIPE, SIG_IGN);
    const auto peak = [](int frames) {
        return PeakKilobytes(
            {HUEMIMIC_CLI_PATH, "-r", "4", "--eval",
             "Y4MSource(\"-\", frames=" + std::to_string(frames) + ").SaturationGamma(1.4)", "/dev/null"},
            frames);
    };
    const long short_run = peak(100);
    const long long_run = peak(2000);
    ASSERT_GT(short_run, 0);
    ASSERT_GT(long_run, 0);
    // One frame is 450 KiB: keeping every tenth frame would add 85 MiB.
    EXPECT_LT(long_run, short_run + 16 * 1024)
        << "peak of 100 frames: " << short_run << " KiB, of 2000: " << long_run << " KiB";
}

// The same for a decoded video: the frames read ahead of the workers, and
// those FFMS2 holds, do not grow with the clip.
TEST(PipelineMemoryTest, PeakMemoryOfADecodedVideoDoesNotGrowWithTheClip) {
    std::signal(SIGPIPE, SIG_IGN);
    ScratchDirectory scratch;
    const std::string long_clip = scratch.Path("long.mp4");
    const std::string short_clip = scratch.Path("short.mp4");
    std::string output;
    ASSERT_EQ(RunCommand("ffmpeg -v error -nostdin -f lavfi -i testsrc2=size=640x480:rate=25 -frames:v 1000 "
                         "-pix_fmt yuv420p -c:v libx264 -preset ultrafast -g 50 " +
                             ShellQuote(long_clip) + " && ffmpeg -v error -nostdin -i " +
                             ShellQuote(long_clip) + " -frames:v 100 -c copy " + ShellQuote(short_clip),
                         &output),
              0)
        << output;
    const auto peak = [](const std::string& clip) {
        return PeakKilobytes({HUEMIMIC_CLI_PATH, "-r", "4", "--eval",
                              "VideoSource(\"" + clip + "\").SaturationGamma(1.4)", "/dev/null"},
                             0);
    };
    const long short_run = peak(short_clip);
    const long long_run = peak(long_clip);
    ASSERT_GT(short_run, 0);
    ASSERT_GT(long_run, 0);
    // One frame is 450 KiB: keeping every tenth frame would add 44 MiB.
    EXPECT_LT(long_run, short_run + 16 * 1024)
        << "peak of 100 frames: " << short_run << " KiB, of 1000: " << long_run << " KiB";
}

TEST(RequestsOptionTest, TakesACountOfOneOrMore) {
    struct Row {
        std::vector<const char*> argv;
        std::string expected;  // the count, or the usage error
    };
    const Row rows[] = {
        {{"a.avs", "-"}, std::to_string(DefaultRequests())},
        {{"-r", "3", "a.avs", "-"}, "3"},
        {{"--requests=1", "a.avs", "-"}, "1"},
        {{"--requests", "64", "--eval", "BlankClip", "--"}, "64"},
        {{"-r", "0", "a.avs", "-"}, "--requests must be 1 or more, not 0"},
        {{"-r", "-2", "a.avs", "-"}, "--requests must be 1 or more, not -2"},
        {{"-r", "1024", "a.avs", "-"}, "1024"},
        {{"-r", "1025", "a.avs", "-"}, "--requests must be at most 1024, not 1025"},
        {{"-r", "100000", "a.avs", "-"}, "--requests must be at most 1024, not 100000"},
        {{"-r", "many", "a.avs", "-"}, "Could not convert: --requests = many (see --help)"},
    };
    for (const Row& row : rows) {
        std::vector<const char*> argv = {"huemimic"};
        argv.insert(argv.end(), row.argv.begin(), row.argv.end());
        const CommandLine command = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
        const std::string seen = command.action == CommandLine::Action::kUsageError
                                     ? command.text
                                     : std::to_string(command.options.requests);
        EXPECT_EQ(seen, row.expected) << row.argv[0] << " " << row.argv[1];
    }
    EXPECT_GE(DefaultRequests(), 1);
    EXPECT_EQ(
        DefaultRequests(),
        std::min(kOverlappingRequests, static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))));
    // Without -r, the clip's frames choose: a few more requests for small ones.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const struct {
        int width, height;
        int expected;
    } defaults[] = {{64, 32, 12}, {1920, 1080, 12}, {2560, 1440, 8}, {3840, 2160, 8}};
    for (const auto& row : defaults) {
        const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_YV12, row.width, row.height, 1);
        EXPECT_EQ(DefaultRequestsFor(vi), std::min(cores, row.expected)) << row.width << "x" << row.height;
    }
    // Without -r, measuring counts on every core rather than on the output's requests.
    const char* bare[] = {"huemimic", "a.avs", "-"};
    EXPECT_FALSE(ParseCommandLine(3, bare).options.requests_given);
    const char* given[] = {"huemimic", "-r", "8", "a.avs", "-"};
    EXPECT_TRUE(ParseCommandLine(5, given).options.requests_given);
    const char* help[] = {"huemimic", "--help"};
    EXPECT_NE(ParseCommandLine(2, help).text.find("-r,--requests"), std::string::npos);
}

}  // namespace
