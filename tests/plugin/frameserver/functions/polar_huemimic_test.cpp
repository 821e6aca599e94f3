/*
 * Checks PolarHuemimic, which matches a clip's luma and its chroma radius, the distance of a (U,
 * V) pair from (128, 128), to a target histogram. The fixture tests write two synthetic histograms
 * to files and compare the filter's frames with those of YV12ApplyPolarCurves, given curves
 * matched from the same files, or compare error texts. The script tests go the whole way instead:
 * a script measures clips with WritePolarHistogram, matches them, and the output is judged by its
 * cumulative distributions or by unchanged chroma bytes.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frameserver/script/script_interpreter.h"
#include "histogram/polar_histogram_file.h"
#include "matching/polar_matching.h"
#include "plugin/frameserver/filters/yv12_apply_polar_curves.h"
#include "tests/support/format_refusals.h"
#include "tests/support/input_error.h"
#include "tests/support/polar_file_text.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// A polar histogram with its luma in [luma_low, luma_high] and its chroma in
// the ring of radii [inner, outer], both uneven.
PolarHistogram SampleHistogram(int luma_low, int luma_high, double inner, double outer) {
    // Both ranges must contain at least one level or cell, since an empty one would leave a sum of
    // 0 to divide by.
    Distribution luma{};
    double luma_sum = 0.0;
    // Assignments group from the right, so the weight is stored in luma[y] first and then added to
    // the sum. Weights run from 1 to 7: level 20 gets 1 + 20 % 7 = 7. Dividing by the sum
    // afterwards makes the entries add up to 1.
    for (int y = luma_low; y <= luma_high; ++y) luma_sum += luma[y] = 1.0 + (y % 7);
    for (double& value : luma) value /= luma_sum;
    ChromaTable chroma;
    double chroma_sum = 0.0;
    for (int u = 0; u < 256; ++u) {
        for (int v = 0; v < 256; ++v) {
            const double radius = std::hypot(u - 128, v - 128);
            // Both bounds are inclusive, and an inner radius of 0 takes in grey itself. With an
            // outer radius of 14, the pair (138, 137) at radius 13.45 is inside and (138, 138) at
            // 14.14 is not.
            if (radius >= inner && radius <= outer) chroma_sum += chroma[u][v] = 1.0 + ((u * 3 + v) % 5);
        }
    }
    for (double& value : chroma.Cells()) value /= chroma_sum;
    return PolarHistogram(luma, chroma);
}

void WritePolarFile(const std::string& path, const PolarHistogram& histogram) {
    // The stream closes when the function returns, which flushes it, so the file is complete
    // before a filter opens it.
    std::ofstream out(path);
    WritePolarHistogramFile(out, histogram);
}

// Luma stays in 20-99, U in 118-138 and V in 120-136, so no pair lies further from grey than
// hypot(10, 8), about 12.8. That fits the source histogram written in SetUp, with luma 20-100 and
// radii up to 14; a wider pattern would hold samples the source does not cover.
SampleFunction Content() {
    return [](int plane, int x, int y) -> std::uint8_t {
        switch (plane) {
            case PLANAR_U:
                return static_cast<std::uint8_t>(128 + (x % 21) - 10);
            case PLANAR_V:
                return static_cast<std::uint8_t>(128 + (y % 17) - 8);
            default:
                return static_cast<std::uint8_t>(20 + (x * 3 + y) % 80);
        }
    };
}

struct Planes {
    std::vector<std::uint8_t> y, u, v;
    bool operator==(const Planes&) const = default;
};

Planes PlanesOf(const PVideoFrame& frame) {
    return {PlaneBytes(frame, PLANAR_Y), PlaneBytes(frame, PLANAR_U), PlaneBytes(frame, PLANAR_V)};
}

class PolarHuemimicTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The source is dark and pale, the target brighter with a ring of radii 20-60 that leaves
        // grey out. The two have to differ in both luma and radius, or a set flag would change
        // nothing and the tests could not tell it from a clear one.
        WritePolarFile(source_path, SampleHistogram(20, 100, 0, 14));
        WritePolarFile(target_path, SampleHistogram(60, 230, 20, 60));
        clip = MakeClip(&host.Env(), MakeVideoInfo(VideoInfo::CS_YV12, 64, 32, 2), Content());
    }

    // Takes an AVSValue so that it serves both the result of a host call and a PClip, which
    // converts to one.
    Planes FrameOf(const AVSValue& value, int n = 0) {
        return PlanesOf(value.AsClip()->GetFrame(n, &host.Env()));
    }

    // The frame that YV12ApplyPolarCurves gives with the curves matched from
    // the two files (as read back) and the given flags.
    Planes Expected(const std::string& first, const std::string& second, PolarFlags flags) {
        PClip filter(new YV12ApplyPolarCurves(
            clip, MatchPolarCurves(ReadPolarFile(first), ReadPolarFile(second)), flags, &host.Env()));
        return FrameOf(filter);
    }

    // Declaration order matters here: the paths are built from scratch, so it has to come before
    // them. The clip comes last and is therefore released first, while the host whose environment
    // made it still exists.
    TestHost host;
    ScratchDirectory scratch;
    const std::string source_path = scratch.Path("source.polar");
    const std::string target_path = scratch.Path("target.polar");
    PClip clip;
};

TEST_F(PolarHuemimicTest, AppliesTheMatchedCurvesUnderItsFlags) {
    struct Row {
        const char* name;
        std::vector<NamedArgument> named;
        PolarFlags flags;
    };
    // affectthird is accepted but has no effect, as there are only luma and chroma to switch: the
    // rows that pass it expect the same flags as they would without it. A flag that is not passed
    // counts as true.
    const std::vector<Row> rows = {
        {"no flags", {}, {true, true}},
        {"affectfirst false", {{"affectfirst", false}}, {false, true}},
        {"affectsecond false", {{"affectsecond", false}}, {true, false}},
        {"both false", {{"affectfirst", false}, {"affectsecond", false}}, {false, false}},
        {"both true", {{"affectfirst", true}, {"affectsecond", true}}, {true, true}},
        {"affectthird false", {{"affectthird", false}}, {true, true}},
        {"affectthird true, affectfirst false",
         {{"affectthird", true}, {"affectfirst", false}},
         {false, true}},
    };
    const Planes input = FrameOf(clip);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Planes got = FrameOf(host.Call("PolarHuemimic", {clip, source_path, target_path}, row.named));
        EXPECT_TRUE(got == Expected(source_path, target_path, row.flags));
        // A clear flag leaves its planes as they were, a set one changes them.
        EXPECT_EQ(got.y == input.y, !row.flags.luma);
        // U and V are judged together, because one flag governs both. With the flag set it is
        // enough that either plane changes; with it clear both must be identical.
        EXPECT_EQ(got.u == input.u && got.v == input.v, !row.flags.chroma);
    }
}

TEST_F(PolarHuemimicTest, TakesTheFirstFileAsSourceAndTheSecondAsTarget) {
    const Planes forward = FrameOf(host.Call("PolarHuemimic", {clip, source_path, target_path}));
    const Planes backward = FrameOf(host.Call("PolarHuemimic", {clip, target_path, source_path}));
    EXPECT_TRUE(forward == Expected(source_path, target_path, {}));
    EXPECT_TRUE(backward == Expected(target_path, source_path, {}));
    // Without this, a filter and a matching step that both ignored the order of the files would
    // pass the two checks above.
    EXPECT_FALSE(forward == backward);
}

TEST_F(PolarHuemimicTest, ReportsWhatStopsIt) {
    const std::string missing = scratch.Path("missing.polar");
    const std::string truncated = scratch.Path("truncated.polar");
    const std::string labels = scratch.Path("labels.polar");
    const std::string directory = scratch.Root();
    const std::string source_text = ReadFile(source_path);
    // Half of a good file, cut wherever the middle falls. The same text goes into the file and to
    // PolarReadError, so the expected description belongs to exactly what the filter reads.
    const std::string truncated_text = source_text.substr(0, source_text.size() / 2);
    WriteFile(truncated, truncated_text);
    std::string labels_text = source_text;
    // Swaps the first "UV" in the text and leaves the rest as written. If it did not occur, find
    // would return npos and replace would throw, so the test cannot go on with an unchanged file.
    labels_text.replace(labels_text.find("UV"), 2, "VU");
    WriteFile(labels, labels_text);
    PClip rgb = MakeClip(&host.Env(), MakeVideoInfo(VideoInfo::CS_BGR32, 16, 8, 1), Content());

    const auto cannot_read = [](const std::string& path, const std::string& why) {
        return "PolarHuemimic: cannot read histogram file '" + path + "': " + why;
    };
    struct Row {
        const char* name;
        PClip clip;
        std::string first, second;
        std::string message;
    };
    // The clip's format is checked before any file is opened, as the RGB32 row with two missing
    // files shows. For a missing file or a directory the message ends in the system's own error
    // text; for bad contents it ends in the reader's description.
    const std::vector<Row> rows = {
        {"an RGB32 clip", rgb, source_path, target_path, RefusalOf("PolarHuemimic", kTakesYUV, "RGB32")},
        {"an RGB32 clip before any file", rgb, missing, missing,
         RefusalOf("PolarHuemimic", kTakesYUV, "RGB32")},
        {"a missing first file", clip, missing, target_path,
         cannot_read(missing, "No such file or directory")},
        {"a missing second file", clip, source_path, missing,
         cannot_read(missing, "No such file or directory")},
        {"a directory", clip, directory, target_path, cannot_read(directory, "Is a directory")},
        {"a truncated first file", clip, truncated, target_path,
         cannot_read(truncated, PolarReadError(truncated_text))},
        {"a truncated second file", clip, source_path, truncated,
         cannot_read(truncated, PolarReadError(truncated_text))},
        {"labels V U", clip, labels, target_path, cannot_read(labels, PolarReadError(labels_text))},
        // The second file is not read when the first fails.
        {"a bad first and a missing second", clip, truncated, missing,
         cannot_read(truncated, PolarReadError(truncated_text))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_HOST_ERROR(host.Call("PolarHuemimic", {row.clip, row.first, row.second}), row.message);
    }
}

// Share of the chroma pairs of the clip's frames below each whole radius.
std::vector<double> RadiusCdf(const PClip& clip, IScriptEnvironment* env) {
    // The furthest pair from grey is (0, 0), at hypot(128, 128), about 181.02, so the highest
    // index is 181 and 183 entries are enough.
    std::vector<double> counts(183, 0.0);
    double total = 0.0;
    for (int n = 0; n < clip->GetVideoInfo().num_frames; ++n) {
        const Planes planes = PlanesOf(clip->GetFrame(n, env));
        for (std::size_t i = 0; i < planes.u.size(); ++i) {
            // The cast drops the fraction: (90, 240) lies at about 118.27 and is counted in entry
            // 118. After the summing below, entry r holds the share of pairs with a radius under r
            // + 1.
            counts[static_cast<std::size_t>(std::hypot(planes.u[i] - 128, planes.v[i] - 128))] += 1.0;
            total += 1.0;
        }
    }
    double running = 0.0;
    // Turns the counts into running shares in place. The old count is read on the right before the
    // new running total is stored over it, and the last entry ends at 1 up to rounding.
    for (double& count : counts) count = running += count / total;
    return counts;
}

// Share of the luma samples at or below each level.
std::vector<double> LumaCdf(const PClip& clip, IScriptEnvironment* env) {
    std::vector<double> counts(256, 0.0);
    double total = 0.0;
    for (int n = 0; n < clip->GetVideoInfo().num_frames; ++n) {
        for (const std::uint8_t y : PlaneBytes(clip->GetFrame(n, env), PLANAR_Y)) {
            counts[y] += 1.0;
            total += 1.0;
        }
    }
    double running = 0.0;
    for (double& count : counts) count = running += count / total;
    return counts;
}

// The largest vertical distance between two cumulative curves, from 0 for equal ones to 1 for
// distributions that do not overlap. b must have at least as many entries as a, whose size sets
// the loop.
double LargestGap(const std::vector<double>& a, const std::vector<double>& b) {
    double largest = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

// A script measures two generated clips with WritePolarHistogram and matches
// one to the other: its saturation and luma distributions come close to the
// other's.
TEST(PolarHuemimicScript, BringsAClipsDistributionsCloseToTheOther) {
    TestHost host;
    ScratchDirectory scratch;
    IScriptEnvironment* env = &host.Env();
    const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_YV12, 96, 64, 3);
    // Pale and dark: radii up to about 14, luma 20-99.
    PClip pale(new GeneratedClip(env, vi, [](int n) -> SampleFunction {
        // n is captured by value because the returned function outlives the call that made it.
        // Adding n to each pattern makes the frames differ, so the measurement has to cover the
        // whole clip and not one frame.
        return [n](int plane, int x, int y) -> std::uint8_t {
            const double angle = (x * 7 + y * 3 + n) * 0.1;
            const double radius = (x + y * 5 + n) % 15;
            if (plane == PLANAR_U)
                return static_cast<std::uint8_t>(std::lround(128 + radius * std::cos(angle)));
            if (plane == PLANAR_V)
                return static_cast<std::uint8_t>(std::lround(128 + radius * std::sin(angle)));
            return static_cast<std::uint8_t>(20 + (x * 5 + y * 3 + n) % 80);
        };
    }));
    // Vivid and bright: radii 30-89, luma 90-229.
    PClip vivid(new GeneratedClip(env, vi, [](int n) -> SampleFunction {
        return [n](int plane, int x, int y) -> std::uint8_t {
            const double angle = (x * 5 + y * 11 + n) * 0.13;
            // The radius stays at or below 89, so the chroma lies within 39-217 and the cast to a
            // byte cannot wrap. Rounding to whole levels shifts the actual radii slightly.
            const double radius = 30 + (x * 3 + y + n) % 60;
            if (plane == PLANAR_U)
                return static_cast<std::uint8_t>(std::lround(128 + radius * std::cos(angle)));
            if (plane == PLANAR_V)
                return static_cast<std::uint8_t>(std::lround(128 + radius * std::sin(angle)));
            return static_cast<std::uint8_t>(90 + (x * 7 + y + n) % 140);
        };
    }));
    // The names given here are the variables the scripts use, for the clips as well as for the
    // file paths.
    const ScriptOptions options{{{"pale", pale},
                                 {"vivid", vivid},
                                 {"pale_file", scratch.Path("pale.polar")},
                                 {"vivid_file", scratch.Path("vivid.polar")}},
                                nullptr};
    // Both files are written before the matching line that follows reads them. That line comes
    // last in the script, so its clip is the script's result.
    const std::string measure =
        "WritePolarHistogram(pale, pale_file)\n"
        "WritePolarHistogram(vivid, vivid_file)\n";

    struct Row {
        const char* script;
        PClip clip;
        PClip reference;
    };
    // The two rows go in opposite directions, one raising saturation and luma and the other
    // lowering them. The second also uses the dotted call form, which passes the clip on the left
    // as the first argument.
    const std::vector<Row> rows = {
        {"PolarHuemimic(pale, pale_file, vivid_file)", pale, vivid},
        {"vivid.PolarHuemimic(vivid_file, pale_file)", vivid, pale},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        // A run of its own: one run may not replace the files it has read.
        TestHost run;
        // run is declared before the result, so it is destroyed after the clips that came from its
        // environment.
        const AVSValue result = RunScriptText(run.Env(), "match.avs", measure + row.script, options);
        ASSERT_TRUE(result.IsClip());
        const PClip matched = result.AsClip();
        const double radius_before = LargestGap(RadiusCdf(row.clip, env), RadiusCdf(row.reference, env));
        const double radius_after = LargestGap(RadiusCdf(matched, env), RadiusCdf(row.reference, env));
        // The radii of the two clips do not overlap, about 0-14 against 30-89, so the gap before
        // matching is 1 and the one left over has to be under 0.2.
        EXPECT_LT(radius_after, 0.2 * radius_before)
            << "before " << radius_before << ", after " << radius_after;
        const double luma_before = LargestGap(LumaCdf(row.clip, env), LumaCdf(row.reference, env));
        const double luma_after = LargestGap(LumaCdf(matched, env), LumaCdf(row.reference, env));
        EXPECT_LT(luma_after, 0.2 * luma_before) << "before " << luma_before << ", after " << luma_after;
    }
}

// A clip measured and matched to its own histogram keeps its chroma when all
// its colour lies at one saturation: that radius is the target's outermost,
// and nothing may be pushed past it.
TEST(PolarHuemimicScript, AClipMatchedToItsOwnHistogramKeepsItsColours) {
    TestHost host;
    ScratchDirectory scratch;
    IScriptEnvironment* env = &host.Env();
    const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_YV12, 64, 32, 2);
    struct Row {
        const char* name;
        int u, v;
        bool half_grey;
    };
    // The first colour lies at hypot(12, 15), about 19.2, with grey as the only other chroma. The
    // second lies at about 118.3 and fills the frame, so its histogram holds a single occupied
    // cell.
    const std::vector<Row> rows = {
        {"half grey, half (116, 143)", 116, 143, true},
        {"all (90, 240)", 90, 240, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PClip clip = MakeClip(env, vi, [row](int plane, int x, int y) -> std::uint8_t {
            // The chroma planes are 32 samples wide, half the clip's 64, so x < 16 covers exactly
            // their left half. Luma ignores this and follows its own ramp.
            const bool grey = row.half_grey && x < 16;
            if (plane == PLANAR_U) return static_cast<std::uint8_t>(grey ? 128 : row.u);
            if (plane == PLANAR_V) return static_cast<std::uint8_t>(grey ? 128 : row.v);
            return static_cast<std::uint8_t>(40 + x + y);
        });
        const ScriptOptions options{{{"clip", clip}, {"file", scratch.Path("self.polar")}}, nullptr};
        // A run of its own: one run may not replace the files it has read.
        TestHost run;
        const AVSValue result =
            RunScriptText(run.Env(), "self.avs",
                          "WritePolarHistogram(clip, file)\nPolarHuemimic(clip, file, file)", options);
        ASSERT_TRUE(result.IsClip());
        // These are both frames of the clip. Luma is not compared, since the test claims only that
        // the colours are kept.
        for (const int n : {0, 1}) {
            const PVideoFrame in = clip->GetFrame(n, env);
            const PVideoFrame out = result.AsClip()->GetFrame(n, env);
            EXPECT_EQ(PlaneBytes(out, PLANAR_U), PlaneBytes(in, PLANAR_U)) << "frame " << n;
            EXPECT_EQ(PlaneBytes(out, PLANAR_V), PlaneBytes(in, PLANAR_V)) << "frame " << n;
        }
    }
}

}  // namespace
