// Scene histogram files: blocks read back as ordinary histograms, read one
// block at a time whatever the file's size, and malformed files refused with
// the line at fault.
#include "scenes/scene_histogram_file.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "histogram/deep_histogram_file.h"
#include "histogram/deep_polar_histogram_file.h"
#include "histogram/histogram_file_text.h"
#include "histogram/normalise_table.h"
#include "tests/scenes/print_scene.h"
#include "tests/support/error_message.h"
#include "tests/support/histogram_file_texts.h"

namespace {

// A channel histogram of `bits` whose mass sits around `centre` (0 to 1).
HistogramFile Channels(int bits, double centre, HistogramFileKind kind = HistogramFileKind::kYUVChannel) {
    DeepChannelHistogram histogram;
    histogram.bits = bits;
    const std::size_t levels = LevelCount(bits);
    for (std::size_t k = 0; k < 3; ++k) {
        LevelDistribution counts(levels, 0.0);
        const auto at = static_cast<std::size_t>(centre * static_cast<double>(levels - 1));
        counts[at] = 3.0 + static_cast<double>(k);
        counts[(at + 7 * (k + 1)) % levels] = 1.0;
        histogram.channels[k] = NormaliseLevels(counts);
    }
    return {kind, histogram};
}

HistogramFile Polar(int bits, int u) {
    DeepPolarHistogram histogram;
    histogram.bits = bits;
    LevelDistribution luma(LevelCount(bits), 0.0);
    luma[static_cast<std::size_t>(u)] = 2.0;
    luma[LevelCount(bits) - 1] = 1.0;
    histogram.luma = NormaliseLevels(luma);
    ChromaTable chroma;
    chroma[static_cast<std::size_t>(u)][128] = 5.0;
    chroma[128][static_cast<std::size_t>(u)] = 1.0;
    histogram.chroma = NormaliseTable(std::move(chroma));
    return {HistogramFileKind::kPolar, histogram};
}

std::string Written(const std::vector<SceneHistogram>& blocks) {
    std::ostringstream out;
    SceneHistogramWriter writer(out);
    for (const SceneHistogram& block : blocks) writer.Write(block);
    return out.str();
}

std::string RefusalOf(const std::string& text, std::optional<HistogramFileKind> kind = std::nullopt) {
    std::istringstream in(text);
    return ErrorMessageOf<SceneListInputError>([&] { ReadSceneHistograms(in, kind); });
}

TEST(SceneHistogramFileTest, EachBlockIsAnOrdinaryHistogramAndReadsBack) {
    struct Case {
        const char* name;
        std::vector<HistogramFile> histograms;
    };
    const std::vector<Case> cases = {
        {"8-bit YUV", {Channels(8, 0.2), Channels(8, 0.5), Channels(8, 0.9)}},
        {"10-bit RGB",
         {Channels(10, 0.1, HistogramFileKind::kRGBChannel),
          Channels(10, 0.7, HistogramFileKind::kRGBChannel)}},
        {"16-bit YUV", {Channels(16, 0.3)}},
        {"8-bit polar", {Polar(8, 40), Polar(8, 200)}},
        {"12-bit polar", {Polar(12, 90), Polar(12, 10)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SceneHistogram> blocks;
        std::string expected;
        int first = 0;
        for (std::size_t k = 0; k < c.histograms.size(); ++k) {
            const Scene scene{first, first + 10 * static_cast<int>(k) + 4};
            blocks.push_back({scene, c.histograms[k]});
            expected += "scene " + std::to_string(scene.first) + " " + std::to_string(scene.last) + "\n" +
                        OrdinaryHistogramText(c.histograms[k]);
            first = scene.last + 1;
        }
        const std::string text = Written(blocks);
        EXPECT_EQ(text, expected);
        std::istringstream in(text);
        const std::vector<SceneHistogram> read = ReadSceneHistograms(in);
        ASSERT_EQ(read.size(), blocks.size());
        for (std::size_t k = 0; k < read.size(); ++k) {
            EXPECT_EQ(read[k].scene, blocks[k].scene);
            // As the ordinary reader reads the ordinary file.
            EXPECT_TRUE(SameHistogramFile(
                read[k].histogram,
                ReadHistogramFileAs(OrdinaryHistogramText(c.histograms[k]), c.histograms[k].kind)));
        }
    }
}

TEST(SceneHistogramFileTest, WriterRefusesScenesOutOfOrderAndMixedBlocks) {
    std::ostringstream out;
    SceneHistogramWriter writer(out);
    EXPECT_THROW(writer.Write({{1, 5}, Channels(8, 0.5)}), std::invalid_argument);
    writer.Write({{0, 5}, Channels(8, 0.5)});
    EXPECT_THROW(writer.Write({{7, 9}, Channels(8, 0.5)}), std::invalid_argument);
    EXPECT_THROW(writer.Write({{6, 9}, Channels(10, 0.5)}), std::invalid_argument);
    EXPECT_THROW(writer.Write({{6, 9}, Polar(8, 3)}), std::invalid_argument);
    writer.Write({{6, 9}, Channels(8, 0.1)});
    EXPECT_EQ(writer.ScenesWritten(), (SceneList{{0, 5}, {6, 9}}));
}

TEST(SceneHistogramFileTest, MalformedFilesAreRefusedWithTheLineAtFault) {
    const std::string a = OrdinaryHistogramText(Channels(8, 0.2));  // three lines
    const std::string deep = OrdinaryHistogramText(Channels(10, 0.2));
    const std::string polar = OrdinaryHistogramText(Polar(8, 40));
    std::string bad_value = a;
    bad_value.replace(bad_value.find('\t', bad_value.find('U')) + 1, 1, "x");
    const std::vector<RefusedText> cases = {
        {"empty", "", "no scene in the file"},
        {"white space only", " \n\n\t", "no scene in the file"},
        {"an ordinary file", a, "line 1: expected \"scene FIRST LAST\", found \"Y"},
        {"not at frame 0", "scene 3 9\n" + a, "line 1: the first scene starts at frame 3, not 0"},
        {"overlap", "scene 0 9\n" + a + "scene 5 12\n" + a,
         "line 5: scene 5 12 overlaps or comes before the one after scene 0 9"},
        {"unsorted", "scene 0 9\n" + a + "scene 10 19\n" + a + "scene 0 9\n" + a,
         "line 9: scene 0 9 overlaps or comes before"},
        {"gap", "scene 0 9\n" + a + "scene 11 19\n" + a, "line 5: gap before scene 11 19 after scene 0 9"},
        {"ends before it starts", "scene 0 9\n" + a + "scene 10 8\n" + a, "line 5: scene 10 8 ends before"},
        {"header of three numbers", "scene 0 9 10\n" + a, "line 1: expected \"scene FIRST LAST\""},
        {"negative frame", "scene 0 -9\n" + a, "line 1: frame -9 is negative"},
        {"a bad value in the second block", "scene 0 9\n" + a + "\nscene 10 19\n" + bad_value,
         "line 8: value 1 is not a number"},
        {"a polar block in a channel file", "scene 0 9\n" + a + "scene 10 19\n" + polar,
         "line 5: the block of scene 10 19 is a polar histogram file; expected a channel histogram file of "
         "Y, U, V"},
        {"another depth", "scene 0 9\n" + a + "scene 10 19\n" + deep,
         "line 5: the block of scene 10 19 is 10-bit, the blocks before it 8-bit"},
        {"text after a histogram", "scene 0 9\n" + a + "W 1\n",
         "line 5: unexpected text after the histogram"},
        {"a header without its histogram", "scene 0 9\n" + a + "scene 10 19\n", "line 6: expected label Y"},
    };
    for (const RefusedText& c : cases) {
        const std::string refusal = RefusalOf(c.text);
        EXPECT_EQ(refusal.rfind(c.message, 0), 0u) << c.name << ": " << refusal;
    }
    // A file of polar blocks where channel ones are wanted.
    EXPECT_EQ(
        RefusalOf("scene 0 9\n" + polar, HistogramFileKind::kYUVChannel),
        "line 1: the block of scene 0 9 is a polar histogram file; expected a channel histogram file of Y, "
        "U, V");
}

// A stream of one header and then values without end: the reader refuses the
// block once it passes an ordinary file's bound, having read little more.
class EndlessBlock : public std::streambuf {
public:
    std::size_t Given() const { return given_; }

protected:
    int_type underflow() override {
        if (given_ == 0) {
            buffer_ = "scene 0 9\nY\t";
        } else {
            buffer_.assign(1 << 16, '1');
            for (std::size_t k = 1; k < buffer_.size(); k += 2) buffer_[k] = '\t';
        }
        given_ += buffer_.size();
        setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
        return traits_type::to_int_type(buffer_[0]);
    }

private:
    std::string buffer_;
    std::size_t given_ = 0;
};

TEST(SceneHistogramFileTest, ABlockPastTheBoundIsRefusedWithoutReadingOn) {
    EndlessBlock endless;
    std::istream in(&endless);
    SceneHistogramReader reader(in);
    EXPECT_EQ(ErrorMessageOf<SceneListInputError>([&] { reader.Next(); }),
              "line 1: the histogram of scene 0 9 is larger than 64 MiB");
    EXPECT_LT(endless.Given(), kMaxHistogramFileBytes + (std::size_t{1} << 20));
}

TEST(SceneHistogramFileTest, ManyBlocksAreReadOneAtATime) {
    // Blocks cross the reader's chunks at every offset; CR LF line ends too.
    std::vector<SceneHistogram> blocks;
    for (int k = 0; k < 400; ++k) blocks.push_back({{3 * k, 3 * k + 2}, Channels(8, (k % 97) / 97.0)});
    std::string text = Written(blocks);
    std::string crlf;
    for (const char c : text) c == '\n' ? crlf += "\r\n" : crlf += c;
    for (const std::string& file : {text, crlf}) {
        std::istringstream in(file);
        SceneHistogramReader reader(in);
        std::size_t read = 0;
        while (const std::optional<SceneHistogram> block = reader.Next()) {
            ASSERT_LT(read, blocks.size());
            EXPECT_EQ(block->scene, blocks[read].scene);
            EXPECT_TRUE(SameHistogramFile(block->histogram,
                                          ReadHistogramFileAs(OrdinaryHistogramText(blocks[read].histogram),
                                                              HistogramFileKind::kYUVChannel)));
            ++read;
        }
        EXPECT_EQ(read, blocks.size());
    }
}

TEST(SceneHistogramFileTest, CutsAreReadFromAListOrFromAnotherScenesFile) {
    const SceneList scenes = {{0, 11}, {12, 40}, {41, 41}};
    std::vector<SceneHistogram> blocks;
    for (const Scene& scene : scenes) blocks.push_back({scene, Polar(8, scene.first)});
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"scene list", "# cuts\n0 11\n12 40\n41 41\n"},
        {"scene histogram file", Written(blocks)},
        {"scene histogram file after white space", "\n  \n" + Written(blocks)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        EXPECT_EQ(ReadSceneCuts(in), scenes);
    }
    std::istringstream gap("scene 0 9\n" + OrdinaryHistogramText(Channels(8, 0.5)) + "scene 11 12\n");
    EXPECT_THROW(ReadSceneCuts(gap), SceneListInputError);
    std::istringstream list_gap("0 9\n11 12\n");
    EXPECT_THROW(ReadSceneCuts(list_gap), SceneListInputError);
}

}  // namespace
