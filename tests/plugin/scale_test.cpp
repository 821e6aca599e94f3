// Sizes far beyond everyday clips: an 8K frame (7680 x 4320) through the
// measuring and matching functions, compared with counting and matching done
// here sample by sample; and a clip of 100,000 frames measured every 1,000th
// frame, which must hold one frame at a time and use constant memory.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "frameserver/environment/blank_clip.h"
#include "frameserver/environment/pixel_types.h"
#include "histogram/channel_histogram_file.h"
#include "histogram/polar_histogram_file.h"
#include "matching/match_curve.h"
#include "matching/polar_matching.h"
#include "tests/support/polar_file_text.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

constexpr int kWidth = 7680;
constexpr int kHeight = 4320;

using Fill = std::uint8_t (*)(int plane, int x, int y);

// One 8K frame, filled directly (a per-sample callback is too slow at this size).
PClip EightKClip(IScriptEnvironment* env, int pixel_type, Fill fill) {
    const VideoInfo vi = MakeVideoInfo(pixel_type, kWidth, kHeight, 1);
    PVideoFrame frame = env->NewVideoFrame(vi);
    for (const int plane :
         vi.IsYV12() ? std::vector<int>{PLANAR_Y, PLANAR_U, PLANAR_V} : std::vector<int>{PLANAR_Y}) {
        std::uint8_t* row = frame->GetWritePtr(plane);
        for (int y = 0; y < frame->GetHeight(plane); ++y, row += frame->GetPitch(plane)) {
            for (int x = 0; x < frame->GetRowSize(plane); ++x) row[x] = fill(plane, x, y);
        }
    }
    return PClip(new BlankClip(vi, frame));
}

std::uint8_t SourceSamples(int plane, int x, int y) {
    return static_cast<std::uint8_t>(plane * 50 + (x / 31) * (y / 17) % 180 + (x ^ y) % 7);
}
std::uint8_t TargetSamples(int plane, int x, int y) {
    return static_cast<std::uint8_t>(255 - plane * 30 - (x * 3 + y) % 200);
}

// The counts of each channel's byte values, as the file must hold them.
ChannelHistogram CountedFractions(const PVideoFrame& frame, bool rgb) {
    std::array<std::array<std::uint64_t, 256>, 3> counts{};
    if (rgb) {
        const std::vector<std::uint8_t> bytes = PlaneBytes(frame, PLANAR_Y);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i % 4 != 3) ++counts[i % 4][bytes[i]];
        }
    } else {
        const int planes[3] = {PLANAR_Y, PLANAR_U, PLANAR_V};
        for (int k = 0; k < 3; ++k) {
            for (const std::uint8_t b : PlaneBytes(frame, planes[k]))
                ++counts[static_cast<std::size_t>(k)][b];
        }
    }
    ChannelHistogram fractions{};
    for (std::size_t k = 0; k < 3; ++k) {
        std::uint64_t total = 0;
        for (const std::uint64_t c : counts[k]) total += c;
        for (std::size_t v = 0; v < 256; ++v)
            fractions[k][v] = static_cast<double>(counts[k][v]) / static_cast<double>(total);
    }
    return fractions;
}

ChannelHistogram ReadChannelFile(const std::string& path, bool rgb) {
    std::istringstream in(ReadFile(path));
    ChannelHistogram histogram{};
    rgb ? ReadRGBHistogram(in, histogram) : ReadYUVHistogram(in, histogram);
    return histogram;
}

// Six significant digits are written, so a fraction comes back within 5e-6 of
// itself, relatively; the read normalises once more.
void ExpectNearFractions(const ChannelHistogram& actual, const ChannelHistogram& expected,
                         const std::string& label) {
    for (std::size_t k = 0; k < 3; ++k) {
        for (std::size_t v = 0; v < 256; ++v) {
            ASSERT_NEAR(actual[k][v], expected[k][v], expected[k][v] * 1e-5 + 1e-12)
                << label << " channel " << k << " value " << v;
        }
    }
}

// The first byte of `out` that is not expected(index, input byte), or "none".
template <typename Expected>
std::string FirstMismatch(const std::vector<std::uint8_t>& in, const std::vector<std::uint8_t>& out,
                          Expected expected) {
    for (std::size_t i = 0; i < in.size(); ++i) {
        const std::uint8_t want = expected(i, in[i]);
        if (out[i] != want) {
            return "byte " + std::to_string(i) + " of " + std::to_string(in.size()) + ": " +
                   std::to_string(out[i]) + " for input " + std::to_string(in[i]) + ", expected " +
                   std::to_string(want);
        }
    }
    return "none";
}

class EightKTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return scratch_.Path(name); }
    TestHost host_;
    ScratchDirectory scratch_;
};

TEST_F(EightKTest, WriteHistogramAndHuemimicOnEveryAcceptedFormat) {
    for (const int pixel_type : {VideoInfo::CS_YV12, VideoInfo::CS_BGR32}) {
        const bool rgb = pixel_type == VideoInfo::CS_BGR32;
        const std::string label = PixelTypeName(pixel_type);
        const PClip source = EightKClip(&host_.Env(), pixel_type, SourceSamples);
        const PClip target = EightKClip(&host_.Env(), pixel_type, TargetSamples);
        const PVideoFrame source_frame = source->GetFrame(0, &host_.Env());
        // Files of their own per format: one run may not replace a file it has read.
        const std::string source_file = Path(label + "-source.hist"),
                          target_file = Path(label + "-target.hist");

        host_.Call("WriteHistogram", {source, source_file});
        host_.Call("WriteHistogram", {target, target_file});
        const ChannelHistogram measured = ReadChannelFile(source_file, rgb);
        ExpectNearFractions(measured, CountedFractions(source_frame, rgb), label);

        // Huemimic maps every sample through the curves of the two files.
        const ChannelCurveSet curves = MatchChannelCurves(measured, ReadChannelFile(target_file, rgb));
        const PClip matched = host_.Call("Huemimic", {source, source_file, target_file}).AsClip();
        const PVideoFrame out = matched->GetFrame(0, &host_.Env());
        const int planes[3] = {PLANAR_Y, PLANAR_U, PLANAR_V};
        for (int k = 0; k < (rgb ? 1 : 3); ++k) {
            const std::vector<std::uint8_t> in_bytes = PlaneBytes(source_frame, planes[k]);
            const std::vector<std::uint8_t> out_bytes = PlaneBytes(out, planes[k]);
            ASSERT_EQ(out_bytes.size(), in_bytes.size()) << label;
            EXPECT_EQ(FirstMismatch(in_bytes, out_bytes,
                                    [&](std::size_t i, std::uint8_t in) {
                                        const std::size_t channel = rgb ? i % 4 : static_cast<std::size_t>(k);
                                        return rgb && channel == 3 ? in : curves[channel][in];
                                    }),
                      "none")
                << label << " plane " << k;
        }
    }
}

TEST_F(EightKTest, WritePolarHistogramAndPolarHuemimic) {
    const PClip source = EightKClip(&host_.Env(), VideoInfo::CS_YV12, SourceSamples);
    const PClip target = EightKClip(&host_.Env(), VideoInfo::CS_YV12, TargetSamples);
    const PVideoFrame frame = source->GetFrame(0, &host_.Env());
    host_.Call("WritePolarHistogram", {source, Path("source.polar")});
    host_.Call("WritePolarHistogram", {target, Path("target.polar")});

    const PolarHistogram measured = ReadPolarFile(Path("source.polar"));
    const std::vector<std::uint8_t> y = PlaneBytes(frame, PLANAR_Y);
    const std::vector<std::uint8_t> u = PlaneBytes(frame, PLANAR_U);
    const std::vector<std::uint8_t> v = PlaneBytes(frame, PLANAR_V);
    std::vector<std::uint64_t> pairs(65536, 0);
    for (std::size_t i = 0; i < u.size(); ++i) ++pairs[u[i] * 256u + v[i]];
    for (std::size_t cell = 0; cell < pairs.size(); ++cell) {
        const double expected = static_cast<double>(pairs[cell]) / static_cast<double>(u.size());
        ASSERT_NEAR(measured.chroma.Cells()[cell], expected, expected * 1e-5 + 1e-12) << "cell " << cell;
    }

    const PolarCurveSet curves = MatchPolarCurves(measured, ReadPolarFile(Path("target.polar")));
    const PClip matched =
        host_.Call("PolarHuemimic", {source, Path("source.polar"), Path("target.polar")}).AsClip();
    const PVideoFrame out = matched->GetFrame(0, &host_.Env());
    const std::vector<std::uint8_t> out_y = PlaneBytes(out, PLANAR_Y);
    const std::vector<std::uint8_t> out_u = PlaneBytes(out, PLANAR_U);
    const std::vector<std::uint8_t> out_v = PlaneBytes(out, PLANAR_V);
    ASSERT_EQ(out_y.size(), y.size());
    EXPECT_EQ(FirstMismatch(y, out_y, [&](std::size_t, std::uint8_t in) { return curves.luma[in]; }), "none");
    ASSERT_EQ(out_u.size(), u.size());
    EXPECT_EQ(
        FirstMismatch(u, out_u, [&](std::size_t i, std::uint8_t in) { return curves.chroma[in][v[i]].u; }),
        "none");
    EXPECT_EQ(
        FirstMismatch(v, out_v, [&](std::size_t i, std::uint8_t in) { return curves.chroma[u[i]][in].v; }),
        "none");
}

// Serves the child's frames as fresh copies, as a decoder would, and keeps
// track of the frame numbers asked for and of how many served frames were
// still held by the caller at each request.
class FreshFrames final : public GenericVideoFilter {
public:
    explicit FreshFrames(PClip child) : GenericVideoFilter(std::move(child)) {}
    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        requests_.push_back(n);
        if (last_ && last_->RefCount() > 1) ++still_held_;
        PVideoFrame frame = child->GetFrame(n, env);
        env->MakeWritable(&frame);
        last_ = frame;
        return frame;
    }
    const std::vector<int>& Requests() const { return requests_; }
    int StillHeld() const { return still_held_; }

private:
    std::vector<int> requests_;
    PVideoFrame last_;
    int still_held_ = 0;
};

#if defined(__SANITIZE_ADDRESS__)
#define HUEMIMIC_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HUEMIMIC_UNDER_ASAN 1
#endif
#endif

#if !defined(HUEMIMIC_UNDER_ASAN)
// Peak memory of `run` in a child process, in KiB above what the child held
// when it started; -1 when the child failed.
long PeakGrowthInChild(const std::function<void()>& run) {
    const pid_t child = fork();
    if (child == 0) {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        try {
            run();
        } catch (...) {
            _exit(255);
        }
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        // Reported in MiB through the exit status.
        _exit(static_cast<int>(std::min<long>((after.ru_maxrss - before.ru_maxrss) / 1024, 254)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status) * 1024L;
}
#endif

TEST(LongClipTest, AHundredThousandFramesEveryThousandthHoldOneFrameAtATime) {
    std::vector<int> sampled;
    for (int n = 0; n < 100'000; n += 1000) sampled.push_back(n);
    for (const char* function : {"WriteHistogram", "WritePolarHistogram"}) {
        TestHost host;
        ScratchDirectory scratch;
        const PClip blank =
            host.Call("BlankClip", {}, {{"width", 1920}, {"height", 1080}, {"length", 100'000}}).AsClip();
        auto* fresh = new FreshFrames(blank);
        const PClip clip(fresh);
        const auto measure = [&] { host.Call(function, {clip, scratch.Path("long")}, {{"every", 1000}}); };
#if !defined(HUEMIMIC_UNDER_ASAN)
        // A frame is 3 MiB: 100 frames held would be 300 MiB. The peak grows
        // by at most about 50 MiB (frames in flight, tables, the file's text)
        // whether 10 or 1,000 frames are measured. AddressSanitizer keeps
        // freed memory in quarantine, so the peak means nothing there.
        const long growth = PeakGrowthInChild(measure);
        EXPECT_GE(growth, 0) << function;
        EXPECT_LT(growth, 80 * 1024) << function << ": peak memory grew by " << growth << " KiB";
#endif
        measure();
        EXPECT_EQ(fresh->Requests(), sampled) << function;
        EXPECT_EQ(fresh->StillHeld(), 0) << function;
        EXPECT_TRUE(FileExists(scratch.Path("long"))) << function;
    }
}

}  // namespace
