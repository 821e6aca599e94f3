// The transfer's .cube text as tools read it, and a written cube through
// ffmpeg's lut3d against our kernel with the same cube.
#include "transfer/transfer_cube.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lut/cube_kernels.h"
#include "tests/lut/ffmpeg_raw.h"
#include "tests/transfer/binned_colours.h"

namespace {

using Vec = std::array<double, 3>;

// A spread of colours and the same through a grade that mixes channels.
struct Pair {
    JointHistogram source, target;
};
// Draws 20000 colours from a fixed seed. The braced initialiser evaluates left to right, so the
// three draws go to red, green and blue in that order. The grade keeps every channel inside [0,
// 1]: green, for instance, runs from 0.9 * 0.05 + 0.05 = 0.095 to 0.9 * 0.95 + 0.05 = 0.905, so
// Bin's clamp never piles colours into an end bin.
Pair GradedPair() {
    std::mt19937 random(17);
    std::uniform_real_distribution<double> uniform(0.05, 0.95);
    std::vector<Vec> colours, graded;
    for (int i = 0; i < 20000; ++i) {
        const Vec c{uniform(random), uniform(random), uniform(random)};
        colours.push_back(c);
        graded.push_back({0.7 * c[0] + 0.3 * c[1], 0.1 * c[0] + 0.8 * c[1] + 0.05, 0.2 * c[1] + 0.7 * c[2]});
    }
    // Both sides need the same bin count, since ComputeTransferLut throws on a pair whose counts
    // differ.
    return {Bin(colours, 64), Bin(graded, 64)};
}

// getline drops each line break and adds no empty entry after a final one, so the size of the
// result is the number of lines written and can be compared exactly.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(TransferCubeTest, WritesTheStandardTextAfterItsComments) {
    const Pair pair = GradedPair();
    const TransferLut lut = ComputeTransferLut(pair.source, pair.target, TransferMethod::kIdt, 17, 0.9);
    std::ostringstream out;
    WriteTransferCube(out, lut, {TransferMethod::kIdt, 0.9, {"BT.709", "limited"}});
    const std::vector<std::string> lines = Lines(out.str());
    ASSERT_GT(lines.size(), 7u);
    std::size_t at = 0;
    while (at < lines.size() && lines[at].rfind("# ", 0) == 0) ++at;
    // `at` now indexes the first line that doesn't start with "# "; the header checks below count
    // from it, so the number of comment lines may change without breaking them.
    ASSERT_GE(at, 2u) << "no comment lines";
    std::string comments;
    for (std::size_t i = 0; i < at; ++i) comments += lines[i] + "\n";
    EXPECT_NE(comments.find("method idt"), std::string::npos) << comments;
    EXPECT_NE(comments.find("strength 0.9"), std::string::npos) << comments;
    EXPECT_NE(comments.find("matrix BT.709, limited range"), std::string::npos) << comments;
    EXPECT_EQ(lines[at], "TITLE \"Huemimic idt\"");
    EXPECT_EQ(lines[at + 1], "LUT_3D_SIZE 17");
    EXPECT_EQ(lines[at + 2], "DOMAIN_MIN 0 0 0");
    EXPECT_EQ(lines[at + 3], "DOMAIN_MAX 1 1 1");
    // Four header lines and one row per node, 17 * 17 * 17 = 4913, with nothing after the last
    // row.
    EXPECT_EQ(lines.size(), at + 4 + 17 * 17 * 17);

    const Cube cube = ParseCube(out.str());
    // Fatal on a mismatch, because the loop indexes both arrays with the same i.
    ASSERT_EQ(cube.values.size(), lut.values.size());
    for (std::size_t i = 0; i < cube.values.size(); ++i) {
        // Written as two comparisons that must hold, so a NaN fails as well.
        ASSERT_TRUE(cube.values[i] >= 0.0f && cube.values[i] <= 1.0f) << cube.values[i];
        // Far within a 16-bit level of the LUT.
        ASSERT_LT(std::fabs(cube.values[i] - lut.values[i]) * 65535.0, 0.01) << "value " << i;
    }
}

// Every 16-bit sample k / 65535 reads back as k.
TEST(TransferCubeTest, SixteenBitSamplesReadBackExactly) {
    TransferLut lut;
    lut.size = 33;
    // 7919 is odd, so i * 7919 % 65536 takes every value once in each run of 65536 indices. The 33
    // * 33 * 33 * 3 = 107811 values therefore cover every 16-bit level, in scattered order: i = 9
    // gives 71271 - 65536 = 5735.
    for (std::size_t i = 0; i < 33u * 33u * 33u * 3u; ++i) lut.values.push_back((i * 7919 % 65536) / 65535.0);
    std::ostringstream out;
    WriteTransferCube(out, lut, {});
    const Cube cube = ParseCube(out.str());
    ASSERT_EQ(cube.values.size(), lut.values.size());
    for (std::size_t i = 0; i < cube.values.size(); ++i) {
        // Rounding to the nearest level absorbs the small error of the decimal text; an error of
        // half a level or more would give a neighbouring k.
        ASSERT_EQ(std::lround(cube.values[i] * 65535.0), static_cast<long>(i * 7919 % 65536))
            << "value " << i;
    }
}

// At strength 0 the cube is the identity, which shows the rows' order
// independently of the LUT's: red fastest, then green, then blue.
TEST(TransferCubeTest, RowsRunRedFastest) {
    const Pair pair = GradedPair();
    const TransferLut lut = ComputeTransferLut(pair.source, pair.target, TransferMethod::kMkl, 5, 0.0);
    std::ostringstream out;
    WriteTransferCube(out, lut, {TransferMethod::kMkl, 0.0, {}});
    const Cube cube = ParseCube(out.str());
    ASSERT_EQ(cube.size, 5);
    std::size_t row = 0;
    for (int b = 0; b < 5; ++b) {
        for (int g = 0; g < 5; ++g) {
            for (int r = 0; r < 5; ++r, ++row) {
                // Exact equality is fair here because the quarters 0, 0.25, 0.5, 0.75 and 1 have
                // exact binary forms. Row 5, for example, is r = 0, g = 1, b = 0 and must read 0,
                // 0.25, 0.
                EXPECT_EQ(cube.values[3 * row], r / 4.0f) << "row " << row;
                EXPECT_EQ(cube.values[3 * row + 1], g / 4.0f) << "row " << row;
                EXPECT_EQ(cube.values[3 * row + 2], b / 4.0f) << "row " << row;
            }
        }
    }
}

TEST(TransferCubeTest, CommentsSayWhichRgbItWasMeasuredIn) {
    // The four ways matrix and range can be known: both, matrix alone, range alone, neither. An
    // empty string stands for not known.
    const struct {
        MeasuredRgb rgb;
        const char* says;
    } cases[] = {
        {{"BT.601", "full"}, "converted from YUV with matrix BT.601, full range"},
        {{"BT.2020", ""}, "matrix BT.2020, range not known"},
        {{"", "limited"}, "matrix (not known), limited range"},
        {{}, "matrix and range were not known"},
    };
    TransferLut lut;
    lut.size = 2;
    // 2 * 2 * 2 nodes of three channels make 24 values.
    lut.values.assign(24, 0.5);
    for (const auto& c : cases) {
        std::string all;
        for (const std::string& line : TransferCubeComments(lut, {TransferMethod::kMkl, 1.0, c.rgb})) {
            all += line + "\n";
        }
        EXPECT_NE(all.find(c.says), std::string::npos) << all;
    }
    std::ostringstream out;
    // A line break inside the matrix name would end the comment line early and leave the rest to
    // be read as cube data, so the writer must throw.
    EXPECT_THROW(WriteTransferCube(out, lut, {TransferMethod::kMkl, 1.0, {"BT.709\n", ""}}),
                 std::invalid_argument);
    // The title is written between double quotes, so a quote within it would end it early.
    EXPECT_THROW(WriteTransferCube(out, lut, {}, "a \"quoted\" title"), std::invalid_argument);
}

// ffmpeg truncates where our kernels round half up: its level or one below.
TEST(TransferCubeTest, FfmpegsLut3dGivesOurKernelsFramesWithAWrittenCube) {
    if (!FfmpegAvailable()) GTEST_SKIP() << kNoFfmpeg;
    const Pair pair = GradedPair();
    const TransferLut lut = ComputeTransferLut(pair.source, pair.target, TransferMethod::kIdt, 33);
    std::ostringstream text;
    WriteTransferCube(text, lut, {TransferMethod::kIdt, 1.0, {"BT.709", "limited"}});
    ScratchDirectory scratch;
    WriteFile(scratch.Path("transfer.cube"), text.str());
    // Parsed from the same text that ffmpeg reads, so both sides start from the same rounded
    // decimals.
    const Cube cube = ParseCube(text.str());
    constexpr int kWidth = 200, kHeight = 100;
    for (const int bits : {8, 16}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        const CubeGrid grid = MakeCubeGrid(cube, bits);
        std::mt19937 random(static_cast<unsigned>(bits));
        std::uniform_int_distribution<int> sample(0, (1 << bits) - 1);
        std::vector<std::uint16_t> planes[3];  // G, B, R
        for (auto& plane : planes) {
            for (int i = 0; i < kWidth * kHeight; ++i)
                plane.push_back(static_cast<std::uint16_t>(sample(random)));
        }
        // Whole planes one after another without row padding, low byte first at 16 bits, as gbrp
        // and gbrp16le lay them out: 60000 bytes at 8 bits, 120000 at 16.
        std::string bytes;
        for (const auto& plane : planes) {
            for (const std::uint16_t v : plane) {
                bytes += static_cast<char>(v & 0xff);
                if (bits > 8) bytes += static_cast<char>(v >> 8);
            }
        }
        std::string error;
        const std::string theirs =
            ThroughFfmpegFilter(scratch, bytes, bits == 8 ? "gbrp" : "gbrp16le", kWidth, kHeight,
                                "lut3d=file=" + scratch.Path("transfer.cube") + ":interp=tetrahedral", error);
        // The size must match before the comparison indexes `theirs`; on a mismatch the message
        // shows what the ffmpeg run reported.
        ASSERT_EQ(theirs.size(), bytes.size()) << error;

        std::vector<std::uint16_t> ours[3];
        // The whole plane of 20000 samples goes to the kernel as a single row, which works because
        // each pixel is mapped on its own.
        const auto width = static_cast<std::size_t>(kWidth) * kHeight;
        if (bits == 8) {
            std::vector<std::uint8_t> in[3], out[3];
            for (int p = 0; p < 3; ++p) {
                in[p].assign(planes[p].begin(), planes[p].end());
                out[p].resize(width);
            }
            // The rows keep the G, B, R order of the planes on the way in and out, so ours[p]
            // lines up with plane p of ffmpeg's output.
            const std::uint8_t* const rows_in[3] = {in[0].data(), in[1].data(), in[2].data()};
            std::uint8_t* const rows_out[3] = {out[0].data(), out[1].data(), out[2].data()};
            ApplyCubeTetrahedral8(rows_in, rows_out, width, grid);
            for (int p = 0; p < 3; ++p) ours[p].assign(out[p].begin(), out[p].end());
        } else {
            // Sized before data() is taken below, since a later resize could move the storage.
            for (auto& plane : ours) plane.resize(width);
            const std::uint16_t* const rows_in[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
            std::uint16_t* const rows_out[3] = {ours[0].data(), ours[1].data(), ours[2].data()};
            ApplyCubeTetrahedral16(rows_in, rows_out, width, grid);
        }
        int above = 0, below = 0;
        const std::size_t sample_bytes = bits == 8 ? 1 : 2;
        for (int p = 0; p < 3; ++p) {
            for (std::size_t i = 0; i < width; ++i) {
                // Byte offset of sample i in plane p: at 16 bits, p = 1 and i = 2 give (20000 + 2)
                // * 2 = 40004.
                const std::size_t at = (p * width + i) * sample_bytes;
                // Through unsigned char, as plain char may be signed and a byte of 200 would then
                // read as -56.
                int their = static_cast<unsigned char>(theirs[at]);
                if (sample_bytes == 2) their |= static_cast<unsigned char>(theirs[at + 1]) << 8;
                above = std::max(above, ours[p][i] - their);
                below = std::max(below, their - ours[p][i]);
            }
        }
        // An exact result of 99.6 is 100 for us and 99 for ffmpeg, while 99.4 is 99 for both; so
        // ours may lead by one level but must never fall behind.
        EXPECT_LE(above, 1);
        EXPECT_EQ(below, 0);
    }
}

}  // namespace
