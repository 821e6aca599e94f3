// Every function that reads histogram files, the plug-in's and the host's:
// each refuses values that make no histogram, and the functions that take
// one kind of file name a file of the other kind as such.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frameserver/analysis/analysis_functions.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// The piece carries its own separator, so 256 times a one and a tab gives a row of 256 values that
// ends in a tab.
std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

std::string ChannelFile(const std::string& labels, const std::string& first_row) {
    std::string text = std::string(1, labels[0]) + "\t" + first_row + "\n";
    for (const char label : labels.substr(1))
        text += std::string(1, label) + "\t" + Repeat("1\t", 256) + "\n";
    return text;
}

std::string PolarFile(const std::string& luma_row, const std::string& table_row) {
    return "Y\t" + luma_row + "\nUV\n" + Repeat(table_row + "\n", 256);
}

class HistogramFileCallers : public ::testing::Test {
protected:
    HistogramFileCallers() { RegisterAnalysisFunctions(host_.Env()); }

    // Writing a name again replaces the file, which the loops below rely on when they reuse
    // bad.hist and bad.polar.
    std::string File(const std::string& name, const std::string& text) {
        WriteFile(scratch_.Path(name), text);
        return scratch_.Path(name);
    }

    // The function given `file` where it takes its first histogram file, and
    // a good file of the kind it takes elsewhere.
    struct Caller {
        // Also the prefix expected on the function's error messages.
        const char* name;
        bool polar;  // takes polar files
        std::function<void(const std::string& file)> call;
    };
    // The lambdas copy the paths and the clip, because those locals are gone once the list is
    // returned. They also hold the fixture's pointer, so no caller may outlive the test.
    std::vector<Caller> Callers() {
        const std::string yuv = File("good.hist", ChannelFile("YUV", Repeat("1\t", 256)));
        const std::string polar = File("good.polar", PolarFile(Repeat("1\t", 256), Repeat("1\t", 256)));
        const AVSValue clip = MakeClip(&host_.Env(), MakeVideoInfo(VideoInfo::CS_YV12, 8, 4, 1),
                                       [](int, int, int) -> std::uint8_t { return 100; });
        // All functions that write share this path. The tests look for it at the end: a refused
        // call must leave no output behind.
        const std::string out = scratch_.Path("out");
        return {
            {"Huemimic", false,
             [=, this](const std::string& file) {
                 host_.Call("Huemimic", {clip, file, yuv});
             }},
            {"WriteHuemimicCurve", false,
             [=, this](const std::string& file) {
                 // The file under test comes after a good one here, so the error has to name the
                 // second histogram file and not the first.
                 host_.Call("WriteHuemimicCurve", {out, yuv, file});
             }},
            {"PolarHuemimic", true,
             [=, this](const std::string& file) {
                 host_.Call("PolarHuemimic", {clip, polar, file});
             }},
            {"CopyPolarHistogram", true,
             [=, this](const std::string& file) {
                 host_.Call("CopyPolarHistogram", {file, out});
             }},
            {"HistogramDistance", false,
             [=, this](const std::string& file) {
                 host_.Call("HistogramDistance", {file, yuv});
             }},
            {"MatchPicture", false,
             [=, this](const std::string& file) {
                 host_.Call("MatchPicture", {yuv, file, out});
             }},
        };
    }

    TestHost host_;
    ScratchDirectory scratch_;
};

TEST_F(HistogramFileCallers, RefuseValuesThatMakeNoHistogram) {
    struct Row {
        const char* name;
        std::string channel_file;
        std::string polar_file;
        std::string description;
    };
    const std::string ones = Repeat("1\t", 256);
    // 16 ones, the -1000 and 239 ones make 256 values, so the length is right and only value 17,
    // counted from 1, can be at fault. In the last row each 1.7e308 is finite, but two of them
    // already pass the largest double, about 1.8e308.
    const std::vector<Row> rows = {
        {"a negative value", ChannelFile("YUV", Repeat("1\t", 16) + "-1000\t" + Repeat("1\t", 239)),
         PolarFile(Repeat("1\t", 16) + "-1000\t" + Repeat("1\t", 239), ones), "line 1: value 17 is negative"},
        {"every value negated", ChannelFile("YUV", Repeat("-1\t", 256)), PolarFile(Repeat("-1\t", 256), ones),
         "line 1: value 1 is negative"},
        {"values whose sum a double cannot hold", ChannelFile("YUV", Repeat("1.7e308\t", 256)),
         PolarFile(Repeat("1.7e308\t", 256), ones), "line 1: the values sum to more than a number can hold"},
    };
    for (const Row& row : rows) {
        const std::string channel = File("bad.hist", row.channel_file);
        const std::string polar = File("bad.polar", row.polar_file);
        for (const Caller& caller : Callers()) {
            SCOPED_TRACE(std::string(caller.name) + ", " + row.name);
            // Each function gets the fault in the kind of file it takes, so it is the value that
            // is refused and not the kind.
            const std::string& file = caller.polar ? polar : channel;
            EXPECT_HOST_ERROR(caller.call(file), std::string(caller.name) + ": cannot read histogram file '" +
                                                     file + "': " + row.description);
        }
    }
    EXPECT_FALSE(FileExists(scratch_.Path("out")));
}

// A channel file's rows all have its first row's length.
TEST_F(HistogramFileCallers, RefuseChannelRowsOfAnotherLength) {
    const std::string file = File("long.hist", "Y\t" + Repeat("1\t", 256) + "\nU\t" + Repeat("1\t", 256) +
                                                   "\nV\t" + Repeat("1\t", 65536) + "\n");
    for (const Caller& caller : Callers()) {
        // Functions that take polar files would refuse this file for its kind, before the row
        // length mattered.
        if (caller.polar) continue;
        SCOPED_TRACE(caller.name);
        EXPECT_HOST_ERROR(caller.call(file), std::string(caller.name) + ": cannot read histogram file '" +
                                                 file + "': line 3: expected 256 values, found 65536");
    }
    EXPECT_FALSE(FileExists(scratch_.Path("out")));
}

TEST_F(HistogramFileCallers, NameAFileOfTheOtherKind) {
    const std::string polar = File("a.polar", PolarFile(Repeat("1\t", 256), Repeat("1\t", 256)));
    const std::string rgb = File("a.hist", ChannelFile("RGB", Repeat("1\t", 256)));
    // Of the other kind but no good file of it either: the reader's own words.
    const std::string bad_polar =
        File("bad.polar", PolarFile(Repeat("1\t", 256), "-1\t" + Repeat("1\t", 255)));
    const std::string polar_given =
        "it is a polar histogram file; FUNCTION takes channel histogram files (PolarHuemimic takes polar "
        "ones)";
    const std::string channel_given =
        "it is a channel histogram file of R, G, B; FUNCTION takes polar histogram files (Huemimic takes "
        "channel ones)";
    for (const Caller& caller : Callers()) {
        // MatchPicture takes either kind and words its refusal of a mixed pair differently. The
        // names are wrapped in std::string because comparing two const char pointers would compare
        // addresses.
        if (std::string(caller.name) == "HistogramDistance" || std::string(caller.name) == "MatchPicture")
            continue;
        SCOPED_TRACE(caller.name);
        std::string reason = caller.polar ? channel_given : polar_given;
        // 8 is the length of the word FUNCTION, which stands once in each text.
        reason.replace(reason.find("FUNCTION"), 8, caller.name);
        const std::string& file = caller.polar ? rgb : polar;
        const std::string prefix = std::string(caller.name) + ": cannot read histogram file '";
        EXPECT_HOST_ERROR(caller.call(file), prefix + file + "': " + reason);
        if (!caller.polar) {
            EXPECT_HOST_ERROR(caller.call(bad_polar),
                              prefix + bad_polar + "': line 2: value 1 is not a number");
        }
    }
    EXPECT_FALSE(FileExists(scratch_.Path("out")));
}

}  // namespace
