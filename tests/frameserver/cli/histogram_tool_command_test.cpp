// The command's histogram tools: --distance prints how far apart two
// histogram files are, --picture draws their match; both refuse bad files
// and bad command lines with the command's exit statuses.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// The command is run on small histogram files, and its exit status, both output streams and the
// files it leaves are compared with exact expectations. Before each test the fixture measures two
// flat clips in process through the host and writes a.hist and b.hist into its own scratch
// directory. The tests then start the command in that directory, so bare file names in the
// arguments resolve there. Further inputs, such as scene files and a spoilt histogram, are built
// as text from those two files, so they follow whatever format WriteHistogram writes.
class HistogramToolCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // Two flat grey clips two levels apart in Y, equal in U and V.
        Measure("$808080", "a.hist");
        Measure("$828080", "b.hist");
    }
    // The colour is written as in a script, and colour + 1 steps over the $ because std::stoi
    // takes only the hex digits: "$828080" becomes 0x828080, which is Y 130, U 128, V 128. The
    // result of WriteHistogram is dropped, so the call itself has to finish the file before the
    // command reads it.
    void Measure(const char* colour, const char* file) {
        const AVSValue clip = host.Call("BlankClip", {},
                                        {{"width", 64},
                                         {"height", 48},
                                         {"length", 2},
                                         {"color_yuv", std::stoi(colour + 1, nullptr, 16)}});
        host.Call("WriteHistogram", {clip, AVSValue(directory.Path(file))});
    }

    TestHost host;
    ScratchDirectory directory;
};

// All of Y sits at level 128 in a.hist and at 130 in b.hist. At levels 128 and 129 one cumulative
// distribution is already 1 and the other still 0, hence the gap of 1.0000, and the whole mass
// moves two levels, hence 2.00. U and V are equal, so both figures are zero.
TEST_F(HistogramToolCommand, DistancePrintsOneLinePerChannel) {
    const CommandOutcome outcome = RunHuemimic(directory.Root(), "--distance a.hist b.hist");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out,
              "Y: largest CDF gap 1.0000, earth mover's distance 2.00 levels\n"
              "U: largest CDF gap 0.0000, earth mover's distance 0.00 levels\n"
              "V: largest CDF gap 0.0000, earth mover's distance 0.00 levels\n");
}

TEST_F(HistogramToolCommand, PictureWritesAnSvgDocument) {
    // The output name belongs to --picture; the source and the target follow it.
    const CommandOutcome outcome = RunHuemimic(directory.Root(), "--picture match.svg a.hist b.hist");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    const std::string svg = ReadFile(directory.Path("match.svg"));
    // Only the root tag and both file names are looked for, so a change to the drawing does not
    // break this test.
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("a.hist"), std::string::npos);
    EXPECT_NE(svg.find("b.hist"), std::string::npos);
}

// Scene histogram files, made of the measured files: scene 0 is the clip of
// a.hist, scene 1 that of b.hist.
TEST_F(HistogramToolCommand, SceneFilesGiveARowPerScene) {
    const std::string a = ReadFile(directory.Path("a.hist")), b = ReadFile(directory.Path("b.hist"));
    WriteFile(directory.Path("ab.scenes"), "scene 0 1\n" + a + "scene 2 3\n" + b);
    WriteFile(directory.Path("bb.scenes"), "scene 0 4\n" + b + "scene 5 9\n" + b);
    WriteFile(directory.Path("b.scenes"), "scene 0 9\n" + b);

    const std::string header =
        "scene\tframes\tY EMD (levels)\tY gap\tU EMD (levels)\tU gap\tV EMD (levels)\tV gap\n";
    struct Row {
        const char* arguments;
        std::string out;
    };
    // Rows carry the frame range and frame count of the first file's scenes, even where the second
    // file's ranges differ (0-4 and 5-9 in bb.scenes). A plain histogram as second file is
    // compared with every scene: a.hist gives 0.00 for scene 0 and 2.00 for scene 1. The adjacent
    // literals join into one string, so "2-" and "3" form the label 2-3.
    const Row rows[] = {
        {"--distance ab.scenes bb.scenes", header + "0-1\t2\t2.00\t1.0000\t0.00\t0.0000\t0.00\t0.0000\n2-"
                                                    "3\t2\t0.00\t0.0000\t0.00\t0.0000\t0.00\t0.0000\n"},
        {"--distance ab.scenes a.hist", header + "0-1\t2\t0.00\t0.0000\t0.00\t0.0000\t0.00\t0.0000\n2-"
                                                 "3\t2\t2.00\t1.0000\t0.00\t0.0000\t0.00\t0.0000\n"},
    };
    for (const Row& row : rows) {
        const CommandOutcome outcome = RunHuemimic(directory.Root(), row.arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, row.out) << row.arguments;
    }

    const CommandOutcome picture = RunHuemimic(directory.Root(), "--picture scenes.svg ab.scenes bb.scenes");
    EXPECT_EQ(picture.status, 0) << picture.err;
    const std::string svg = ReadFile(directory.Path("scenes.svg"));
    // rfind with position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find(">scene 0-1 (2 frames)</text>"), std::string::npos);
    EXPECT_NE(svg.find(">scene 2-3 (2 frames)</text>"), std::string::npos);
    EXPECT_NE(svg.find("id=\"scene-2-channel-0-curve\""), std::string::npos);

    // Two scenes against one cannot be paired, and the refusal must come without leaving a picture
    // behind.
    const CommandOutcome refused = RunHuemimic(directory.Root(), "--picture m.svg ab.scenes b.scenes");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "huemimic: MatchPicture: 'ab.scenes' has 2 scenes and 'b.scenes' 1; scene k of one is compared "
              "with scene k of the other, so both must have as many\n");
    EXPECT_FALSE(FileExists(directory.Path("m.svg")));
}

TEST_F(HistogramToolCommand, RefusesBadFilesAndCommandLines) {
    struct Row {
        const char* arguments;
        int status;
        const char* message;
    };
    // Status 1 goes with files that cannot be read, written or used together, status 2 with a
    // command line that is itself wrong. An output that is also an input is recognised under
    // another spelling too, as ./b.hist shows.
    const Row rows[] = {
        {"--distance a.hist missing.hist", 1,
         "huemimic: HistogramDistance: cannot read histogram file 'missing.hist': No such file or "
         "directory\n"},
        {"--picture match.svg missing.hist b.hist", 1,
         "huemimic: MatchPicture: cannot read histogram file 'missing.hist': No such file or directory\n"},
        {"--distance negative.hist b.hist", 1,
         "huemimic: HistogramDistance: cannot read histogram file 'negative.hist': line 1: value 129 is "
         "negative\n"},
        {"--picture m.svg a.hist negative.hist", 1,
         "huemimic: MatchPicture: cannot read histogram file 'negative.hist': line 1: value 129 is "
         "negative\n"},
        {"--picture no/such/dir/m.svg a.hist b.hist", 1,
         "huemimic: MatchPicture: cannot write 'no/such/dir/m.svg': No such file or directory\n"},
        {"--distance a.hist", 2,
         "huemimic: --distance needs two histogram files: the source, then the target\n"},
        {"--picture m.svg a.hist", 2,
         "huemimic: --picture needs two histogram files: the source, then the target\n"},
        {"--picture m.svg --distance a.hist b.hist", 2, "huemimic: give --picture or --distance, not both\n"},
        {"--picture '' a.hist b.hist", 2, "huemimic: --picture needs the name of the SVG file to write\n"},
        {"--picture a.hist a.hist b.hist", 1,
         "huemimic: MatchPicture: the output 'a.hist' is also an input of MatchPicture\n"},
        {"--picture ./b.hist a.hist b.hist", 1,
         "huemimic: MatchPicture: the output './b.hist' is also an input of MatchPicture\n"},
    };
    // Every value of a written file negated: -0 is no fault, the grey level 128 is.
    std::string negative = ReadFile(directory.Path("a.hist"));
    // Each value follows a tab, so the minus goes right after it, except where the tab ends a line
    // or the file. Adding 2 passes the tab and the new minus: in "Y\t0\t5" the first insertion is
    // at index 2 and the search resumes at 3, on the 0. The message counts values from 1, so level
    // 128 is reported as value 129.
    for (std::size_t at = 0; (at = negative.find('\t', at)) != std::string::npos; at += 2) {
        if (at + 1 < negative.size() && negative[at + 1] != '\n') negative.insert(at + 1, "-");
    }
    WriteFile(directory.Path("negative.hist"), negative);
    // The rows share one directory, and two of them name an input as the output, so the contents
    // are kept here to show afterwards that no refused run changed them.
    const std::string a_before = ReadFile(directory.Path("a.hist")),
                      b_before = ReadFile(directory.Path("b.hist"));
    for (const Row& row : rows) {
        const CommandOutcome outcome = RunHuemimic(directory.Root(), row.arguments);
        EXPECT_EQ(outcome.status, row.status) << row.arguments;
        EXPECT_EQ(outcome.err, row.message) << row.arguments;
        EXPECT_EQ(outcome.out, "") << row.arguments;
    }
    EXPECT_FALSE(FileExists(directory.Path("m.svg")));
    EXPECT_EQ(ReadFile(directory.Path("a.hist")), a_before);
    EXPECT_EQ(ReadFile(directory.Path("b.hist")), b_before);
}

}  // namespace
