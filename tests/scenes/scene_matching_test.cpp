// Per-scene matching: one scene is the ordinary match, each scene of a file
// is matched as the ordinary match of its own histograms, strength blends,
// and targets that do not fit are refused naming what is wrong.
#include "scenes/scene_matching.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "histogram/normalise_table.h"
#include "matching/deep_match_curve.h"
#include "matching/match_curve.h"
#include "matching/strength.h"
#include "tests/scenes/print_scene.h"

namespace {

// A channel histogram at `bits` with its mass around `centre` (0 to 1),
// wider with `spread`.
HistogramFile Channels(int bits, double centre, double spread) {
    DeepChannelHistogram histogram{bits, {}};
    const std::size_t levels = LevelCount(bits);
    for (std::size_t k = 0; k < 3; ++k) {
        LevelDistribution counts(levels);
        for (std::size_t v = 0; v < levels; ++v) {
            // Channel k peaks at centre - 0.05 * k, so the three channels differ and a mix-up
            // between them shows. With centre 0.6 the peaks lie at 0.6, 0.55 and 0.5 of the range.
            const double x = static_cast<double>(v) / static_cast<double>(levels - 1) - centre + 0.05 * k;
            // The bell falls to 1/e at a distance of `spread` from its peak. The added 1e-4 keeps
            // mass on the far levels, where the exponential alone is practically zero, so no level
            // is empty.
            counts[v] = std::exp(-x * x / (spread * spread)) + 1e-4;
        }
        histogram.channels[k] = NormaliseLevels(counts);
    }
    return {HistogramFileKind::kYUVChannel, histogram};
}

// A polar histogram whose luma is the first channel of Channels() at spread 0.2 and whose chroma
// is one block of 21 U values by 30 V values. The chroma table is 256 by 256 whatever `bits` is,
// so `u_at` is on the 8-bit scale and must lie from 10 to 245 to keep the loop inside the table.
HistogramFile Polar(int bits, double centre, int u_at) {
    DeepPolarHistogram histogram{bits, Channels(bits, centre, 0.2).Channels().channels[0], {}};
    ChromaTable chroma;
    for (int u = u_at - 10; u <= u_at + 10; ++u) {
        for (int v = 110; v < 140; ++v)
            chroma[static_cast<std::size_t>(u)][static_cast<std::size_t>(v)] = 1.0 + u % 3;
    }
    histogram.chroma = NormaliseTable(std::move(chroma));
    return {HistogramFileKind::kPolar, histogram};
}

// The text of a scene file, scene k paired with histogram k. `histograms` may be longer than
// `scenes`, and the rest is then left out; it must not be shorter, as the index is not checked.
std::string File(const SceneList& scenes, const std::vector<HistogramFile>& histograms) {
    std::ostringstream out;
    SceneHistogramWriter writer(out);
    for (std::size_t k = 0; k < scenes.size(); ++k) writer.Write({scenes[k], histograms[k]});
    return out.str();
}

// The histograms as a reader gives them back from the file (to the digits
// printed), which is what the scene matching matches.
std::vector<HistogramFile> AsRead(const SceneList& scenes, const std::vector<HistogramFile>& histograms) {
    // The exact comparisons of curves in the tests rely on this round trip: curves made from the
    // unrounded histograms could differ.
    std::istringstream in(File(scenes, histograms));
    std::vector<HistogramFile> read;
    for (SceneHistogram& block : ReadSceneHistograms(in)) read.push_back(std::move(block.histogram));
    return read;
}

// Turns the outcome of a call into one string, so a call that should have been refused and was not
// shows up as "(matched)". The type of the exception is not told apart.
std::string RefusalOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(matched)";
}

// The one scene 0-99 of a file holding `written`, matched by `match` to
// `target` over 100 frames at full strength, with the histogram the reader
// gives back for that scene.
template <typename SceneMatch>
auto MatchTheOneScene(const HistogramFile& written, const HistogramFile& target, const SceneMatch& match) {
    std::istringstream file(File({{0, 99}}, {written}));
    SceneHistogramReader reader(file);
    // The target is the second member of SceneMatchTarget, one histogram for the whole clip; the
    // first, a reader of the target's own scenes, stays null. `target` is passed by address, so it
    // has to outlive the call.
    auto curves = match(reader, SceneMatchTarget{nullptr, &target}, 100, 1.0);
    return std::pair{AsRead({{0, 99}}, {written})[0], std::move(curves)};
}

TEST(SceneMatchingTest, OneSceneMatchedToAFileIsTheOrdinaryMatch) {
    // Both depths are run because 8 bits promises more: the result must also equal that of the
    // 8-bit matchers, and the polar curves carry no radius scales.
    for (const int bits : {8, 10}) {
        SCOPED_TRACE(bits);
        const HistogramFile target = Channels(bits, 0.4, 0.3);
        const auto [source, curves] =
            MatchTheOneScene(Channels(bits, 0.6, 0.15), target, MatchSceneChannelCurves);
        ASSERT_EQ(curves.curves.size(), 1u);
        const DeepChannelCurveSet ordinary = MatchDeepChannelCurves(source.Channels(), target.Channels());
        EXPECT_EQ(curves.curves[0].curves, ordinary.curves);
        EXPECT_EQ(curves.ForFrame(57).curves, ordinary.curves);
        if (bits == 8) {
            const ChannelCurveSet eight =
                MatchChannelCurves(EightBitFromDeep(source.Channels()), EightBitFromDeep(target.Channels()));
            for (std::size_t k = 0; k < 3; ++k) {
                EXPECT_EQ(curves.curves[0].curves[k], DeepCurve(eight[k].begin(), eight[k].end()));
            }
        }

        const HistogramFile polar_target = Polar(bits, 0.3, 170);
        const auto [polar_source, polar] =
            MatchTheOneScene(Polar(bits, 0.6, 90), polar_target, MatchScenePolarCurves);
        ASSERT_EQ(polar.curves.size(), 1u);
        const DeepPolarCurveSet expected = MatchDeepPolarCurves(polar_source.Polar(), polar_target.Polar());
        EXPECT_EQ(polar.curves[0].luma, expected.luma);
        EXPECT_EQ(polar.curves[0].chroma, expected.chroma);
        EXPECT_EQ(polar.curves[0].radius_scales.empty(), bits == 8);
        if (bits > 8) {
            // An ASSERT, since the loop below runs to the expected size and would read past the
            // end of a shorter list.
            ASSERT_EQ(polar.curves[0].radius_scales.size(), expected.radius_scales.size());
            for (std::size_t k = 0; k < expected.radius_scales.size(); ++k) {
                EXPECT_EQ(polar.curves[0].radius_scales[k].scale, expected.radius_scales[k].scale);
            }
        }
        if (bits == 8) {
            const PolarCurveSet eight = MatchPolarCurves(EightBitFromDeep(polar_source.Polar()),
                                                         EightBitFromDeep(polar_target.Polar()));
            EXPECT_EQ(polar.curves[0].chroma, eight.chroma);
            EXPECT_EQ(polar.curves[0].luma, DeepCurve(eight.luma.begin(), eight.luma.end()));
        }
    }
}

// Scenes are paired by their place in the list, not by frame: source scene 20-34 goes with target
// scene 25-30. The target's scenes end at frame 80 though the clip has 60 frames, so only the
// source's scenes have to fit the clip.
TEST(SceneMatchingTest, EachSceneIsMatchedAsItsOwnHistograms) {
    const SceneList scenes = {{0, 19}, {20, 34}, {35, 59}};
    const std::vector<HistogramFile> source_written = {Channels(8, 0.7, 0.1), Channels(8, 0.3, 0.2),
                                                       Channels(8, 0.5, 0.4)};
    const std::vector<HistogramFile> source = AsRead(scenes, source_written);
    // The target's scenes are offset, as in another edit.
    const SceneList target_scenes = {{0, 24}, {25, 30}, {31, 80}};
    const std::vector<HistogramFile> target_written = {Channels(8, 0.5, 0.2), Channels(8, 0.5, 0.1),
                                                       Channels(8, 0.2, 0.3)};
    const std::vector<HistogramFile> target = AsRead(target_scenes, target_written);
    for (const bool itself : {false, true}) {
        SCOPED_TRACE(itself ? "matched to itself" : "matched to another file");
        std::istringstream source_file(File(scenes, source_written));
        // A file matched to itself still gets a second stream and reader over the same text, so
        // that reading the target does not move the source's position.
        std::istringstream target_file(itself ? File(scenes, source_written)
                                              : File(target_scenes, target_written));
        SceneHistogramReader source_reader(source_file), target_reader(target_file);
        const auto curves = MatchSceneChannelCurves(source_reader, {&target_reader, nullptr}, 60, 1.0);
        ASSERT_EQ(curves.curves.size(), 3u);
        EXPECT_EQ(curves.lookup.Scenes(), scenes);
        for (std::size_t k = 0; k < 3; ++k) {
            const auto& goal = itself ? source[k] : target[k];
            EXPECT_EQ(curves.curves[k].curves,
                      MatchDeepChannelCurves(source[k].Channels(), goal.Channels()).curves);
            // The first and last frame of a scene are where a lookup that is off by one would
            // return a neighbour's curves.
            EXPECT_EQ(curves.ForFrame(scenes[k].first).curves, curves.curves[k].curves);
            EXPECT_EQ(curves.ForFrame(scenes[k].last).curves, curves.curves[k].curves);
        }
    }
}

TEST(SceneMatchingTest, StrengthMovesEveryScenesCurvesFromTheIdentity) {
    const SceneList scenes = {{0, 9}, {10, 19}};
    const std::vector<HistogramFile> source_written = {Polar(8, 0.7, 80), Polar(8, 0.2, 180)};
    const std::vector<HistogramFile> source = AsRead(scenes, source_written);
    const HistogramFile target = Polar(8, 0.5, 128);
    for (const double strength : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(strength);
        std::istringstream file(File(scenes, source_written));
        SceneHistogramReader reader(file);
        const auto curves = MatchScenePolarCurves(reader, {nullptr, &target}, 20, strength);
        for (std::size_t k = 0; k < 2; ++k) {
            const DeepPolarCurveSet expected =
                BlendWithIdentity(MatchDeepPolarCurves(source[k].Polar(), target.Polar()), strength);
            EXPECT_EQ(curves.curves[k].luma, expected.luma);
            EXPECT_EQ(curves.curves[k].chroma, expected.chroma);
            // At strength 0 each level maps to itself. This is checked against v directly, so it
            // does not rest on BlendWithIdentity, which made the expected curves above.
            if (strength == 0.0) {
                for (std::size_t v = 0; v < 256; ++v) EXPECT_EQ(curves.curves[k].luma[v], v);
            }
        }
    }
}

TEST(SceneMatchingTest, TargetsAndClipsThatDoNotFitAreRefused) {
    const SceneList three = {{0, 9}, {10, 19}, {20, 29}};
    const std::vector<HistogramFile> channels(3, Channels(8, 0.5, 0.2));
    const HistogramFile polar = Polar(8, 0.5, 100);
    // Matches two texts and returns the refusal. When `histogram` is set it is the target and the
    // reader's pointer is null, so `target_text` plays no part in the matching and may be empty.
    const auto match = [&](const std::string& source_text, const std::string& target_text, int frames,
                           const HistogramFile* histogram = nullptr, double strength = 1.0) {
        return RefusalOf([&] {
            std::istringstream source_file(source_text), target_file(target_text);
            SceneHistogramReader source(source_file), target(target_file);
            MatchSceneChannelCurves(source, {histogram ? nullptr : &target, histogram}, frames, strength);
        });
    };
    const std::string source = File(three, channels);
    struct Case {
        const char* name;
        std::string refusal, expected;
    };
    // The matches run while this list is built, and the loop below only compares the stored
    // strings. `source` covers frames 0 to 29, so 30 frames fit, 31 leave frame 30 without a
    // scene, and 25 end at frame 24, inside the third scene.
    const std::vector<Case> cases = {
        {"fewer target scenes", match(source, File({{0, 9}, {10, 40}}, channels), 30),
         "the source has 3 scenes, the target 2"},
        {"more target scenes",
         match(source, File({{0, 1}, {2, 3}, {4, 5}, {6, 7}}, std::vector(4, channels[0])), 30),
         "the source has 3 scenes, the target 4"},
        {"a clip longer than the scenes", match(source, source, 31),
         "the scenes end at frame 29 of a clip of 31 frames: frame 30 is not covered"},
        {"a clip shorter than the scenes", match(source, source, 25),
         "scene 3 (20 29) goes past the clip's last frame 24"},
        {"a polar target", match(source, "", 30, &polar),
         "the target is a polar histogram file, not a channel one"},
        {"a strength past 1", match(source, source, 30, nullptr, 1.5),
         "MatchSceneCurves: strength must be from 0 to 1, not 1.5"},
        {"a malformed target", match(source, "scene 0 9\n", 30), "line 2: expected label Y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With start 0, rfind can match only at the beginning of the string, so `expected` is a
        // prefix: the message may go on after it but not begin with something else.
        EXPECT_EQ(c.refusal.rfind(c.expected, 0), 0u) << c.refusal;
    }
}

TEST(SceneMatchingTest, LookupGivesEachFrameItsScene) {
    const SceneLookup lookup({{0, 0}, {1, 11}, {12, 12}, {13, 99}});
    // These are each scene's first and last frames. {0, 0} and {12, 12} hold a single frame, so
    // the neighbouring frames 11, 12 and 13 fall into three different scenes.
    const std::vector<std::pair<int, std::size_t>> cases = {{0, 0},  {1, 1},  {11, 1},
                                                            {12, 2}, {13, 3}, {99, 3}};
    for (const auto& [frame, scene] : cases) EXPECT_EQ(lookup.SceneOf(frame), scene) << frame;
    // A frame outside 0 to 99 has no scene and throws, rather than being given the nearest one.
    EXPECT_THROW(lookup.SceneOf(100), std::out_of_range);
    EXPECT_THROW(lookup.SceneOf(-1), std::out_of_range);
}

}  // namespace
