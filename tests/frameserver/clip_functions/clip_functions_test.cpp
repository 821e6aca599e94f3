#include "frameserver/clip_functions/clip_functions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frameserver/environment/blank_clip.h"
#include "frameserver/environment/clip_description.h"
#include "frameserver/environment/frame_allocation.h"
#include "frameserver/environment/pixel_types.h"
#include "frameserver/script/script_interpreter.h"
#include "tests/support/error_message.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// Every byte of frame n of a clip holds n, so a frame shows where it came from.
PClip NumberedClip(IScriptEnvironment* env, int frames, int pixel_type = VideoInfo::CS_YV12) {
    return PClip(new GeneratedClip(env, MakeVideoInfo(pixel_type, 8, 4, frames), [](int n) {
        return [n](int, int, int) { return static_cast<std::uint8_t>(n); };
    }));
}

class ClipFunctions : public ::testing::Test {
protected:
    ClipFunctions() { RegisterClipFunctions(host_.Env()); }

    // Runs `script` with clips a (10 frames), b (3 frames) and a 4:2:2 one.
    AVSValue Run(const std::string& script) {
        ScriptOptions options;
        options.variables = {
            {"a", AVSValue(NumberedClip(&host_.Env(), 10))},
            {"b", AVSValue(NumberedClip(&host_.Env(), 3))},
            {"small", AVSValue(PClip(new GeneratedClip(
                          &host_.Env(), MakeVideoInfo(VideoInfo::CS_YV12, 4, 4, 10),
                          [](int) { return [](int, int, int) -> std::uint8_t { return 0; }; })))},
            {"rgb", AVSValue(NumberedClip(&host_.Env(), 10, VideoInfo::CS_BGR32))}};
        return RunScriptText(host_.Env(), "test.avs", script, options);
    }

    // The source frame behind each frame of the script's clip.
    std::vector<int> Frames(const std::string& script) {
        const PClip clip = Run(script).AsClip();
        std::vector<int> frames;
        for (int n = 0; n < clip->GetVideoInfo().num_frames; ++n)
            frames.push_back(clip->GetFrame(n, &host_.Env())->GetReadPtr()[0]);
        return frames;
    }

    TestHost host_;
};

// AviSynth+'s rules (edit.cpp, field.cpp), frame by frame, on a clip of 10
// frames a and one of 3 frames b.
TEST_F(ClipFunctions, PickFramesByAviSynthPlusRules) {
    struct Case {
        const char* script;
        std::vector<int> frames;
    };
    const Case cases[] = {
        {"a.Trim(3, 5)", {3, 4, 5}},
        {"a.Trim(7, 0)", {7, 8, 9}},                         // 0: to the end
        {"a.Trim(2, -3)", {2, 3, 4}},                        // negative: a length
        {"a.Trim(8, 20)", {8, 9}},                           // past the end: to the end
        {"a.Trim(-4, 1)", {0, 1}},                           // first is clamped
        {"a.Trim(30, 0)", {9}},                              // ... to the last frame
        {"a.Trim(6, 2)", {6}},                               // last before first: one frame
        {"a.Trim(4, length=2)", {4, 5}},                     //
        {"a.Trim(8, length=5)", {8, 9}},                     //
        {"a.Trim(4, length=0)", {}},                         // no frames
        {"a.Trim(4, end=6)", {4, 5, 6}},                     //
        {"a.Trim(4, end=4)", {4}},                           //
        {"a.Trim(4, end=40)", {4, 5, 6, 7, 8, 9}},           //
        {"a.Trim(2, 4, pad=false, cache=true)", {2, 3, 4}},  // taken, ignored
        {"a.Reverse()", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},     //
        {"b.Loop(2)", {0, 1, 2, 0, 1, 2}},                   //
        {"b.Loop(3, 1, 1)", {0, 1, 1, 1, 2}},                //
        {"b.Loop(0, 1, 1)", {0, 2}},                         // times=0 drops them
        {"b.Loop(2, 1, 40)", {0, 1, 2, 1, 2}},               // end clamped
        {"b.Loop(1)", {0, 1, 2}},                            //
        {"a.SelectEvery(3)", {0, 3, 6, 9}},                  //
        {"a.SelectEvery(4, 1)", {1, 5, 9}},                  //
        {"a.SelectEvery(4, 3, 0)", {3, 0, 7, 4, 9, 8}},      // a cycle in the order given; a short
                                                             // selection repeats the last frame
        {"a.SelectEvery(5, 0, 0, 4)", {0, 0, 4, 5, 5, 9}},   //
        {"a.SelectEvery(4, -1)", {0, 3, 7}},                 // before the first: the first
        {"a.SelectEvery(4, 6)", {6}},                        // an offset past the cycle
        // AviSynth+ counts the frames of the offsets one by one and interleaves
        // them: offset 9 selects one frame, 8 two, so four frames come out.
        {"SelectEvery(a, 1, 9, 8)", {9, 8, 9, 9}},
        {"b + b", {0, 1, 2, 0, 1, 2}},                               //
        {"b ++ b.Reverse() + b.Trim(1, 1)", {0, 1, 2, 2, 1, 0, 1}},  //
        {"UnalignedSplice(b, b.Trim(2, 2), b)", {0, 1, 2, 2, 0, 1, 2}},
        {"AlignedSplice(b.Trim(0, length=0), b)", {0, 1, 2}},
        {"a.Trim(2, 3) + a.Trim(0, length=0) + a.Trim(9, 0)", {2, 3, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Frames(c.script), c.frames);
    }
}

TEST_F(ClipFunctions, LoopsForeverUpToTenMillionFrames) {
    const PClip looped = Run("b.Loop()").AsClip();
    ASSERT_EQ(looped->GetVideoInfo().num_frames, kLoopForeverFrames);
    EXPECT_EQ(looped->GetFrame(kLoopForeverFrames - 1, &host_.Env())->GetReadPtr()[0],
              (kLoopForeverFrames - 1) % 3);
    // The head before start stays; the loop runs from start to the end.
    const PClip tail = Run("a.Loop(-1, 8, 9)").AsClip();
    ASSERT_EQ(tail->GetVideoInfo().num_frames, kLoopForeverFrames);
    for (const int n : {0, 7, 8, 9, 10, 11, 1000001})
        EXPECT_EQ(tail->GetFrame(n, &host_.Env())->GetReadPtr()[0], n < 8 ? n : 8 + (n - 8) % 2) << n;
}

// Frame numbers outside the clip are clamped, as AviSynth+'s caches clamp
// them, and parity follows the frame that is shown.
TEST_F(ClipFunctions, ClampFrameNumbersOutsideTheClip) {
    for (const char* script :
         {"a.Trim(2, 4)", "a.SelectEvery(3, 1)", "a.Reverse()", "b + b", "a.Loop(2, 1, 2)"}) {
        SCOPED_TRACE(script);
        const PClip clip = Run(script).AsClip();
        const int last = clip->GetVideoInfo().num_frames - 1;
        EXPECT_EQ(clip->GetFrame(-5, &host_.Env())->GetReadPtr()[0],
                  clip->GetFrame(0, &host_.Env())->GetReadPtr()[0]);
        EXPECT_EQ(clip->GetFrame(last + 7, &host_.Env())->GetReadPtr()[0],
                  clip->GetFrame(last, &host_.Env())->GetReadPtr()[0]);
    }
}

TEST_F(ClipFunctions, KeepFrameRatesAsAviSynthPlusComputesThem) {
    struct Case {
        const char* script;
        unsigned numerator, denominator;
    };
    // a is 25/1.
    const Case cases[] = {
        {"a.Trim(1, 2)", 25, 1},
        {"a.SelectEvery(2)", 25, 2},
        {"a.SelectEvery(5, 0, 1)", 10, 1},
        {"a.SelectEvery(4, 0, 1, 2, 3)", 25, 1},
        {"a.Loop(3)", 25, 1},
        {"a + a", 25, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const VideoInfo vi = Run(c.script).AsClip()->GetVideoInfo();
        EXPECT_EQ(vi.fps_numerator, c.numerator);
        EXPECT_EQ(vi.fps_denominator, c.denominator);
    }
}

// Each refusal names the function, what is wrong and the clips concerned.
TEST_F(ClipFunctions, RefuseBadArgumentsNamingTheFunction) {
    struct Case {
        const char* script;
        std::string message;
    };
    const std::string a = "8x4 YV12, 25/1 fps, 10 frames";
    const Case cases[] = {
        {"a.Trim(2)", "test.avs:1:3: Trim: give the last frame, length= or end="},
        {"a.Trim(2, 3, length=2)", "test.avs:1:3: Trim: give one of the last frame, length= and end=, not 2"},
        {"a.Trim(2, length=-1)", "test.avs:1:3: Trim: length must not be negative, not -1"},
        {"a.Trim(5, end=4)", "test.avs:1:3: Trim: end=4 is before the first frame 5"},
        {"a.Trim(0, length=0).Trim(0, 0)",
         "test.avs:1:21: Trim: the clip has no frames (8x4 YV12, 25/1 fps, 0 frames)"},
        {"a.Trim(0, length=0).Loop(2)",
         "test.avs:1:21: Loop: the clip has no frames (8x4 YV12, 25/1 fps, 0 frames)"},
        {"a.Loop(300000000)",
         "test.avs:1:3: Loop: the result would have 3000000000 frames, more than 2147483647"},
        {"a.SelectEvery(0)", "test.avs:1:3: SelectEvery: step must be above 0, not 0"},
        {"a.SelectEvery(-2, 1)", "test.avs:1:3: SelectEvery: step must be above 0, not -2"},
        {"a.SelectEvery(2, 0, 10)", "test.avs:1:3: SelectEvery: offset 10 is past the last frame of " + a},
        {"a.SelectEvery(2, 0, \"1\")", "test.avs:1:3: SelectEvery: argument 4 must be an int, not a string"},
        {"a + small", "test.avs:1:3: UnalignedSplice: the clips' frame sizes differ: clip 1 is " + a +
                          ", clip 2 is 4x4 YV12, 25/1 fps, 10 frames"},
        {"a ++ rgb", "test.avs:1:3: AlignedSplice: the clips' formats differ: clip 1 is " + a +
                         ", clip 2 is 8x4 RGB32, 25/1 fps, 10 frames"},
        {"UnalignedSplice(a, a, a.SelectEvery(2))",
         "test.avs:1:1: UnalignedSplice: the clips' frame rates differ: clip 1 is " + a +
             ", clip 3 is 8x4 YV12, 25/2 fps, 5 frames"},
        {"UnalignedSplice(a)", "test.avs:1:1: UnalignedSplice: missing argument 2 (a clip)"},
        {"a + 1", "test.avs:1:3: '+' needs two clips, two numbers or two strings, not a clip and an int"},
        {"a ++ 1", "test.avs:1:3: '++' needs two clips, not a clip and an int"},
        {"a - a", "test.avs:1:3: '-' needs two numbers, not a clip and a clip"},
        {"a.Crop(-2, 0, 0, 0)",
         "test.avs:1:3: Crop: left and top must not be negative: Crop(-2, 0, 0, 0) of " + a},
        {"a.Crop(0, 0, -8, 0)",
         "test.avs:1:3: Crop: nothing is left of the picture: Crop(0, 0, -8, 0) of " + a},
        {"a.Crop(0, 2, 0, 4)",
         "test.avs:1:3: Crop: the area reaches past the picture (a crop cannot enlarge or "
         "shift it): Crop(0, 2, 0, 4) of " +
             a},
        {"a.Crop(1, 0, 2, 2)",
         "test.avs:1:3: Crop: YV12 can only be cropped by multiples of 2 across (left and "
         "width): Crop(1, 0, 2, 2) of " +
             a},
        {"a.Crop(0, 0, 0, -1)",
         "test.avs:1:3: Crop: YV12 can only be cropped by multiples of 2 down (top and "
         "height): Crop(0, 0, 0, -1) of " +
             a},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorMessageOf<ScriptError>([&] { Run(c.script); }), c.message) << c.script;
    }
}

// A source whose frames are all one buffer (BlankClip serves one frame for
// every number): byte (x, y) of plane p holds a value that no neighbour
// holds, at every pixel type.
PClip PositionedClip(IScriptEnvironment* env, const VideoInfo& vi) {
    return PClip(new BlankClip(vi, MakeFrame(env, vi, [](int plane, int x, int y) {
                                   return static_cast<std::uint8_t>(x * 7 + y * 13 + plane * 29);
                               })));
}

// Crop shows the clip's frame at an offset, in every plane by its own
// subsampling, without copying it; the chroma grid of the layout is kept.
TEST_F(ClipFunctions, CropsEveryLayoutAsAViewOfTheFrame) {
    struct Case {
        const char* pixel_type;
        int across, down;  // the crop grid
    };
    const Case cases[] = {
        {"YV12", 2, 2},      {"I420", 2, 2},      {"YV16", 2, 1},  {"YV24", 1, 1},   {"YUV420P10", 2, 2},
        {"YUV422P16", 2, 1}, {"YUV444P12", 1, 1}, {"RGBP8", 1, 1}, {"RGBP14", 1, 1}, {"Y8", 1, 1},
        {"Y16", 1, 1},       {"RGB32", 1, 1},     {"YUY2", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixel_type);
        const int pixel_type = PixelTypeFromName(c.pixel_type);
        ASSERT_NE(pixel_type, VideoInfo::CS_UNKNOWN);
        const VideoInfo vi = MakeVideoInfo(pixel_type, 20, 12, 1);
        const PClip source = PositionedClip(&host_.Env(), vi);
        const int left = 2 * c.across, top = 2 * c.down;
        const PClip cropped =
            host_.Call("Crop", {AVSValue(source), left, top, -2 * c.across, -2 * c.down}).AsClip();
        const VideoInfo& out = cropped->GetVideoInfo();
        EXPECT_EQ(out.width, 20 - 4 * c.across);
        EXPECT_EQ(out.height, 12 - 4 * c.down);
        const PVideoFrame whole = source->GetFrame(0, &host_.Env());
        const PVideoFrame frame = cropped->GetFrame(0, &host_.Env());
        EXPECT_TRUE(frame->Buffer() == whole->Buffer()) << "copied";
        const FramePlanes planes = PlanesOf(vi);
        for (int p = 0; p < planes.count; ++p) {
            const int plane = planes.ids[p];
            SCOPED_TRACE(plane);
            const bool chroma = plane == PLANAR_U || plane == PLANAR_V;
            const int shift_x = chroma ? vi.GetPlaneWidthSubsampling(plane) : 0;
            const int shift_y = chroma ? vi.GetPlaneHeightSubsampling(plane) : 0;
            ASSERT_EQ(frame->GetRowSize(plane), out.RowSize(plane));
            ASSERT_EQ(frame->GetHeight(plane), out.PlaneHeight(plane));
            const int skip_x = (left >> shift_x) * vi.BytesPerPixel(), skip_y = top >> shift_y;
            for (int y = 0; y < frame->GetHeight(plane); ++y) {
                for (int x = 0; x < frame->GetRowSize(plane); ++x) {
                    ASSERT_EQ(frame->GetReadPtr(plane)[y * frame->GetPitch(plane) + x],
                              whole->GetReadPtr(plane)[(y + skip_y) * whole->GetPitch(plane) + x + skip_x])
                        << x << ", " << y;
                }
            }
        }
        // One step off the grid is refused where the layout has one.
        const bool refused_across = c.across > 1, refused_down = c.down > 1;
        for (const auto& [args, refused] :
             {std::pair{std::vector<AVSValue>{AVSValue(source), 1, 0, 0, 0}, refused_across},
              std::pair{std::vector<AVSValue>{AVSValue(source), 0, 1, 0, 0}, refused_down}}) {
            std::string error;
            AVSValue result;
            try {
                host_.Env().Call("Crop", args);
            } catch (const AvisynthError& e) {
                error = e.what();
            }
            EXPECT_EQ(!error.empty(), refused) << error;
        }
    }
}

// A filter that changes a cropped frame in place may: the view is the
// frame's only holder, and the clip's own frame stays as it was.
TEST_F(ClipFunctions, CroppedFramesAreWritableOnlyWhenUnshared) {
    const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_YV12, 16, 8, 2);
    const PClip shared = PositionedClip(&host_.Env(), vi);
    PVideoFrame view = host_.Call("Crop", {AVSValue(shared), 2, 2, 8, 4}).AsClip()->GetFrame(0, &host_.Env());
    EXPECT_FALSE(view->IsWritable());
    const PVideoFrame original = shared->GetFrame(0, &host_.Env());
    const std::uint8_t before = original->GetReadPtr()[2 * original->GetPitch() + 2];
    EXPECT_EQ(view->GetReadPtr()[0], before);
    host_.Env().MakeWritable(&view);
    view->GetWritePtr()[0] = static_cast<std::uint8_t>(before + 1);
    EXPECT_EQ(original->GetReadPtr()[2 * original->GetPitch() + 2], before);

    const PClip fresh = NumberedClip(&host_.Env(), 2);
    const PVideoFrame own =
        host_.Call("Crop", {AVSValue(fresh), 2, 2, 4, 2}).AsClip()->GetFrame(1, &host_.Env());
    EXPECT_TRUE(own->IsWritable());
}

// A source with a description, whose frames tell their number.
class DescribedNumbers final : public IClip, public DescribedClip {
public:
    DescribedNumbers(IScriptEnvironment* env, int frames, VideoDescription description)
        : numbers_(NumberedClip(env, frames)), description_(std::move(description)) {}
    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override { return numbers_->GetFrame(n, env); }
    bool GetParity(int n) override { return n % 2 == 0; }
    void GetAudio(void*, std::int64_t, std::int64_t, IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override {}
    const VideoInfo& GetVideoInfo() override { return numbers_->GetVideoInfo(); }
    const VideoDescription& Description() const override { return description_; }

private:
    PClip numbers_;
    VideoDescription description_;
};

// The tags that still hold are kept: a stream of mixed interlacing keeps
// each frame's own tag under its new number, parity follows the frame, and
// a splice keeps only what its clips agree on.
TEST_F(ClipFunctions, KeepTheTagsThatStillHold) {
    auto tags = std::make_shared<FrameInterlacing>(6);
    for (int n = 0; n < 6; ++n) tags->Set(n, n % 2 ? "tii" : "bii");
    const VideoDescription mixed{'m', ColourRange::kFull, "420mpeg2", 4, 3, tags};
    const PClip m(new DescribedNumbers(&host_.Env(), 6, mixed));
    const PClip p(
        new DescribedNumbers(&host_.Env(), 6, {'p', ColourRange::kFull, "420mpeg2", 4, 3, nullptr}));
    const PClip limited(
        new DescribedNumbers(&host_.Env(), 6, {'p', ColourRange::kLimited, "420mpeg2", 1, 1, nullptr}));
    const PClip top(
        new DescribedNumbers(&host_.Env(), 2, {'t', ColourRange::kFull, "420mpeg2", 4, 3, nullptr}));
    const PClip unknown(
        new DescribedNumbers(&host_.Env(), 2, {'?', ColourRange::kFull, "420mpeg2", 4, 3, nullptr}));
    ScriptOptions options;
    options.variables = {{"m", AVSValue(m)},
                         {"p", AVSValue(p)},
                         {"limited", AVSValue(limited)},
                         {"top", AVSValue(top)},
                         {"unknown", AVSValue(unknown)}};
    struct Case {
        const char* script;
        std::string shown;  // interlacing, range, siting, aspect, then each frame's tag
    };
    const Case cases[] = {
        {"m.Trim(1, 3)", "m 2 420mpeg2 4:3 tii bii tii"},
        {"m.SelectEvery(3, 2, 1)", "m 2 420mpeg2 4:3 bii tii tii bii"},
        {"m.Reverse()", "m 2 420mpeg2 4:3 tii bii tii bii tii bii"},
        {"m.Crop(2, 0, 4, 2).Trim(4, 5)", "m 2 420mpeg2 4:3 bii tii"},
        {"m.Trim(4, 5) + m.Trim(0, -1)", "m 2 420mpeg2 4:3 bii tii bii"},
        {"p.Loop(2, 0, 1).Trim(0, 2)", "p 2 420mpeg2 4:3"},
        {"p + limited", "p 0 420mpeg2 0:0"},
        {"m.Trim(0, -1) + p.Trim(0, -1) + m.Trim(3, -1) + top", "m 2 420mpeg2 4:3 bii 1pp tii tii tii"},
        {"p ++ unknown", "? 2 420mpeg2 4:3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const PClip clip = RunScriptText(host_.Env(), "test.avs", c.script, options).AsClip();
        const VideoDescription d = DescriptionOf(*clip);
        std::string shown = std::string(1, d.interlacing) + " " + std::to_string(static_cast<int>(d.range)) +
                            " " + d.chroma_siting + " " + std::to_string(d.aspect_numerator) + ":" +
                            std::to_string(d.aspect_denominator);
        for (int n = 0; d.frame_interlacing && n < clip->GetVideoInfo().num_frames; ++n)
            shown += " " + d.frame_interlacing->Get(n);
        EXPECT_EQ(shown, c.shown);
    }
    // Parity is the shown frame's: the source's is true on even frames.
    const PClip trimmed = RunScriptText(host_.Env(), "test.avs", "m.Trim(1, 0)", options).AsClip();
    EXPECT_FALSE(trimmed->GetParity(0));
    EXPECT_TRUE(trimmed->GetParity(1));
}

}  // namespace
