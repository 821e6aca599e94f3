/*
 * Measures generated clips through the WritePolarHistogram script function and checks the file it
 * writes: a row of luma shares and a 256 by 256 grid of U, V pairs. The fixture supplies one host
 * and one scratch directory per test, and its Write helper starts a new run for each call so that
 * a path can be written again. Numbered clips carry the frame number in their samples, so the file
 * and the request list together show which frames were counted. Other tests check that refusals
 * and failing frames leave an old file alone, and that CopyPolarHistogram reproduces a measured
 * file.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include "histogram/deep_polar_histogram_file.h"
#include "histogram/polar_histogram_file.h"
#include "tests/support/format_refusals.h"
#include "tests/support/polar_file_text.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// Planes other than U and V get y, so the result also serves for formats without those planes,
// such as the RGB32 clips of the refusal test.
SampleFunction Flat(std::uint8_t y, std::uint8_t u, std::uint8_t v) {
    return [=](int plane, int, int) { return plane == PLANAR_U ? u : plane == PLANAR_V ? v : y; };
}

class WritePolarHistogramTest : public ::testing::Test {
protected:
    // A clip whose frame n has, with m = n % 100, Y = m, U = 10 + m, V = 200 - m everywhere.
    GeneratedClip* NumberedClip(int frames, int pixel_type = VideoInfo::CS_YV12) {
        return new GeneratedClip(&host_.Env(), MakeVideoInfo(pixel_type, 16, 8, frames), [](int n) {
            // The remainder keeps the samples within a byte in clips of any length. Frame INT_MAX
            // - 1, 2147483646, has m = 46, so Y 46, U 56 and V 154.
            const int m = n % 100;
            return Flat(static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(10 + m),
                        static_cast<std::uint8_t>(200 - m));
        });
    }

    // Returns the function's result for tests that look at it. An absent step leaves the argument
    // out, so the default applies.
    AVSValue Write(const PClip& clip, const std::string& path, std::optional<int> every = std::nullopt) {
        std::vector<NamedArgument> named;
        if (every) named.push_back({"every", *every});
        host_.Env().StartScript();  // a run of its own: a run writes a file once
        return host_.Call("WritePolarHistogram", {clip, path}, named);
    }

    TestHost host_;
    ScratchDirectory directory_;
};

// Every subsampling and depth: the luma row holds 2^bits values, and each
// chroma pair is counted at its nearest 8-bit pair.
TEST_F(WritePolarHistogramTest, FlatClipsOfEverySubsamplingAndDepth) {
    struct Case {
        int pixel_type;
        int y, u, v;
        int u8, v8;  // the pair on the 8-bit grid
    };
    // Chroma is divided by 2^(bits - 8), rounded and held to 255. At 12 bits, 4095 / 16 = 255.9
    // would round to 256 and becomes 255, while 2040 / 16 = 127.5 goes up to 128. At 16 bits, 127
    // / 256 is just under a half and gives 0.
    const Case cases[] = {
        {VideoInfo::CS_YV16, 100, 90, 160, 90, 160},
        {VideoInfo::CS_YV24, 0, 255, 1, 255, 1},
        // 513 is 128.25 and 702 is 175.5 in 8-bit levels: halves go up.
        {VideoInfo::CS_YUV420P10, 1023, 513, 702, 128, 176},
        {VideoInfo::CS_YUV422P12, 7, 4095, 2040, 255, 128},
        {VideoInfo::CS_YUV444P14, 9000, 63, 64, 1, 1},
        {VideoInfo::CS_YUV444P16, 65535, 65535, 127, 255, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixel_type);
        const VideoInfo vi = MakeVideoInfo(c.pixel_type, 38, 6, 2);
        const int bits = vi.BitsPerComponent();
        const PClip clip = MakeClip(&host_.Env(), vi, SamplesOf(bits, [&](int plane, int, int) {
            return plane == PLANAR_U ? c.u : plane == PLANAR_V ? c.v : c.y;
        }));
        const std::string path = directory_.Path("flat.polar");
        Write(clip, path);
        std::istringstream in(ReadFile(path));
        const DeepPolarHistogram written = ReadDeepPolarHistogramFile(in);
        // The depth must survive in the file, since this reader is handed nothing but the text.
        EXPECT_EQ(written.bits, bits);
        std::vector<double> luma(static_cast<std::size_t>(1) << bits, 0.0);
        luma[static_cast<std::size_t>(c.y)] = 1.0;
        // Exact equality is fine here: the shares of a flat clip are 0 and 1, which lose nothing
        // as decimals.
        EXPECT_EQ(written.luma, luma);
        ChromaTable chroma;
        // The table is indexed by U first, then V.
        chroma[static_cast<std::size_t>(c.u8)][c.v8] = 1.0;
        EXPECT_TRUE(written.chroma == chroma);
    }
}

TEST_F(WritePolarHistogramTest, OneColourGivesOneLumaValueAndOneChromaCell) {
    const PClip clip =
        MakeClip(&host_.Env(), MakeVideoInfo(VideoInfo::CS_YV12, 32, 16, 3), Flat(100, 90, 160));
    const std::string path = directory_.Path("flat.hist");
    const AVSValue result = Write(clip, path);
    EXPECT_TRUE(result.AsClip() == clip);

    // Starts with all cells zero, so these two entries describe the whole file; the pair 90, 160
    // would sit in another cell if U and V were swapped.
    PolarHistogram expected;
    expected.luma[100] = 1;
    expected.chroma[90][160] = 1;
    EXPECT_EQ(ReadFile(path), WrittenPolarText(expected));
}

TEST_F(WritePolarHistogramTest, MeasuresFramesZeroEveryAndSoOn) {
    struct Case {
        std::optional<int> every;
        int frames;
        std::vector<int> measured;
    };
    // The last row reads frame 0 and the final frame, 2147483646. Another step would lead to
    // 4294967292, beyond a 32-bit int, so the loop has to end without stepping there in int.
    const Case cases[] = {
        {std::nullopt, 5, {0, 1, 2, 3, 4}},
        {1, 3, {0, 1, 2}},
        {2, 10, {0, 2, 4, 6, 8}},
        {3, 10, {0, 3, 6, 9}},
        {10, 10, {0}},
        {25, 10, {0}},
        {INT_MAX, 10, {0}},
        {INT_MAX - 1, INT_MAX, {0, INT_MAX - 1}},
    };
    for (const Case& c : cases) {
        const std::string label = "every " + (c.every ? std::to_string(*c.every) : "absent") + ", " +
                                  std::to_string(c.frames) + " frames";
        GeneratedClip* clip = NumberedClip(c.frames);
        const PClip held(clip);
        const std::string path = directory_.Path("sampled.hist");
        Write(held, path, c.every);
        EXPECT_EQ(clip->Requests(), c.measured) << label;

        const PolarHistogram read = ReadPolarFile(path);
        const double share = 1.0 / static_cast<double>(c.measured.size());
        std::set<std::size_t> cells;
        // The measured frames of a case all differ in m, so no two share a cell. Frame 3 has U 13
        // and V 197, which is cell 13 * 256 + 197 = 3525.
        for (const int n : c.measured) {
            const std::size_t m = static_cast<std::size_t>(n % 100);
            cells.insert((10 + m) * 256 + (200 - m));
            EXPECT_NEAR(read.luma[m], share, 1e-6) << label << ", frame " << n;
        }
        for (std::size_t i = 0; i < ChromaTable::kCells; ++i) {
            if (cells.count(i)) {
                EXPECT_NEAR(read.chroma.Cells()[i], share, 1e-6) << label << ", cell " << i;
            } else {
                // Untouched cells must be exactly 0. ASSERT stops at the first bad one, where
                // EXPECT could report tens of thousands.
                ASSERT_EQ(read.chroma.Cells()[i], 0.0) << label << ", cell " << i;
            }
        }
    }
}

TEST_F(WritePolarHistogramTest, RefusalsReadNoFrameAndKeepTheOldFile) {
    struct Case {
        const char* name;
        int pixel_type;
        int frames;
        std::optional<int> every;
        std::string message;
    };
    const std::string rgb32 = RefusalOf("WritePolarHistogram", kTakesYUV, "RGB32");
    // The rows with two faults fix the order of the checks: format first, then the step, then the
    // number of frames.
    const Case cases[] = {
        {"RGB32", VideoInfo::CS_BGR32, 4, std::nullopt, rgb32},
        {"YUY2", VideoInfo::CS_YUY2, 4, std::nullopt, RefusalOf("WritePolarHistogram", kTakesYUV, "YUY2")},
        {"RGB32 and every 0", VideoInfo::CS_BGR32, 4, 0, rgb32},
        {"every 0", VideoInfo::CS_YV12, 4, 0, "WritePolarHistogram: every must be 1 or more."},
        {"every -3", VideoInfo::CS_YV12, 4, -3, "WritePolarHistogram: every must be 1 or more."},
        {"no frames", VideoInfo::CS_YV12, 0, std::nullopt,
         "WritePolarHistogram: the clip has no frames to measure."},
        {"no frames and every 0", VideoInfo::CS_I420, 0, 0, "WritePolarHistogram: every must be 1 or more."},
    };
    for (const Case& c : cases) {
        const std::string path = directory_.Path("old.hist");
        // Written afresh for each case, so damage done in one case cannot carry over into the
        // next.
        WriteFile(path, "old content\n");
        GeneratedClip* clip = NumberedClip(c.frames, c.pixel_type);
        const PClip held(clip);
        EXPECT_HOST_ERROR(Write(held, path, c.every), c.message);
        EXPECT_TRUE(clip->Requests().empty()) << c.name;
        EXPECT_EQ(ReadFile(path), "old content\n") << c.name;
    }
}

TEST_F(WritePolarHistogramTest, AnOutputThatCannotBeWrittenIsReportedBeforeAnyFrame) {
    GeneratedClip* clip = NumberedClip(3);
    const PClip held(clip);
    const std::string path = directory_.Path("missing/out.hist");
    EXPECT_HOST_ERROR(Write(held, path),
                      "WritePolarHistogram: cannot write '" + path + "': No such file or directory");
    // With no request made, the output must have been tried before any measuring began.
    EXPECT_TRUE(clip->Requests().empty());
}

TEST_F(WritePolarHistogramTest, AFrameThatFailsLeavesTheOldFile) {
    IScriptEnvironment* env = &host_.Env();
    const PClip clip(new GeneratedClip(env, MakeVideoInfo(VideoInfo::CS_YV12, 16, 8, 6), [env](int n) {
        if (n == 4) env->ThrowError("Source: frame 4 cannot be decoded.");
        return Flat(1, 2, 3);
    }));
    const std::string path = directory_.Path("old.hist");
    WriteFile(path, "old content\n");
    // Step 2 over 6 frames reads 0, 2 and 4, so the failure comes on the last frame to be
    // measured, when the counts are nearly complete and the old file must still stand.
    EXPECT_HOST_ERROR(Write(clip, path, 2), "Source: frame 4 cannot be decoded.");
    EXPECT_EQ(ReadFile(path), "old content\n");
}

TEST_F(WritePolarHistogramTest, I420IsMeasuredAsYV12AndASecondRunReplacesTheFile) {
    // U changes along the row and V down the column, so exchanged chroma planes would give a
    // different grid. YV12 stores V before U and I420 the other way round, which makes that the
    // mistake to look for.
    const SampleFunction gradient = [](int plane, int x, int y) {
        return static_cast<std::uint8_t>(plane == PLANAR_U   ? 60 + x
                                         : plane == PLANAR_V ? 180 - y
                                                             : x * 8 + y);
    };
    const std::string yv12 = directory_.Path("yv12.hist");
    const std::string i420 = directory_.Path("i420.hist");
    Write(MakeClip(&host_.Env(), MakeVideoInfo(VideoInfo::CS_YV12, 24, 12, 2), gradient), yv12);
    // Fills the I420 path with a different clip first. The final comparison then fails if the
    // later write appends to the file or leaves any of the old text.
    Write(MakeClip(&host_.Env(), MakeVideoInfo(VideoInfo::CS_YV12, 16, 8, 1), Flat(7, 8, 9)), i420);
    Write(MakeClip(&host_.Env(), MakeVideoInfo(VideoInfo::CS_I420, 24, 12, 2), gradient), i420);
    EXPECT_EQ(ReadFile(i420), ReadFile(yv12));
}

TEST_F(WritePolarHistogramTest, AGeneratedClipWrites258LinesThatCopyPolarHistogramReproduces) {
    // Smooth chroma with some grain, an odd chroma width and frames that differ.
    const VideoInfo vi = MakeVideoInfo(VideoInfo::CS_YV12, 70, 48, 6);
    const PClip clip(new GeneratedClip(&host_.Env(), vi, [](int n) -> SampleFunction {
        return [n](int plane, int x, int y) {
            // The grain runs from 0 to 6 and depends on the frame number, which spreads the chroma
            // over many cells with uneven shares.
            const int grain = (x * 37 + y * 91 + n * 13) % 7;
            if (plane == PLANAR_U) return static_cast<std::uint8_t>(100 + x / 2 + grain);
            if (plane == PLANAR_V) return static_cast<std::uint8_t>(150 - y + n + grain);
            return static_cast<std::uint8_t>(16 + x * 3 + y + n);
        };
    }));
    const std::string original = directory_.Path("clip.hist");
    const std::string copy = directory_.Path("copy.hist");
    Write(clip, original);
    EXPECT_EQ(host_.Call("CopyPolarHistogram", {original, copy}).AsInt(-1), 0);

    // Indexed by file, line and field: 0 is the measured file and 1 its copy.
    std::vector<std::vector<std::string>> lines[2];
    for (int f = 0; f < 2; ++f) {
        std::istringstream text(ReadFile(f == 0 ? original : copy));
        for (std::string line; std::getline(text, line);) {
            std::vector<std::string> fields;
            std::istringstream split(line);
            // A tab at the end of a line yields no empty last field, so the sizes checked below
            // count real values.
            for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
            lines[f].push_back(fields);
        }
    }
    // One luma line, the line "UV" and 256 rows of chroma make 258.
    ASSERT_EQ(lines[0].size(), 258u);
    ASSERT_EQ(lines[1].size(), 258u);
    EXPECT_EQ(lines[0][1], std::vector<std::string>{"UV"});
    EXPECT_EQ(lines[1][1], std::vector<std::string>{"UV"});
    int nonzero = 0;
    for (std::size_t i = 0; i < 258; ++i) {
        if (i == 1) continue;
        // The luma line has its label in front of 256 values, hence 257 fields; a chroma row has
        // 256 values and no label.
        ASSERT_EQ(lines[0][i].size(), i == 0 ? 257u : 256u) << "line " << i + 1;
        ASSERT_EQ(lines[1][i].size(), lines[0][i].size()) << "line " << i + 1;
        for (std::size_t k = i == 0 ? 1 : 0; k < lines[0][i].size(); ++k) {
            const double written = std::stod(lines[0][i][k]);
            nonzero += written != 0.0;
            // The tolerance scales with the value, so small shares are held to the same relative
            // precision, and a zero must be copied as exactly zero.
            ASSERT_NEAR(std::stod(lines[1][i][k]), written, 1e-5 * written)
                << "line " << i + 1 << ", value " << k;
        }
    }
    EXPECT_EQ(lines[0][0][0], "Y");
    // Guards against an empty result: two files full of zeros would pass all the comparisons
    // above.
    EXPECT_GT(nonzero, 100);
}

}  // namespace
