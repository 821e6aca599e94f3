/*
 * Feeds hand-built histogram files to the WriteHuemimicCurve script function and checks the curve
 * text it writes. A curve file has one block per channel: the label before the first line, one
 * "input: output" line per level, then a blank line. An 8-bit block thus takes 257 lines, and an
 * index such as 257 + 100 means level 100 of the second block. The first test calls WriteCurveFile
 * directly to fix that layout; the others go through a host, from reading the files to writing the
 * curves. The tests for refused outputs and unreadable inputs also check that existing files keep
 * their text and that no stray file appears.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "histogram/channel_histogram_file.h"
#include "matching/curve_file.h"
#include "matching/match_curve.h"
#include "tests/support/input_error.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

using Counts = std::vector<int>;  // 256 raw counts; the reader normalises them

// The same count on each level, so after normalising each has a share of 1/256.
Counts Flat() { return Counts(256, 1); }
// Puts the whole share on one level; the 5 has no weight of its own once normalised. The level
// must lie in 0 to 255, as the index is not checked.
Counts SpikeAt(int level) {
    Counts counts(256, 0);
    counts[level] = 5;
    return counts;
}

// A channel histogram file as the writer lays it out: label, tab, 256 values
// each followed by a tab, line break.
std::string HistogramText(const std::string& labels, const std::vector<Counts>& rows) {
    std::string text;
    // The length of a row sets the depth of the file: 256 counts make an 8-bit file, 1024 a 10-bit
    // one. There must be a label character for each row.
    for (std::size_t k = 0; k < rows.size(); ++k) {
        text += labels[k];
        text += '\t';
        for (int value : rows[k]) text += std::to_string(value) + "\t";
        text += '\n';
    }
    return text;
}

// Blank lines are kept as empty strings, so "a", break, break, "b", break gives three entries:
// "a", an empty one and "b". The curve tests rely on this to find the blank line that ends a
// block.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    // After the loop start stands just past the last break, which is the end of the text only if
    // the text ends with a break.
    EXPECT_EQ(start, text.size()) << "text after the last line break";
    return lines;
}

// Expects line k of `lines` to read `text` for each {k, text}.
void ExpectLines(const std::vector<std::string>& lines,
                 const std::vector<std::pair<std::size_t, std::string>>& expected) {
    for (const auto& [k, text] : expected) {
        // A failed ASSERT leaves this helper but not the test that called it, so callers assert
        // the number of lines themselves first.
        ASSERT_LT(k, lines.size());
        EXPECT_EQ(lines[k], text) << "line " << k;
    }
}

TEST(CurveFile, LaysOutThreeBlocksOf257Lines) {
    Curve reversed{};
    Curve constant{};
    // The three curves differ, so blocks in the wrong order would show: reversed sends 200 to 55,
    // and constant sends every level to 7.
    for (int v = 0; v < 256; ++v) {
        reversed[v] = static_cast<std::uint8_t>(255 - v);
        constant[v] = 7;
    }
    std::ostringstream out;
    WriteCurveFile(out, {IdentityCurve(), reversed, constant});
    const std::string text = out.str();
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 771u);
    // The 17 characters are 7 for the labelled first line and 5 for each of the next two, breaks
    // included. This pins the raw separators, which a check on split lines would miss.
    EXPECT_EQ(text.substr(0, 17), "Y\t0: 0\n1: 1\n2: 2\n");
    ExpectLines(lines, {
                           {9, "9: 9"},
                           {10, "10: 10"},
                           {100, "100: 100"},
                           {255, "255: 255"},
                           {256, ""},
                           {257, "U\t0: 255"},
                           {257 + 200, "200: 55"},
                           {257 + 255, "255: 0"},
                           {513, ""},
                           {514, "V\t0: 7"},
                           {514 + 255, "255: 7"},
                           {770, ""},
                       });
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

// The known case: equal uniform histograms give 1, 2, ..., 255, 255 in every block.
TEST(WriteHuemimicCurve, WritesTheCurvesOfTwoHistogramFiles) {
    TestHost host;
    ScratchDirectory scratch;
    const std::string uniform = HistogramText("YUV", {Flat(), Flat(), Flat()});
    WriteFile(scratch.Path("a.hist"), uniform);
    WriteFile(scratch.Path("b.hist"), uniform);
    const AVSValue result = host.Call(
        "WriteHuemimicCurve", {scratch.Path("curve.txt"), scratch.Path("a.hist"), scratch.Path("b.hist")});
    ASSERT_TRUE(result.IsInt());
    // The fallback of -1 differs from the expected 0, so a value that is not an integer could not
    // pass as success.
    EXPECT_EQ(result.AsInt(-1), 0);
    const std::string text = ReadFile(scratch.Path("curve.txt"));
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 771u);
    const std::string labels[3] = {"Y", "U", "V"};
    for (int block = 0; block < 3; ++block) {
        const std::size_t first = static_cast<std::size_t>(block) * 257;
        // Each level goes one above the level its mass reaches: 0 to 1, 99 to 100, 254 to 255.
        // Level 255 has nowhere higher to go and stays at 255.
        ExpectLines(lines, {
                               {first, labels[block] + "\t0: 1"},
                               {first + 1, "1: 2"},
                               {first + 99, "99: 100"},
                               {first + 254, "254: 255"},
                               {first + 255, "255: 255"},
                               {first + 256, ""},
                           });
    }
    // Nineteen characters cover two lines of 9 and the final blank line, so the last block must
    // end with the blank line and nothing more.
    EXPECT_EQ(text.substr(text.size() - 19), "254: 255\n255: 255\n\n");
}

// The source's depth is the curves': a 10-bit source gives blocks of 1024
// lines, whatever the target's depth; a 10-bit spike's target, spread from
// an 8-bit spike at 50, covers 10-bit levels 200 to 203, a quarter each
// (and each level lands one above the level its mass reaches, as at 8 bits).
TEST(WriteHuemimicCurve, WritesOneLinePerLevelOfTheSourcesDepth) {
    TestHost host;
    ScratchDirectory scratch;
    const Counts flat10(1024, 1);
    WriteFile(scratch.Path("a10.hist"), HistogramText("YUV", {flat10, flat10, flat10}));
    WriteFile(scratch.Path("b8.hist"), HistogramText("YUV", {SpikeAt(50), Flat(), Flat()}));
    host.Call("WriteHuemimicCurve",
              {scratch.Path("curve.txt"), scratch.Path("a10.hist"), scratch.Path("b8.hist")});
    const std::vector<std::string> lines = Lines(ReadFile(scratch.Path("curve.txt")));
    ASSERT_EQ(lines.size(), 3u * 1025);
    // Source level 255 reaches 256/1024, the quarter that target level 200 holds, so it maps to
    // 201. Level 256 needs part of level 201 and maps to 202, and level 1023 needs all of them up
    // to 203 and maps to 204. U is flat on both sides, so it starts at 1 and stops at 1023.
    ExpectLines(lines, {
                           {0, "Y\t0: 201"},
                           {255, "255: 201"},
                           {256, "256: 202"},
                           {1023, "1023: 204"},
                           {1024, ""},
                           {1025, "U\t0: 1"},
                           {1025 + 1023, "1023: 1023"},
                       });
}

// Each block holds the curve of its own channel, source levels as input.
TEST(WriteHuemimicCurve, KeepsTheChannelsInOrder) {
    TestHost host;
    ScratchDirectory scratch;
    // Each channel gets its own kind of pair, so swapped blocks would show. Only V differs between
    // the two files, which makes it the channel that tells source from target.
    WriteFile(scratch.Path("a.hist"), HistogramText("YUV", {Flat(), SpikeAt(100), SpikeAt(50)}));
    WriteFile(scratch.Path("b.hist"), HistogramText("YUV", {Flat(), SpikeAt(100), Flat()}));
    host.Call("WriteHuemimicCurve",
              {scratch.Path("curve.txt"), scratch.Path("a.hist"), scratch.Path("b.hist")});
    const std::vector<std::string> lines = Lines(ReadFile(scratch.Path("curve.txt")));
    ASSERT_EQ(lines.size(), 771u);
    // In U the source has no mass below 100, so those levels map to 0, and from 100 on they map to
    // 101, one above the target's spike.
    ExpectLines(lines, {
                           {0, "Y\t0: 1"},
                           {257, "U\t0: 0"},
                           {257 + 99, "99: 0"},
                           {257 + 100, "100: 101"},
                           {257 + 255, "255: 101"},
                           {514, "V\t0: 0"},
                           {514 + 49, "49: 0"},
                           {514 + 50, "50: 128"},
                           {514 + 51, "51: 255"},
                       });
}

// The histogram is read before the curve file replaces it, in either position.

std::vector<std::string> DirectoryEntries(const std::string& root) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        names.push_back(entry.path().filename());
    // Directory order is unspecified; sorting lets lists of several names be compared.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WriteHuemimicCurve, RefusesToReplaceOneOfItsHistogramFiles) {
    // The two files are written once and shared by all the calls, which works because a refused
    // call must leave them as they were.
    ScratchDirectory scratch;
    const std::string a = HistogramText("YUV", {SpikeAt(10), Flat(), SpikeAt(200)});
    const std::string b = HistogramText("YUV", {Flat(), SpikeAt(30), SpikeAt(220)});
    WriteFile(scratch.Path("a.hist"), a);
    WriteFile(scratch.Path("b.hist"), b);
    const std::string path_a = scratch.Path("a.hist"), path_b = scratch.Path("b.hist");
    // The output comes first in each call, then source and target: it clashes with the source,
    // with the target, and with both.
    const std::vector<std::vector<std::string>> calls = {
        {path_a, path_a, path_b},
        {path_b, path_a, path_b},
        {path_a, path_a, path_a},
    };
    for (const std::vector<std::string>& files : calls) {
        SCOPED_TRACE(files[0] + " from " + files[1] + ", " + files[2]);
        TestHost host;
        EXPECT_HOST_ERROR(
            host.Call("WriteHuemimicCurve", {files[0], files[1], files[2]}),
            "WriteHuemimicCurve: the output '" + files[0] + "' is also an input of WriteHuemimicCurve");
        EXPECT_EQ(ReadFile(path_a), a);
        EXPECT_EQ(ReadFile(path_b), b);
        EXPECT_EQ(DirectoryEntries(scratch.Root()), (std::vector<std::string>{"a.hist", "b.hist"}));
    }
}

// The reader's own description for a text, to compare messages with.
std::string ReaderDescription(const std::string& text) {
    std::istringstream in(text);
    ChannelHistogram histogram{};
    const std::string description = InputErrorOf([&] { ReadYUVHistogram(in, histogram); });
    // InputErrorOf gives "no error" when nothing is thrown, so a text meant to be bad but accepted
    // is caught here.
    EXPECT_NE(description, "no error") << "the reader accepted the text";
    return description;
}

struct FailureCase {
    std::string name;
    std::string source;  // file contents; "missing" for no file
    std::string target;
    std::string failing;      // "a.hist" or "b.hist": the file the message names
    std::string description;  // empty: the reader's description of the failing file's text
};

// Every failure names the function and the file; the previous curve file stays
// as it was and no temporary file is left behind.
TEST(WriteHuemimicCurve, ReportsUnreadableHistogramFiles) {
    const std::string good = HistogramText("YUV", {Flat(), Flat(), Flat()});
    const std::string wrong_second_label = HistogramText("YVU", {Flat(), Flat(), Flat()});
    const std::string rgb = HistogramText("RGB", {Flat(), Flat(), Flat()});
    // The text is 3 * 515 = 1545 characters, so the half is 772. The cut falls in the U line after
    // 128 values, the last without its tab.
    const std::string cut_short = good.substr(0, good.size() / 2);
    // Where both files are bad, the expected message names the source, which fixes the reading
    // order. An empty source still exists, so it must give the reader's complaint and not the
    // system's.
    const std::vector<FailureCase> cases = {
        {"missing source", "missing", good, "a.hist", "No such file or directory"},
        {"missing target", good, "missing", "b.hist", "No such file or directory"},
        {"both missing: the source first", "missing", "missing", "a.hist", "No such file or directory"},
        {"second label V", wrong_second_label, good, "a.hist", "line 2: expected label U, found V"},
        {"bad source before bad target", rgb, wrong_second_label, "a.hist", ""},
        {"RGB target", good, rgb, "b.hist", ""},
        {"cut short", good, cut_short, "b.hist", ""},
        {"empty source", "", good, "a.hist", ""},
    };
    for (const FailureCase& row : cases) {
        SCOPED_TRACE(row.name);
        TestHost host;
        ScratchDirectory scratch;
        WriteSourceAndTarget(scratch, row.source, row.target);
        WriteFile(scratch.Path("curve.txt"), "previous curves\n");
        // Taken after the inputs and the old curve file are in place, so it already allows for
        // rows that leave an input out.
        const std::vector<std::string> before = DirectoryEntries(scratch.Root());
        const std::string failing_text = row.failing == "a.hist" ? row.source : row.target;
        const std::string description =
            row.description.empty() ? ReaderDescription(failing_text) : row.description;
        EXPECT_HOST_ERROR(host.Call("WriteHuemimicCurve", {scratch.Path("curve.txt"), scratch.Path("a.hist"),
                                                           scratch.Path("b.hist")}),
                          "WriteHuemimicCurve: cannot read histogram file '" + scratch.Path(row.failing) +
                              "': " + description);
        EXPECT_EQ(ReadFile(scratch.Path("curve.txt")), "previous curves\n");
        EXPECT_EQ(DirectoryEntries(scratch.Root()), before);
    }
}

TEST(WriteHuemimicCurve, ReportsACurveFileThatCannotBeWritten) {
    TestHost host;
    ScratchDirectory scratch;
    const std::string good = HistogramText("YUV", {Flat(), Flat(), Flat()});
    WriteFile(scratch.Path("a.hist"), good);
    const std::string path = scratch.Path("no-such-directory/curve.txt");
    // One file serves as both source and target. That is allowed, since the clash check concerns
    // the output, and so the call gets as far as the missing directory.
    EXPECT_HOST_ERROR(host.Call("WriteHuemimicCurve", {path, scratch.Path("a.hist"), scratch.Path("a.hist")}),
                      "WriteHuemimicCurve: cannot write '" + path + "': No such file or directory");
}

}  // namespace
