/*
 * Runs the script function CopyPolarHistogram in a test host and compares the files it leaves with
 * text that the histogram library's own normalising and writing code produces. The fixture
 * supplies one set of luma and chroma counts, a host and a scratch directory. A test writes an
 * input file there, calls Copy and reads the output back. The cases cover hand-typed counts,
 * deeper luma rows, copies of copies and copying a file onto itself. The refusals also check that
 * what the output held before is still there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "histogram/channel_histogram_file.h"
#include "histogram/deep_polar_histogram_file.h"
#include "histogram/normalise.h"
#include "histogram/normalise_table.h"
#include "histogram/polar_histogram_file.h"
#include "tests/support/polar_file_text.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// A hand-made file: raw counts, one value a line, labels apart.
std::string RawCountsFile(const Distribution& luma, const ChromaTable& chroma) {
    // Whole counts only, since the cast to long drops a fraction. The layout differs from the
    // written form on purpose: one value a line, U and V on lines of their own, LF in the luma
    // part, CRLF and leading spaces in the table. The reader has to take all of it as plain white
    // space.
    std::string text = "Y ";
    for (const double value : luma) text += std::to_string(static_cast<long>(value)) + "\n";
    text += "U\r\nV\r\n";
    for (const double cell : chroma.Cells()) text += "  " + std::to_string(static_cast<long>(cell)) + "\r\n";
    return text;
}

// GoogleTest builds a new fixture for each test, so host, directory and counts start fresh and no
// file passes from one test to the next.
class CopyPolarHistogramTest : public ::testing::Test {
protected:
    CopyPolarHistogramTest() {
        // Counts from 0 to 16 in a scattered order: level 1 gets 13, level 2 gets 26 % 17 = 9.
        // Each multiple of 17 gets 0, so the row has empty levels too.
        for (int i = 0; i < 256; ++i) luma_counts_[i] = (i * 13) % 17;
        for (std::size_t u = 0; u < 256; ++u) {
            // A sparse table: a cell is filled only where u ^ v is a multiple of 9. Cell [0][9]
            // holds 9 and the diagonal holds 2u, which leaves [0][0] empty.
            for (std::size_t v = 0; v < 256; ++v)
                chroma_counts_[u][v] = static_cast<double>((u ^ v) % 9 == 0 ? u + v : 0);
        }
    }

    AVSValue Copy(const std::string& from, const std::string& to) {
        return host_.Call("CopyPolarHistogram", {from, to});
    }

    // The standard form of the counts: what every copy of them must hold.
    std::string StandardForm() const {
        // Built from the counts in memory, without reading any file, so a mistake in parsing the
        // input cannot hide in the expected text as well.
        return WrittenPolarText(PolarHistogram(Normalise(luma_counts_), NormaliseTable(chroma_counts_)));
    }

    TestHost host_;
    ScratchDirectory directory_;
    Distribution luma_counts_{};
    ChromaTable chroma_counts_;
};

TEST_F(CopyPolarHistogramTest, WritesAHandMadeFileOfCountsInStandardForm) {
    const std::string in = directory_.Path("counts.hist");
    const std::string out = directory_.Path("copy.hist");
    WriteFile(in, RawCountsFile(luma_counts_, chroma_counts_));
    // The output exists beforehand, so the copy must replace it whole and not append to it.
    WriteFile(out, "old content\n");
    // AsInt(-1) yields -1 when the function returns no value, so only a real 0 passes.
    EXPECT_EQ(Copy(in, out).AsInt(-1), 0);
    EXPECT_EQ(ReadFile(out), StandardForm());
}

TEST_F(CopyPolarHistogramTest, RawCountsAndTheirNormalisedFormCopyAlike) {
    // Counts whose fractions have exact short forms: quarters and halves.
    Distribution luma{};
    luma[0] = 1;
    luma[255] = 3;
    ChromaTable chroma;
    // The counts sum to 4 and become 0.5, 0.25 and 0.25. Cells [1][2] and [2][1] differ, so a
    // table read with its axes exchanged would show.
    chroma[1][2] = 2;
    chroma[2][1] = 1;
    chroma[128][128] = 1;
    const std::string raw = directory_.Path("raw.hist");
    const std::string normalised = directory_.Path("normalised.hist");
    WriteFile(raw, RawCountsFile(luma, chroma));
    WriteFile(normalised, WrittenPolarText(PolarHistogram(Normalise(luma), NormaliseTable(chroma))));
    Copy(raw, directory_.Path("raw.copy"));
    Copy(normalised, directory_.Path("normalised.copy"));
    EXPECT_EQ(ReadFile(directory_.Path("raw.copy")), ReadFile(directory_.Path("normalised.copy")));
    // The second check is the stronger one: a file already in standard form comes out byte for
    // byte as it went in.
    EXPECT_EQ(ReadFile(directory_.Path("raw.copy")), ReadFile(normalised));
}

// A file of a deeper clip keeps its depth: its luma row stays 2^bits long.
TEST_F(CopyPolarHistogramTest, CopiesAFileOfAnyDepthAtItsDepth) {
    // 12 bits make 2^12 = 4096 levels. Only the first and the last are filled, so a row cut to 256
    // values would lose the 0.75.
    DeepPolarHistogram deep{12, LevelDistribution(4096, 0.0), NormaliseTable(chroma_counts_)};
    deep.luma[0] = 0.25;
    deep.luma[4095] = 0.75;
    std::ostringstream standard;
    WriteDeepPolarHistogramFile(standard, deep);
    const std::string in = directory_.Path("deep.hist");
    std::string raw = standard.str();
    // find takes the first match, which is the luma value because the luma row comes before the
    // table.
    raw.replace(raw.find("0.25"), 4, "1");  // counts 1 and 3 are the same fractions
    raw.replace(raw.find("0.75"), 4, "3");
    WriteFile(in, raw);
    EXPECT_EQ(Copy(in, directory_.Path("copy.hist")).AsInt(-1), 0);
    EXPECT_EQ(ReadFile(directory_.Path("copy.hist")), standard.str());
}

// The file read and written again, as it is, by the readers and writer.
std::string Reprinted(const std::string& text) {
    std::istringstream in(text);
    std::ostringstream out;
    WriteDeepPolarHistogramFile(out, ReadDeepPolarHistogramFile(in));
    return out.str();
}

// Fractions whose six-digit forms do not sum to 1 closely enough: reading
// them back and normalising them again moved a last digit, copy after copy.
TEST_F(CopyPolarHistogramTest, ACopyOfACopyIsTheCopy) {
    // Returns the file's text together with the counts behind it, so that the copies can later be
    // held against the exact fractions and not only against each other.
    const auto raw_file = [](int bits, const std::vector<double>& luma_counts,
                             const std::vector<double>& chroma_counts) {
        DeepPolarHistogram counts{bits, LevelDistribution(LevelCount(bits), 0.0), {}};
        // Spread over the row, from its first level to its last.
        const std::size_t gap = (counts.luma.size() - 1) / std::max<std::size_t>(luma_counts.size() - 1, 1);
        // The gap is rounded down, so the last index stays inside the row. Six counts at 16 bits
        // lie 65535 / 5 = 13107 apart, from level 0 to level 65535. A single count goes to level
        // 0, and the max above keeps its gap from dividing by zero.
        for (std::size_t i = 0; i < luma_counts.size(); ++i) counts.luma[i * gap] = luma_counts[i];
        for (std::size_t i = 0; i < chroma_counts.size(); ++i)
            // Scattered over the table (7919 is prime to 65,536: no cell twice).
            for (std::size_t i = 0; i < chroma_counts.size(); ++i)
                counts.chroma.Cells()[i * 7919 % counts.chroma.Cells().size()] = chroma_counts[i];
        std::ostringstream out;
        WriteDeepPolarHistogramFile(out, counts);
        return std::pair(out.str(), counts);
    };
    // Both formulas add 1, so no count is zero: luma runs from 1 to at most 251, and chroma from 1
    // to 96 * 13 + 1 = 1249.
    std::vector<double> luma_counts(256), chroma_counts(3000);
    for (std::size_t i = 0; i < luma_counts.size(); ++i)
        luma_counts[i] = static_cast<double>(i * i % 251 + 1);
    for (std::size_t i = 0; i < chroma_counts.size(); ++i)
        chroma_counts[i] = static_cast<double>(i % 97 * 13 + 1);
    // 48, 55 and 1 sum to 104 and print as 0.461538, 0.528846 and 0.00961538, which add up to
    // 0.99999938. Dividing by that sum once more turns the last value into 0.00961539, the very
    // drift this test looks for.
    const struct {
        const char* name;
        std::pair<std::string, DeepPolarHistogram> file;
    } cases[] = {
        {"8-bit, luma of three levels", raw_file(8, {48, 55, 1}, {1})},
        {"8-bit, chroma of three pairs", raw_file(8, {1}, {48, 55, 1})},
        {"8-bit, many levels and pairs", raw_file(8, luma_counts, chroma_counts)},
        {"16-bit, luma of three levels", raw_file(16, {48, 55, 1}, {2, 5})},
        {"16-bit, luma of six levels", raw_file(16, {58, 19, 58, 14, 15, 52}, {1})},
        {"16-bit, many levels and pairs", raw_file(16, luma_counts, chroma_counts)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host_.Env().StartScript();  // each case a run of its own: a run writes a file once
        const std::string names[] = {directory_.Path("raw.polar"), directory_.Path("copy1.polar"),
                                     directory_.Path("copy2.polar"), directory_.Path("copy3.polar")};
        WriteFile(names[0], c.file.first);
        // Each round reads what the round before wrote: raw to copy1, copy1 to copy2, copy2 to
        // copy3.
        for (int round = 0; round < 3; ++round) ASSERT_EQ(Copy(names[round], names[round + 1]).AsInt(-1), 0);
        const std::string copy = ReadFile(names[1]);
        EXPECT_EQ(ReadFile(names[2]), copy);
        EXPECT_EQ(ReadFile(names[3]), copy);
        // Where normalising the printed values once more moves no digit, the
        // copy is the plain one it always was.
        const std::string plain = Reprinted(c.file.first);
        // Tells the stable inputs from the drifting ones: only where a second reprint equals the
        // first must the copy match the plain reprint. For the others the checks on the later
        // copies and on the fractions still hold.
        if (Reprinted(plain) == plain) {
            EXPECT_EQ(copy, plain);
        }

        // Each value is its fraction to six digits, give or take one last digit.
        std::istringstream in(copy);
        const DeepPolarHistogram read = ReadDeepPolarHistogramFile(in);
        const LevelDistribution luma = NormaliseLevels(c.file.second.luma);
        const ChromaTable chroma = NormaliseTable(c.file.second.chroma);
        // Stops here on a wrong length, since the loop below indexes both rows by the same level.
        ASSERT_EQ(read.luma.size(), luma.size());
        // The tolerance is relative. For six digits starting with 1 the last digit is worth up to
        // 1e-5 of the value, and rounding adds half of that, so 2e-5 covers one step. For an empty
        // level the tolerance is 0, so it must read back as exactly 0.
        for (std::size_t v = 0; v < luma.size(); ++v) ASSERT_NEAR(read.luma[v], luma[v], 2e-5 * luma[v]) << v;
        for (std::size_t i = 0; i < chroma.Cells().size(); ++i)
            ASSERT_NEAR(read.chroma.Cells()[i], chroma.Cells()[i], 2e-5 * chroma.Cells()[i]) << i;
    }
}

TEST_F(CopyPolarHistogramTest, CopyingAFileOntoItselfRewritesItInStandardForm) {
    const std::string path = directory_.Path("same.hist");
    WriteFile(path, RawCountsFile(luma_counts_, chroma_counts_));
    // Passes only if the input is read in full before the same path is opened for writing.
    EXPECT_EQ(Copy(path, path).AsInt(-1), 0);
    EXPECT_EQ(ReadFile(path), StandardForm());
}

TEST_F(CopyPolarHistogramTest, AFileThatCannotBeReadIsReportedAndNothingIsWritten) {
    // A well-formed file of the other kind, so the refusal must come from recognising the kind and
    // not from a parse error.
    ChannelHistogram flat{};
    for (Distribution& row : flat) row.fill(1.0 / 256);
    std::ostringstream channel_histogram;
    WriteYUVHistogram(channel_histogram, flat);
    std::string labels_swapped = StandardForm();
    labels_swapped.replace(labels_swapped.find("UV"), 2, "VU");
    std::string word_in_table = "Y";
    for (int i = 0; i < 256; ++i) word_in_table += " 1";
    word_in_table += "\nUV\n1 2 three";

    struct Case {
        const char* name;
        std::optional<std::string> content;  // none: no such file
        std::string reason;
    };
    const Case cases[] = {
        {"missing", std::nullopt, "No such file or directory"},
        {"empty", "", "line 1: expected 256 values, found 0"},
        {"a channel histogram", channel_histogram.str(),
         "it is a channel histogram file of Y, U, V; CopyPolarHistogram takes polar histogram files "
         "(Huemimic "
         "takes channel ones)"},
        {"labels V U", labels_swapped, "line 2: expected labels U V, found V U"},
        {"a word in the table", word_in_table, "line 3: value 3 is not a number"},
    };
    for (const Case& c : cases) {
        const std::string from = directory_.Path(std::string(c.name) + ".hist");
        const std::string to = directory_.Path("out.hist");
        // Without content no file is made, which is the missing-file case.
        if (c.content) WriteFile(from, *c.content);
        WriteFile(to, "old content\n");
        EXPECT_HOST_ERROR(Copy(from, to),
                          "CopyPolarHistogram: cannot read histogram file '" + from + "': " + c.reason);
        // The input must therefore be read and accepted before the output is touched.
        EXPECT_EQ(ReadFile(to), "old content\n") << c.name;
    }

    // A stream would open a directory and read nothing from it; it is refused by name.
    const std::string directory = directory_.Path("a directory");
    std::filesystem::create_directory(directory);
    EXPECT_HOST_ERROR(Copy(directory, directory_.Path("out.hist")),
                      "CopyPolarHistogram: cannot read histogram file '" + directory + "': Is a directory");
}

TEST_F(CopyPolarHistogramTest, AMalformedFileCopiedOntoItselfStaysAsItWas) {
    const std::string path = directory_.Path("same.hist");
    // Input and output are one file here, so opening it for writing before the parse has succeeded
    // would destroy the user's only copy.
    WriteFile(path, "Y 1 2 3\nUV\n");
    EXPECT_HOST_ERROR(Copy(path, path), "CopyPolarHistogram: cannot read histogram file '" + path +
                                            "': line 1: expected 256 values, found 3");
    EXPECT_EQ(ReadFile(path), "Y 1 2 3\nUV\n");
}

TEST_F(CopyPolarHistogramTest, AnOutputThatCannotBeWrittenIsReportedFirst) {
    // Both paths are bad: the input does not exist and the output's folder does not either. The
    // error must name the output, so that check has to run before the input is read.
    const std::string in = directory_.Path("missing.hist");
    const std::string out = directory_.Path("no/such/dir/out.hist");
    EXPECT_HOST_ERROR(Copy(in, out),
                      "CopyPolarHistogram: cannot write '" + out + "': No such file or directory");
}

}  // namespace
