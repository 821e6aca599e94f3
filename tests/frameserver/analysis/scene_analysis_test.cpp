// The distance table and the match picture of scene histogram files: a row
// per scene, scene k paired with scene k (or with an ordinary file), and
// files that do not pair refused naming them.
#include "frameserver/analysis/scene_analysis.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/frameserver/analysis/analysis_function_test.h"

using namespace avs25;

namespace {

// Puts the whole weight on one level, so distances can be worked out by hand: between spikes at 40
// and 43 the earth mover's distance is 3 levels and the largest CDF gap is 1, and between equal
// spikes both are 0.
Distribution Spike(int level) {
    Distribution distribution{};
    distribution[static_cast<std::size_t>(level)] = 1.0;
    return distribution;
}

// U and V stay at 128 whatever y is, so two of these histograms can differ in the Y columns alone.
ChannelHistogram Grey(int y) { return {Spike(y), Spike(128), Spike(128)}; }

// The pair in each channel holds the gap first and the distance second, while the table prints the
// distance first. {0.12344, 5.666} therefore becomes 5.67 and then 0.1234: two decimals for
// distances, four for gaps. Scene ends are inclusive, so 0-119 counts 120 frames and 120-120
// counts 1.
TEST(SceneDistanceTable, HasARowPerSceneAndTwoColumnsPerChannel) {
    const std::vector<SceneDistances> rows = {
        {{0, 119}, {{"Y", "levels", {0.12344, 5.666}}, {"saturation radius", "radius units", {1.0, 0.004}}}},
        {{120, 120}, {{"Y", "levels", {0.0, 0.0}}, {"saturation radius", "radius units", {0.5, 12.5}}}},
    };
    EXPECT_EQ(
        SceneDistanceTable(rows),
        "scene\tframes\tY EMD (levels)\tY gap\tsaturation radius EMD (radius units)\tsaturation radius gap\n"
        "0-119\t120\t5.67\t0.1234\t0.00\t1.0000\n"
        "120-120\t1\t0.00\t0.0000\t12.50\t0.5000\n");
    EXPECT_EQ(SceneDistanceTable({}), "");
}

class SceneAnalysisFunctions : public AnalysisFunctionTest {
protected:
    // A scene histogram file of the grey levels given, one scene of
    // `length` frames each.
    std::string Scenes(const std::string& name, const std::vector<int>& greys, int length = 10) {
        std::ostringstream text;
        for (std::size_t k = 0; k < greys.size(); ++k) {
            // Scenes follow one another without a hole: with a length of 10, scene 1 runs from
            // frame 10 to frame 19. A file with a gap is refused, as the last test shows.
            const int first = static_cast<int>(k) * length;
            text << "scene " << first << ' ' << first + length - 1 << '\n';
            WriteYUVHistogram(text, Grey(greys[k]));
        }
        WriteFile(scratch_.Path(name), text.str());
        return scratch_.Path(name);
    }

    std::string Distance(const std::string& a, const std::string& b) {
        env_.StartScript();
        const AVSValue result = env_.Call("HistogramDistance", {a, b});
        return result.IsString() ? result.AsString() : "(not a string)";
    }

    // Returns the message of the AvisynthError the call throws. A call that succeeds gives a text
    // that begins with no expected refusal, and an exception of another type leaves the function
    // and fails the test.
    std::string Refusal(const char* function, const std::vector<AVSValue>& args) {
        env_.StartScript();
        try {
            env_.Call(function, args);
        } catch (const AvisynthError& error) {
            return error.what();
        }
        return "(no refusal)";
    }
};

TEST_F(SceneAnalysisFunctions, DistancesOfEachScene) {
    const std::string header =
        "scene\tframes\tY EMD (levels)\tY gap\tU EMD (levels)\tU gap\tV EMD (levels)\tV gap\n";
    // The second file's scenes are 4 frames long against 10 here, yet the rows show 0-9, 10-19 and
    // 20-29: the ranges come from the first file when both hold scenes.
    const std::string a = Scenes("a.scenes", {40, 100, 200});
    // Scene k with scene k, whatever their frames.
    EXPECT_EQ(Distance(a, Scenes("b.scenes", {43, 100, 190}, 4)),
              header +
                  "0-9\t10\t3.00\t1.0000\t0.00\t0.0000\t0.00\t0.0000\n"
                  "10-19\t10\t0.00\t0.0000\t0.00\t0.0000\t0.00\t0.0000\n"
                  "20-29\t10\t10.00\t1.0000\t0.00\t0.0000\t0.00\t0.0000\n");
    // Every scene with one ordinary file, on either side.
    const std::string grey = Channel("grey.hist", Grey(100));
    // The distances are |40 - 100|, |100 - 100| and |200 - 100|. They are the same in both
    // directions, and the ranges come from whichever file has scenes, so one set of rows serves
    // both orders.
    const std::string rows =
        "0-9\t10\t60.00\t1.0000\t0.00\t0.0000\t0.00\t0.0000\n"
        "10-19\t10\t0.00\t0.0000\t0.00\t0.0000\t0.00\t0.0000\n"
        "20-29\t10\t100.00\t1.0000\t0.00\t0.0000\t0.00\t0.0000\n";
    EXPECT_EQ(Distance(a, grey), header + rows);
    EXPECT_EQ(Distance(grey, a), header + rows);
}

TEST_F(SceneAnalysisFunctions, OnePictureWithARowPerScene) {
    const std::string a = Scenes("a.scenes", {40, 100, 200});
    const std::string b = Scenes("b.scenes", {60, 60, 60});
    env_.StartScript();
    env_.Call("MatchPicture", {a, b, scratch_.Path("scenes.svg")});
    const std::string svg = ReadFile(scratch_.Path("scenes.svg"));

    // One well-formed document: a nested picture and a caption per scene,
    // every id once.
    WriteFile(scratch_.Path("check.py"), R"(import sys, xml.etree.ElementTree as ET, collections
ns = '{http://www.w3.org/2000/svg}'
root = ET.parse(sys.argv[1]).getroot()
ids = collections.Counter(e.get('id') for e in root.iter() if e.get('id'))
print('nested', len(root.findall(ns + 'svg')))
print('captions', ' | '.join(t.text for t in root.findall(ns + 'text')))
print('repeated', sum(1 for n in ids.values() if n > 1))
print('ys', ' '.join(s.get('y') for s in root.findall(ns + 'svg')))
print('height', root.get('height'))
)");
    std::string output;
    ASSERT_EQ(RunCommand("python3 '" + scratch_.Path("check.py") + "' '" + scratch_.Path("scenes.svg") + "'",
                         &output),
              0)
        << output;
    std::istringstream lines(output);
    std::string nested, captions, repeated, ys, height;
    std::getline(lines, nested);
    std::getline(lines, captions);
    std::getline(lines, repeated);
    std::getline(lines, ys);
    std::getline(lines, height);
    EXPECT_EQ(nested, "nested 3");
    EXPECT_EQ(captions, "captions scene 0-9 (10 frames) | scene 10-19 (10 frames) | scene 20-29 (10 frames)");
    EXPECT_EQ(repeated, "repeated 0");
    // Scene numbers in ids count from 1, so this is the curve of the scene captioned 20-29.
    EXPECT_NE(svg.find("id=\"scene-3-channel-0-curve\""), std::string::npos);
    // The rows one below the other.
    std::istringstream y_values(ys.substr(3));
    double y1 = 0, y2 = 0, y3 = 0;
    y_values >> y1 >> y2 >> y3;
    EXPECT_GT(y2, y1);
    EXPECT_DOUBLE_EQ(y3 - y2, y2 - y1);
    // substr(7) drops the label "height ". With equal steps the right side comes to three steps,
    // so the picture is as tall as its three rows.
    EXPECT_DOUBLE_EQ(std::stod(height.substr(7)), y3 + (y2 - y1) - y1);
}

TEST_F(SceneAnalysisFunctions, FilesThatDoNotPairAreRefusedNamingThem) {
    const std::string three = Scenes("three.scenes", {40, 100, 200});
    const std::string two = Scenes("two.scenes", {40, 100});
    ChromaTable neutral;
    neutral[128][128] = 1.0;
    const std::string polar = Polar("p.polar", PolarHistogram(Spike(40), neutral));
    std::string gap_text = ReadFile(three);
    // Both texts are 11 characters long, so just the start frame changes. The first scene ends at
    // frame 9, so a start at 11 leaves frame 10 uncovered. Should the header not be found, replace
    // throws and the test fails here.
    gap_text.replace(gap_text.find("scene 10 19"), 11, "scene 11 19");
    WriteFile(scratch_.Path("gap.scenes"), gap_text);
    struct Case {
        const char* function;
        std::vector<AVSValue> args;
        std::string refusal;
    };
    const std::string svg = scratch_.Path("m.svg");
    // The unequal counts are tried with either file first, since the message names the files in
    // the order given. gap.scenes also has three scene headers against two, so its row shows that
    // a malformed file is refused before the counts are compared.
    const std::vector<Case> cases = {
        {"HistogramDistance",
         {three, two},
         "HistogramDistance: '" + three + "' has 3 scenes and '" + two +
             "' 2; scene k of one is compared with scene k of the other, so both must have as many"},
        {"MatchPicture",
         {two, three, svg},
         "MatchPicture: '" + two + "' has 2 scenes and '" + three +
             "' 3; scene k of one is compared with scene k of the other, so both must have as many"},
        {"HistogramDistance",
         {scratch_.Path("gap.scenes"), two},
         "HistogramDistance: cannot read scene histogram file '" + scratch_.Path("gap.scenes") +
             "': line 5: gap before scene 11 19 after scene 0 9: expected it to start at frame 10"},
        {"MatchPicture",
         {three, polar, svg},
         "MatchPicture: cannot compare '" + three + "', a channel histogram file of Y, U, V, with '" + polar +
             "', a polar histogram file; both files must be of one kind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        const std::string refusal = Refusal(c.function, c.args);
        // rfind from position 0 finds the text only at the very start, so the message may go on
        // after the expected part.
        EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << refusal;
    }
    // The MatchPicture cases were given this path: a refusal must leave no picture behind.
    EXPECT_FALSE(FileExists(svg));
}

}  // namespace
