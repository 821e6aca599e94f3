/*
 * Checks CopyPolarHistogram, which reads a polar histogram file and writes it out in standard
 * form, with normalised values. Inputs are hand-made or malformed files in a scratch directory,
 * and the expected text comes from the library's own normalisers and writers. The cases also fix
 * an order of work: an unwritable output is reported before the input is read, the input is read
 * completely, and only then is the output's content replaced.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "histogram/channel_histogram_file.h"
#include "histogram/deep_polar_histogram_file.h"
#include "histogram/normalise.h"
#include "histogram/normalise_table.h"
#include "histogram/polar_histogram_file.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

std::string Written(const PolarHistogram& histogram) {
    std::ostringstream out;
    WritePolarHistogramFile(out, histogram);
    return out.str();
}

// A hand-made file: raw counts, one value a line, labels apart.
std::string RawCountsFile(const Distribution& luma, const ChromaTable& chroma) {
    std::string text = "Y ";
    for (const double value : luma) text += std::to_string(static_cast<long>(value)) + "\n";
    // The standard form joins these labels as UV; here they stand on two lines with CR LF ends,
    // which the reader must accept as well.
    text += "U\r\nV\r\n";
    for (const double cell : chroma.Cells()) text += "  " + std::to_string(static_cast<long>(cell)) + "\r\n";
    return text;
}

class CopyPolarHistogramTest : public ::testing::Test {
protected:
    CopyPolarHistogramTest() {
        // Counts run from 0 to 16 and include zeros, such as at levels 0 and 17.
        for (int i = 0; i < 256; ++i) luma_counts_[i] = (i * 13) % 17;
        // A cell is filled when u ^ v is a multiple of 9, otherwise it is zero: (1, 8) gives 9 and
        // holds 1 + 8 = 9, while (1, 2) gives 3 and holds 0.
        for (std::size_t u = 0; u < 256; ++u) {
            for (std::size_t v = 0; v < 256; ++v)
                chroma_counts_[u][v] = static_cast<double>((u ^ v) % 9 == 0 ? u + v : 0);
        }
    }

    AVSValue Copy(const std::string& from, const std::string& to) {
        return host_.Call("CopyPolarHistogram", {from, to});
    }

    // The standard form of the counts: what every copy of them must hold.
    std::string StandardForm() const {
        return Written(PolarHistogram(Normalise(luma_counts_), NormaliseTable(chroma_counts_)));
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
    WriteFile(out, "old content\n");
    // AsInt gives -1 for an undefined result, so only a returned 0 passes.
    EXPECT_EQ(Copy(in, out).AsInt(-1), 0);
    EXPECT_EQ(ReadFile(out), StandardForm());
}

TEST_F(CopyPolarHistogramTest, RawCountsAndTheirNormalisedFormCopyAlike) {
    // Counts whose fractions have exact short forms: quarters and halves.
    Distribution luma{};
    // Luma 1 and 3 become 0.25 and 0.75; chroma 2, 1 and 1 become 0.5, 0.25 and 0.25. These are
    // exact in binary and sum to exactly 1, so normalising them a second time changes nothing.
    luma[0] = 1;
    luma[255] = 3;
    ChromaTable chroma;
    chroma[1][2] = 2;
    chroma[2][1] = 1;
    chroma[128][128] = 1;
    const std::string raw = directory_.Path("raw.hist");
    const std::string normalised = directory_.Path("normalised.hist");
    WriteFile(raw, RawCountsFile(luma, chroma));
    WriteFile(normalised, Written(PolarHistogram(Normalise(luma), NormaliseTable(chroma))));
    Copy(raw, directory_.Path("raw.copy"));
    Copy(normalised, directory_.Path("normalised.copy"));
    EXPECT_EQ(ReadFile(directory_.Path("raw.copy")), ReadFile(directory_.Path("normalised.copy")));
    EXPECT_EQ(ReadFile(directory_.Path("raw.copy")), ReadFile(normalised));
}

// A file of a deeper clip keeps its depth: its luma row stays 2^bits long.
TEST_F(CopyPolarHistogramTest, CopiesAFileOfAnyDepthAtItsDepth) {
    // 12 bits give 2^12 = 4096 luma levels; the chroma table stays at 256 by 256.
    DeepPolarHistogram deep{12, LevelDistribution(4096, 0.0), NormaliseTable(chroma_counts_)};
    deep.luma[0] = 0.25;
    deep.luma[4095] = 0.75;
    std::ostringstream standard;
    WriteDeepPolarHistogramFile(standard, deep);
    const std::string in = directory_.Path("deep.hist");
    std::string raw = standard.str();
    // Only the luma values become counts, summing to 4, while the chroma cells stay fractions, so
    // the copy matches only if the two are normalised separately.
    raw.replace(raw.find("0.25"), 4, "1");  // counts 1 and 3 are the same fractions
    raw.replace(raw.find("0.75"), 4, "3");
    WriteFile(in, raw);
    EXPECT_EQ(Copy(in, directory_.Path("copy.hist")).AsInt(-1), 0);
    EXPECT_EQ(ReadFile(directory_.Path("copy.hist")), standard.str());
}

TEST_F(CopyPolarHistogramTest, CopyingAFileOntoItselfRewritesItInStandardForm) {
    const std::string path = directory_.Path("same.hist");
    WriteFile(path, RawCountsFile(luma_counts_, chroma_counts_));
    // Passes only if the input has been read in full before the output is truncated.
    EXPECT_EQ(Copy(path, path).AsInt(-1), 0);
    EXPECT_EQ(ReadFile(path), StandardForm());
}

TEST_F(CopyPolarHistogramTest, AFileThatCannotBeReadIsReportedAndNothingIsWritten) {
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
        if (c.content) WriteFile(from, *c.content);
        // Renewed for each case, so that truncating the output before the input has been accepted
        // shows up below.
        WriteFile(to, "old content\n");
        EXPECT_HOST_ERROR(Copy(from, to),
                          "CopyPolarHistogram: cannot read histogram file '" + from + "': " + c.reason);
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
    WriteFile(path, "Y 1 2 3\nUV\n");
    EXPECT_HOST_ERROR(Copy(path, path), "CopyPolarHistogram: cannot read histogram file '" + path +
                                            "': line 1: expected 256 values, found 3");
    EXPECT_EQ(ReadFile(path), "Y 1 2 3\nUV\n");
}

TEST_F(CopyPolarHistogramTest, AnOutputThatCannotBeWrittenIsReportedFirst) {
    // Both paths are bad, and the message must name the output: it is tested before the input is
    // read. That test must not empty an existing file, since the cases above need old content to
    // survive a failed read.
    const std::string in = directory_.Path("missing.hist");
    const std::string out = directory_.Path("no/such/dir/out.hist");
    EXPECT_HOST_ERROR(Copy(in, out),
                      "CopyPolarHistogram: cannot write '" + out + "': No such file or directory");
}

}  // namespace
