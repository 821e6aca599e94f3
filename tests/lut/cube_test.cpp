// The .cube reader on the variants that real tools write and on malformed
// files, and the writer read back.
#include "lut/cube.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/error_message.h"

namespace {

// The eight points of a size-2 cube, red fastest.
const std::string kEightRows = "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";

// Each case pairs a text with the cube it must give. The 3-D cases all carry the same eight rows,
// so only the header, the separators and the line ends vary, and one identity cube serves as the
// expected result for all of them.
TEST(CubeReaderTest, ReadsTheVariantsToolsWrite) {
    struct Case {
        const char* name;
        std::string text;
        CubeDimensions dimensions;
        int size;
        std::string title;
        // One number stands for all three channels, since the cases that set an upper end give
        // each channel the same one.
        float domain_max;
    };
    const std::vector<Case> cases = {
        {"bare", "LUT_3D_SIZE 2\n" + kEightRows, CubeDimensions::kThree, 2, "", 1.0f},
        {"Resolve-style header",
         "# Created by: DaVinci Resolve\nTITLE \"Film look\"\nLUT_3D_SIZE 2\n\n" + kEightRows,
         CubeDimensions::kThree, 2, "Film look", 1.0f},
        {"domain lines", "TITLE \"d\"\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 2 2 2\nLUT_3D_SIZE 2\n" + kEightRows,
         CubeDimensions::kThree, 2, "d", 2.0f},
        {"input range", "LUT_3D_SIZE 2\nLUT_3D_INPUT_RANGE 0.0 4.0\n" + kEightRows, CubeDimensions::kThree, 2,
         "", 4.0f},
        {"CRLF, tabs, comments between rows",
         "TITLE \"crlf\"\r\nLUT_3D_SIZE 2\r\n0\t0 0\r\n1 0 0\r\n# mid\r\n0 1 0\r\n1 1 0\r\n0 0 1\r\n1 0 "
         "1\r\n0 1 1\r\n1.0e+00 1.000000 1\r\n",
         CubeDimensions::kThree, 2, "crlf", 1.0f},
        {"lone CR line ends",
         "TITLE \"old\"\rLUT_3D_SIZE 2\r0 0 0\r1 0 0\r0 1 0\r1 1 0\r0 0 1\r1 0 1\r0 1 1\r1 1 1\r",
         CubeDimensions::kThree, 2, "old", 1.0f},
        {"no line end at the end", "LUT_3D_SIZE 2\n" + kEightRows.substr(0, kEightRows.size() - 1),
         CubeDimensions::kThree, 2, "", 1.0f},
        {"1-D",
         "TITLE \"curve\"\nLUT_1D_SIZE 3\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n0 0 0\n0.25 0.5 0.75\n1 1 1\n",
         CubeDimensions::kOne, 3, "curve", 1.0f},
        {"title without quotes", "TITLE plain words\nLUT_3D_SIZE 2\n" + kEightRows, CubeDimensions::kThree, 2,
         "plain words", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Cube cube = ParseCube(c.text);
        EXPECT_EQ(cube.dimensions, c.dimensions);
        EXPECT_EQ(cube.size, c.size);
        EXPECT_EQ(cube.title, c.title);
        EXPECT_EQ(cube.domain_max[2], c.domain_max);
        // Fatal, because the comparisons after it presume a full set of values: 8 points and 24
        // values for the size-2 cube, 3 points and 9 values for the curve.
        ASSERT_EQ(cube.values.size(), cube.Points() * 3);
        if (c.dimensions == CubeDimensions::kThree) {
            // The title comes from the case and the domain from the parsed cube, so this
            // comparison rests on the dimensions, the size and every value. Red must run fastest
            // for the rows to match.
            EXPECT_EQ(cube, [&] {
                Cube identity = IdentityCube(CubeDimensions::kThree, 2);
                identity.title = c.title;
                identity.domain_min = cube.domain_min;
                identity.domain_max = cube.domain_max;
                return identity;
            }());
        } else {
            // The three middle values differ, so channels read in the wrong order would fail. All
            // of them are exact in binary, so they can be compared without a tolerance.
            EXPECT_EQ(cube.values, (std::vector<float>{0, 0, 0, 0.25f, 0.5f, 0.75f, 1, 1, 1}));
        }
    }
}

TEST(CubeReaderTest, RefusesMalformedFilesNamingTheLine) {
    // The last row and its line end, \"1 1 1\" and a newline, are six characters, so this leaves
    // seven complete rows.
    const std::string seven = kEightRows.substr(0, kEightRows.size() - 6);
    const std::vector<RefusedText> cases = {
        {"unknown keyword", "LUT_3D_SIZE 2\nLUT_4D_SIZE 2\n" + kEightRows,
         "line 2: unknown keyword \"LUT_4D_SIZE\""},
        {"too few rows", "LUT_3D_SIZE 2\n" + seven, "line 8: expected 8 rows of values, found 7"},
        {"too many rows", "LUT_3D_SIZE 2\n" + kEightRows + "1 1 1\n",
         "line 10: more rows than the 8 of the size"},
        {"not a number", "LUT_3D_SIZE 2\n0 0 0\n1 0x1 0\n" + kEightRows.substr(12),
         "line 3: \"0x1\" is not a number"},
        {"not finite", "LUT_3D_SIZE 2\n0 0 0\n1 nan 0\n", "line 3: \"nan\" is not a number"},
        {"row of 2", "LUT_3D_SIZE 2\n0 0\n", "line 2: expected 3 values, found 2"},
        {"row of 4", "LUT_3D_SIZE 2\n0 0 0 0\n", "line 2: expected 3 values, found 4"},
        {"3-D size 1", "LUT_3D_SIZE 1\n0 0 0\n",
         "line 1: LUT_3D_SIZE must be a whole number from 2 to 65, found \"1\""},
        {"3-D size 66", "LUT_3D_SIZE 66\n",
         "line 1: LUT_3D_SIZE must be a whole number from 2 to 65, found \"66\""},
        {"1-D size too large", "LUT_1D_SIZE 65537\n",
         "line 1: LUT_1D_SIZE must be a whole number from 2 to 65536, found \"65537\""},
        {"size not whole", "LUT_3D_SIZE 2.5\n", "line 1: LUT_3D_SIZE must be a whole number"},
        {"both sizes", "LUT_3D_SIZE 2\nLUT_1D_SIZE 2\n", "line 2: a second size"},
        {"no size", "TITLE \"x\"\n", "line 1: no LUT_3D_SIZE or LUT_1D_SIZE"},
        {"rows before the size", "0 0 0\nLUT_3D_SIZE 2\n", "line 1: a row of values before LUT_3D_SIZE"},
        {"domain min not below max", "LUT_3D_SIZE 2\nDOMAIN_MIN 0 0.5 0\nDOMAIN_MAX 1 0.5 1\n" + kEightRows,
         "line 3: DOMAIN_MIN must be below DOMAIN_MAX"},
        {"domain of 2 values", "LUT_3D_SIZE 2\nDOMAIN_MAX 1 1\n", "line 2: expected 3 values, found 2"},
        {"keyword after rows", "LUT_3D_SIZE 2\n0 0 0\nTITLE \"late\"\n", "line 3: \"TITLE\" after the rows"},
        {"open quote", "TITLE \"unfinished\nLUT_3D_SIZE 2\n", "line 1: the title has no closing quote"},
        {"empty file", "", "line 1: no LUT_3D_SIZE or LUT_1D_SIZE"},
    };
    for (const RefusedText& c : cases) {
        const std::string message = ErrorMessageOf<CubeInputError>([&] { ParseCube(c.text); });
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix. A case may thus give just the beginning of a message, as the one for size 2.5
        // does.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.name << ": " << message;
    }
}

TEST(CubeReaderTest, RefusesAnEndlessStreamBeforeItFillsMemory) {
    // One byte over the limit is the shortest text that must be refused. It holds no line end, so
    // reading it line by line would not bound the memory used.
    std::stringstream huge(std::string(kMaxCubeFileBytes + 1, '#'));
    EXPECT_THROW(ReadCube(huge), CubeInputError);
}

// The same arguments give the same cube. It has the lattice of an identity cube, with every value
// replaced.
Cube RandomCube(CubeDimensions dimensions, int size, unsigned seed) {
    Cube cube = IdentityCube(dimensions, size);
    std::mt19937 random(seed);
    // Whole 16-bit samples, as a transfer writes them, and a few arbitrary
    // floats.
    std::uniform_int_distribution<int> sample(0, 65535);
    std::uniform_real_distribution<float> any(0.0f, 1.0f);
    for (std::size_t i = 0; i < cube.values.size(); ++i) {
        // Since 7 and 3 share no factor, the arbitrary floats reach every channel: index 0 is a
        // red, 7 a green and 14 a blue. The rest are sample levels divided by 65535.
        cube.values[i] = i % 7 == 0 ? any(random) : static_cast<float>(sample(random)) / 65535.0f;
    }
    return cube;
}

TEST(CubeWriterTest, WritesTheStandardTextThatReadsBackExactly) {
    for (const auto& [dimensions, size] : std::vector<std::pair<CubeDimensions, int>>{
             {CubeDimensions::kThree, 2}, {CubeDimensions::kThree, 33}, {CubeDimensions::kOne, 4096}}) {
        Cube cube = RandomCube(dimensions, size, static_cast<unsigned>(size));
        cube.title = "match of a.hist to b.hist";
        // The ends differ between channels, so a mixed-up order would show in the text. All are
        // exact in binary and have a short decimal form, so the expected header can be spelled
        // out.
        cube.domain_max = {1.0f, 2.0f, 0.5f};
        cube.domain_min = {0.0f, -1.0f, 0.25f};
        std::ostringstream out;
        WriteCube(out, cube, {"measured in RGB from BT.709 limited range", "second"});
        const std::string text = out.str();
        const std::string three = dimensions == CubeDimensions::kThree ? "3D" : "1D";
        // Only the header is compared as text, again as a prefix: comments first, then title, size
        // and domain. The rows are left to the comparison below.
        EXPECT_EQ(
            text.rfind("# measured in RGB from BT.709 limited range\n# second\nTITLE \"match of a.hist to "
                       "b.hist\"\nLUT_" +
                           three + "_SIZE " + std::to_string(size) +
                           "\nDOMAIN_MIN 0 -1 0.25\nDOMAIN_MAX 1 2 0.5\n",
                       0),
            0u)
            << text.substr(0, 200);
        // Equality here has no tolerance, so the writer must print enough digits for each float to
        // come back as the same value. The comment lines are not part of the cube and drop out.
        EXPECT_EQ(ParseCube(text), cube);
    }
    // Each 16-bit sample comes back from the text as the same sample.
    Cube levels = IdentityCube(CubeDimensions::kOne, 65536);
    for (std::size_t i = 0; i < levels.values.size(); ++i) {
        // The whole-number division gives the three channels of a point the same level, so indices
        // 6, 7 and 8 all hold 2 / 65535. Over 65536 points, every 16-bit level occurs once.
        levels.values[i] = static_cast<float>(i / 3) / 65535.0f;
    }
    std::ostringstream out;
    WriteCube(out, levels);
    const Cube back = ParseCube(out.str());
    for (std::size_t i = 0; i < back.values.size(); i += 3) {
        // Scales the red of each point back to a level and rounds it, which must give the index of
        // the point.
        ASSERT_EQ(std::lround(back.values[i] * 65535.0f), static_cast<long>(i / 3));
    }
}

TEST(CubeWriterTest, RefusesATitleThatWouldNotReadBack) {
    Cube cube = IdentityCube(CubeDimensions::kThree, 2);
    // The title is written between quotes, so a quote inside it would make its end unclear to a
    // reader.
    cube.title = "say \"hi\"";
    std::ostringstream out;
    EXPECT_THROW(WriteCube(out, cube), std::invalid_argument);
    // The title is made valid again, so the next refusal can come only from the comment. Its
    // second half would stand on a line without a leading #, where the reader would take it for a
    // keyword.
    cube.title = "";
    EXPECT_THROW(WriteCube(out, cube, {"two\nlines"}), std::invalid_argument);
    // Both calls wrote to this stream, so it stays empty only if the writer checks the title and
    // the comments before it puts out anything.
    EXPECT_TRUE(out.str().empty());
}

}  // namespace
