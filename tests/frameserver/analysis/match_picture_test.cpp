/*
 * Tests the match picture from its arithmetic up to the finished SVG file. The first tests check
 * the steps alone: moving mass through a curve or chroma map, binning chroma by radius, and
 * writing text and numbers for SVG. The picture tests then write histogram files, call
 * MatchPicture on them, parse the result with a python3 script and turn drawn points back into
 * data values. Those are compared with values computed from the same files read back. The machine
 * needs python3, and rsvg-convert for one test.
 */
#include "frameserver/analysis/match_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frameserver/analysis/svg_writer.h"
#include "frameserver/environment/script_environment.h"
#include "histogram/channel_histogram_file.h"
#include "histogram/polar_histogram_file.h"
#include "matching/match_curve.h"
#include "matching/polar_matching.h"
#include "tests/frameserver/analysis/analysis_function_test.h"
#include "tests/support/chroma_cases.h"
#include "tests/support/polar_file_text.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// The braces zero the other levels, so the whole mass of 1 sits on one level, which must be 0 to
// 255.
Distribution Spike(int level) {
    Distribution distribution{};
    distribution[level] = 1.0;
    return distribution;
}

Distribution Uniform() {
    Distribution distribution;
    // 1/256 is a power of two and held exactly, so the 256 shares add up to exactly 1.
    distribution.fill(1.0 / 256);
    return distribution;
}

// A smooth bump, normalised.
Distribution Bump(double centre, double width) {
    Distribution distribution{};
    double sum = 0.0;
    for (int level = 0; level < 256; ++level) {
        // One width away from the centre the height has fallen to 1/e, about 0.37.
        const double x = (level - centre) / width;
        distribution[level] = std::exp(-x * x);
        sum += distribution[level];
    }
    // Dividing by the sum taken over the 256 levels gives a mass of 1 even where the bump is cut
    // off at level 0 or 255.
    for (double& value : distribution) value /= sum;
    return distribution;
}

TEST(MovedDistribution, MassFollowsTheCurve) {
    Curve shift_up{}, to_one_level{}, fold{};
    for (int level = 0; level < 256; ++level) {
        // The cap has to come before the cast: 254 + 3 is 257, which a byte would wrap to 1
        // instead of holding at 255.
        shift_up[level] = static_cast<std::uint8_t>(std::min(level + 3, 255));
        to_one_level[level] = 77;
        // The lower half is mirrored onto the upper: 100 goes to 155, and 155 stays, so both
        // halves of the mirrored source meet at 155.
        fold[level] = static_cast<std::uint8_t>(level < 128 ? 255 - level : level);
    }
    struct Row {
        const char* name;
        Distribution source;
        Curve curve;
        std::map<int, double> expected;  // levels not named hold 0
    };
    Distribution pair{};
    pair[10] = 0.25, pair[254] = 0.75;
    Distribution mirrored{};
    mirrored[100] = 0.5, mirrored[155] = 0.5;
    const std::vector<Row> rows = {
        {"identity", pair, IdentityCurve(), {{10, 0.25}, {254, 0.75}}},
        {"shift, capped at 255", pair, shift_up, {{13, 0.25}, {255, 0.75}}},
        {"everything to one level", Uniform(), to_one_level, {{77, 1.0}}},
        {"two levels land on one", mirrored, fold, {{155, 1.0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Distribution after = MovedDistribution(row.source, row.curve);
        for (int level = 0; level < 256; ++level) {
            // Levels the row doesn't name are checked against 0, so mass that strays to a wrong
            // level fails the test as surely as mass that is missing.
            const auto found = row.expected.find(level);
            EXPECT_DOUBLE_EQ(after[level], found == row.expected.end() ? 0.0 : found->second) << level;
        }
    }
}

TEST(MovedChromaTable, MassFollowsTheMap) {
    // Starts as the identity, so that only the three cells changed below move anything.
    ChromaMap map;
    for (int u = 0; u < 256; ++u) {
        for (int v = 0; v < 256; ++v)
            map[u][v] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v)};
    }
    map[129][128] = {130, 128};
    map[100][100] = {130, 128};  // two cells land on one
    map[0][0] = {255, 255};
    // Only the named cells are set, here and in the expected table, and whole tables are compared
    // at the end. The test thus counts on a new ChromaTable holding zeros.
    ChromaTable source;
    // The masses are sums of powers of two, so 0.25 + 0.25 is exactly 0.5 and the tables can be
    // compared without a tolerance.
    source[129][128] = 0.25;
    source[100][100] = 0.25;
    source[0][0] = 0.125;
    source[50][60] = 0.375;  // mapped onto itself
    const ChromaTable after = MovedChromaTable(source, map);
    ChromaTable expected;
    expected[130][128] = 0.5;
    expected[255][255] = 0.125;
    expected[50][60] = 0.375;
    EXPECT_EQ(after, expected);
}

// A cell belongs to the bin of its distance from 128, 128 rounded down. The 0.2 at radius 1 and
// the 0.3 at radius 1.414 therefore add up to 0.5 in bin 1.
TEST(BinnedRadiusDistribution, UnitBinsOfTheGridRadius) {
    ChromaTable table;
    table[128][128] = 0.1;  // radius 0
    table[129][128] = 0.2;  // radius 1
    table[129][129] = 0.3;  // radius 1.414, the same bin
    table[130][129] = 0.1;  // radius 2.236
    table[128][28] = 0.2;   // radius 100 exactly: bin 100, not 99
    table[0][0] = 0.1;      // radius 181.02, the last bin
    const RadiusBins bins = BinnedRadiusDistribution(table);
    RadiusBins expected{};
    expected[0] = 0.1, expected[1] = 0.5, expected[2] = 0.1, expected[100] = 0.2, expected[181] = 0.1;
    for (int bin = 0; bin < kRadiusBins; ++bin) EXPECT_DOUBLE_EQ(bins[bin], expected[bin]) << bin;
}

TEST(MeanRadiusMapping, MeansOverTheCellsOfEachBin) {
    // One map leaves each radius as it is, the other takes every cell to the centre, so the
    // expected mean outgoing radius is the incoming one or 0.
    ChromaMap identity, to_neutral;
    for (int u = 0; u < 256; ++u) {
        for (int v = 0; v < 256; ++v) {
            identity[u][v] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v)};
            to_neutral[u][v] = {128, 128};
        }
    }
    const RadiusMapping same = MeanRadiusMapping(identity);
    const RadiusMapping none = MeanRadiusMapping(to_neutral);
    for (int bin = 0; bin < kRadiusBins; ++bin) {
        SCOPED_TRACE(bin);
        // Every bin holds cells, so every mean is a radius of that bin.
        EXPECT_GE(same.radius_in[bin], bin);
        EXPECT_LT(same.radius_in[bin], bin + 1);
        EXPECT_DOUBLE_EQ(same.radius_out[bin], same.radius_in[bin]);
        // The incoming mean depends only on which cells lie in the bin, so it must be the same for
        // both maps.
        EXPECT_DOUBLE_EQ(none.radius_in[bin], same.radius_in[bin]);
        EXPECT_EQ(none.radius_out[bin], 0.0);
    }
    // Bin 1 holds the four cells at radius 1 and the four at the root of 2.
    EXPECT_DOUBLE_EQ(same.radius_in[1], (4 * 1.0 + 4 * std::sqrt(2.0)) / 8);
    // Bin 181 holds the single cell 0, 0, with offsets of 128 both ways. The next farthest cells,
    // with offsets 128 and 127, lie at about 180.3 and fall in bin 180.
    EXPECT_DOUBLE_EQ(same.radius_in[181], std::sqrt(32768.0));
}

// Three rules are checked: markup characters become entities, control characters other than tab
// and newline are dropped, and each byte that is not part of a permitted UTF-8 character becomes
// one replacement character, the bytes EF BF BD.
TEST(EscapeXml, MarkupAndBadBytes) {
    struct Row {
        std::string text, escaped;
    };
    // The string with a nul is built with its length, 9, because a plain literal would end at the
    // nul. Replacement goes byte by byte: the cut sequence E2 86 gives two replacement characters,
    // and EF BF BE, well-formed UTF-8 but not allowed in XML, gives three.
    const std::vector<Row> rows = {
        {"plain name.hist", "plain name.hist"},
        {"a&b <1> \"q\" 'p'", "a&amp;b &lt;1&gt; &quot;q&quot; &apos;p&apos;"},
        {"tab\tand\nline", "tab\tand\nline"},
        {std::string("nul\0bell\a", 9), "nulbell"},
        {"caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x8E\xA8", "caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x8E\xA8"},
        {"latin-1 caf\xE9.hist", "latin-1 caf\xEF\xBF\xBD.hist"},
        {"cut \xE2\x86", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"not a character \xEF\xBF\xBE", "not a character \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(EscapeXml(row.text), row.escaped);
    }
}

// Decimals is an upper limit: trailing zeros and a bare point are dropped, so 12.5 stays 12.5 and
// 2.999 at two decimals is 3. A value that rounds to zero loses its minus sign, and NaN is written
// as 0, so that the attribute stays a number.
TEST(SvgNumber, ShortAndLocaleFree) {
    struct Row {
        double value;
        int decimals;
        std::string text;
    };
    // 1000000.25 is held exactly and lies halfway between two results at one decimal; the even
    // digit wins, giving 1000000.2.
    const std::vector<Row> rows = {
        {0.0, 2, "0"},           {12.5, 2, "12.5"}, {12.345, 2, "12.35"},
        {12.344, 2, "12.34"},    {100.0, 2, "100"}, {-0.001, 2, "0"},
        {-3.14159, 3, "-3.142"}, {0.105, 0, "0"},   {1e6 + 0.25, 1, "1000000.2"},
        {std::nan(""), 2, "0"},  {2.999, 2, "3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(SvgNumber(row.value, row.decimals), row.text);
    }
    // Points are rounded to two decimals: 1.004 becomes 1, and -0.004 becomes 0 without a sign.
    EXPECT_EQ(SvgPointList({{1.004, 2.5}, {-0.004, 100}}), "1,2.5 0,100");
}

// What a real XML parser (python3's) finds in a picture.
struct ParsedElement {
    std::string tag, classes, text;
    // In the picture's own coordinates; empty for an element without a points attribute.
    std::vector<SvgPoint> points;
};
// The rectangle a chart's data are drawn in. Its x and y are the top left corner, since y grows
// downwards in SVG.
struct PlotArea {
    double x = 0, y = 0, width = 0, height = 0;
};
struct ParsedSvg {
    // The tag, version, width, height and viewBox, still joined by tabs.
    std::string root;
    std::map<std::string, ParsedElement> elements;  // by id
    std::map<std::string, PlotArea> plots;          // by chart id
    std::vector<std::string> titles;                // panel titles in order
    std::vector<std::string> forbidden;             // external or active content
};

// Prints one line for each finding: a keyword, then fields set apart by tabs, which ParseSvg reads
// by position. The parser puts the namespace in braces before each tag, so an element from another
// namespace shows up as forbidden. A plot rectangle counts only as a direct child of a group whose
// class is exactly chart. An element with an id should hold no tab or newline in its text, as
// either would break up its line.
constexpr const char* kSummaryScript = R"(import sys, xml.etree.ElementTree as ET
ns = '{http://www.w3.org/2000/svg}'
root = ET.parse(sys.argv[1]).getroot()
print('ROOT', root.tag, root.get('version'), root.get('width'), root.get('height'), root.get('viewBox'), sep='\t')
for e in root.iter():
    local = e.tag[len(ns):] if e.tag.startswith(ns) else e.tag
    if not e.tag.startswith(ns) or local in ('image', 'script', 'foreignObject', 'use', 'a', 'font', 'font-face'):
        print('FORBIDDEN', e.tag, sep='\t')
    for name in e.attrib:
        if 'href' in name or name.startswith('on'):
            print('FORBIDDEN', name, sep='\t')
    if local == 'style' and any(w in (e.text or '') for w in ('url(', '@import', '@font-face')):
        print('FORBIDDEN', 'style', sep='\t')
    if e.get('id'):
        print('ELEMENT', e.get('id'), local, e.get('class', ''), e.get('points', ''), e.text or '', sep='\t')
    if local == 'g' and e.get('class') == 'chart':
        for r in e.findall(ns + 'rect'):
            if r.get('class') == 'plot':
                print('PLOT', e.get('id'), r.get('x'), r.get('y'), r.get('width'), r.get('height'), sep='\t')
    if local == 'text' and e.get('class') == 'panel-title':
        print('TITLE', e.text, sep='\t')
)";

// Empty fields are kept, so an element without class or points still gives its full six fields.
// Even an empty line gives one empty field, which makes reading fields[0] valid for any line.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

std::vector<SvgPoint> ParsePoints(const std::string& text) {
    std::vector<SvgPoint> points;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair) {
        const std::size_t comma = pair.find(',');
        points.push_back({std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1))});
    }
    return points;
}

// Parses the file with python3's XML parser; fails the test when it is not
// well-formed.
ParsedSvg ParseSvg(const ScratchDirectory& scratch, const std::string& path) {
    WriteFile(scratch.Path("summary.py"), kSummaryScript);
    std::string output;
    // The single quotes keep the shell from splitting or expanding the paths, so neither path may
    // itself hold a single quote.
    const int status = RunCommand("python3 '" + scratch.Path("summary.py") + "' '" + path + "'", &output);
    ParsedSvg svg;
    // An ASSERT cannot be used in a function that returns a value, so after a failure the parse
    // goes on and returns whatever was printed.
    EXPECT_EQ(status, 0) << output;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> fields = SplitTabs(line);
        if (fields[0] == "ROOT") {
            // Drops the keyword ROOT and its tab, five characters.
            svg.root = line.substr(5);
        } else if (fields[0] == "FORBIDDEN") {
            svg.forbidden.push_back(fields.at(1));
        } else if (fields[0] == "ELEMENT" && fields.size() >= 6) {
            // The fields are id, tag, class, points and text; the struct takes the text before the
            // points, hence 5 before 4. Of two elements with the same id the later one replaces
            // the earlier.
            svg.elements[fields[1]] = {fields[2], fields[3], fields[5], ParsePoints(fields[4])};
        } else if (fields[0] == "PLOT" && fields.size() == 6) {
            svg.plots[fields[1]] = {std::stod(fields[2]), std::stod(fields[3]), std::stod(fields[4]),
                                    std::stod(fields[5])};
        } else if (fields[0] == "TITLE") {
            svg.titles.push_back(fields.at(1));
        }
    }
    return svg;
}

// A series' points taken back into data values through its chart's plot area.
std::vector<SvgPoint> DataOf(const ParsedSvg& svg, const std::string& series, const std::string& chart,
                             double x_max, double y_max) {
    std::vector<SvgPoint> data;
    const auto plot = svg.plots.find(chart);
    const auto element = svg.elements.find(series);
    if (plot == svg.plots.end() || element == svg.elements.end()) {
        // The empty result lets the callers' size checks stop the test before they index into it.
        ADD_FAILURE() << "no chart " << chart << " or series " << series;
        return data;
    }
    const PlotArea& area = plot->second;
    for (const SvgPoint& point : element->second.points) {
        // Undoes the chart's scaling, which holds only if both axes start at 0 and end at x_max
        // and y_max on the plot's edges. A point halfway across the plot with x_max 255 is 127.5.
        // The y axis is turned over: the bottom edge is 0 and the top edge y_max.
        data.push_back({(point.x - area.x) / area.width * x_max,
                        (area.y + area.height - point.y) / area.height * y_max});
    }
    return data;
}

class MatchPictureFunction : public AnalysisFunctionTest {
protected:
    // Reads the files back as the function does, so that the expected data
    // are those of the rounded file values.
    static ChannelHistogram ReadChannel(const std::string& path, bool rgb = false) {
        std::istringstream in(ReadFile(path));
        ChannelHistogram histogram{};
        rgb ? ReadRGBHistogram(in, histogram) : ReadYUVHistogram(in, histogram);
        return histogram;
    }

    // Pictures of one name replace each other, so each is parsed before the next call.
    ParsedSvg Picture(const std::string& source, const std::string& target,
                      const std::string& name = "match.svg") {
        env_.StartScript();  // a run of its own: a run writes a file once
        const AVSValue result = env_.Call("MatchPicture", {source, target, scratch_.Path(name)});
        EXPECT_TRUE(result.IsInt());
        return ParseSvg(scratch_, scratch_.Path(name));
    }
};

void ExpectStandalone(const ParsedSvg& svg, double height) {
    // The viewBox repeats the width and height, so coordinates in the file are pixels at the
    // picture's nominal size.
    EXPECT_EQ(svg.root, "{http://www.w3.org/2000/svg}svg\t1.1\t1180\t" + SvgNumber(height) + "\t0 0 1180 " +
                            SvgNumber(height));
    // The message is built only when the check fails, so front() is never called on an empty list.
    EXPECT_TRUE(svg.forbidden.empty()) << svg.forbidden.front();
}

void ExpectSeries(const ParsedSvg& svg, const std::string& id, const std::string& tag,
                  const std::string& classes, std::size_t points) {
    SCOPED_TRACE(id);
    const auto found = svg.elements.find(id);
    // This leaves only the helper; the caller goes on to the next series, so one run reports each
    // missing one.
    ASSERT_NE(found, svg.elements.end());
    EXPECT_EQ(found->second.tag, tag);
    EXPECT_EQ(found->second.classes, classes);
    EXPECT_EQ(found->second.points.size(), points);
}

// The distributions, the cumulative curves, the curve: one set per row.
void ExpectRowSeries(const ParsedSvg& svg, const std::string& row, std::size_t points,
                     const std::string& curve_id) {
    for (const char* role : {"source", "target", "after"}) {
        const std::string classes = std::string("series ") + role;
        // The target distribution is a filled area and needs two more points to close it on the
        // baseline: 258 for 256 levels. The other series are open lines with one point for each
        // level or bin.
        const bool area = std::string(role) == "target";
        ExpectSeries(svg, row + "-distribution-" + role, area ? "polygon" : "polyline", classes,
                     area ? points + 2 : points);
        ExpectSeries(svg, row + "-cumulative-" + role, "polyline", classes, points);
    }
    // The id is passed in whole because it doesn't follow one pattern: channels and luma end in
    // -curve, the radius row in -mapping.
    ExpectSeries(svg, curve_id, "polyline", "series curve", points);
    for (const std::string& chart :
         {row + "-distribution-chart", row + "-cumulative-chart", curve_id + "-chart"}) {
        EXPECT_EQ(svg.plots.count(chart), 1u) << chart;
    }
}

TEST_F(MatchPictureFunction, ChannelPictureHoldsEverySeriesByItsChannelName) {
    const ChannelHistogram source = {Bump(80, 20), Bump(120, 8), Bump(140, 10)};
    const ChannelHistogram target = {Bump(140, 40), Bump(128, 12), Bump(120, 6)};
    struct Row {
        bool rgb;
        std::vector<std::string> titles;
    };
    // In the RGB case a row's label and its colour differ: the row labelled R holds byte 0, which
    // is blue. The titles have to state both.
    const std::vector<Row> rows = {
        {false, {"Y (luma)", "U (blue difference)", "V (red difference)"}},
        {true,
         {"byte 0 (blue), the file's row R", "byte 1 (green), the file's row G",
          "byte 2 (red), the file's row B"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rgb ? "RGB" : "YUV");
        const ParsedSvg svg = Picture(Channel("a.hist", source, row.rgb), Channel("b.hist", target, row.rgb));
        // The height grows by 238 for each row of charts: 132 + 714 + 12 = 858 for three channels.
        ExpectStandalone(svg, 132 + 3 * 238 + 12);
        EXPECT_EQ(svg.titles, row.titles);
        for (int channel = 0; channel < 3; ++channel) {
            // Ids go by the channel's position and not its letter, so they are the same for YUV
            // and RGB.
            const std::string id = "channel-" + std::to_string(channel);
            ExpectRowSeries(svg, id, 256, id + "-curve");
        }
        EXPECT_EQ(svg.elements.at("source-name").text,
                  "source (the look to change): " + scratch_.Path("a.hist"));
        EXPECT_EQ(svg.elements.at("target-name").text,
                  "target (the look to reach): " + scratch_.Path("b.hist"));
    }
}

TEST_F(MatchPictureFunction, ChannelSeriesDrawTheMatch) {
    // Channel 0: a spike at 40 onto a uniform target goes to level 128.
    const std::string a = Channel("a.hist", {Spike(40), Bump(100, 15), Bump(60, 30)});
    const std::string b = Channel("b.hist", {Uniform(), Bump(150, 25), Bump(200, 10)});
    // The expected curves are computed from the files as read back, because the values written to
    // them were rounded.
    const ChannelHistogram source = ReadChannel(a), target = ReadChannel(b);
    const ParsedSvg svg = Picture(a, b);
    for (int channel = 0; channel < 3; ++channel) {
        SCOPED_TRACE(channel);
        const std::string id = "channel-" + std::to_string(channel);
        const Curve curve = MatchCurve(source[channel], target[channel]);
        const std::vector<SvgPoint> drawn = DataOf(svg, id + "-curve", id + "-curve-chart", 255, 255);
        ASSERT_EQ(drawn.size(), 256u);
        for (int level = 0; level < 256; ++level) {
            // Points are written with two decimals, so values read back are slightly off. The
            // tolerance takes in that rounding but is far too small to hide an error of a whole
            // level.
            EXPECT_NEAR(drawn[level].x, level, 0.05);
            EXPECT_NEAR(drawn[level].y, curve[level], 0.05) << level;
        }
        // The cumulative curves end at the whole mass and never fall.
        for (const char* role : {"source", "target", "after"}) {
            const std::vector<SvgPoint> cumulative =
                DataOf(svg, id + "-cumulative-" + role, id + "-cumulative-chart", 255, 1);
            ASSERT_EQ(cumulative.size(), 256u);
            EXPECT_NEAR(cumulative.back().y, 1.0, 0.001) << role;
            for (int level = 1; level < 256; ++level)
                EXPECT_GE(cumulative[level].y, cumulative[level - 1].y - 1e-3);
        }
    }
    // The after series of channel 0 is one spike at the curve's entry for 40.
    const std::vector<SvgPoint> after =
        DataOf(svg, "channel-0-distribution-after", "channel-0-distribution-chart", 255, 1);
    ASSERT_EQ(after.size(), 256u);
    // Pins the level that the loop below uses as a fixed number.
    ASSERT_EQ(MatchCurve(source[0], target[0])[40], 128);
    for (int level = 0; level < 256; ++level) {
        if (level == 128) {
            // Only the spike's presence is checked, not its height, so the chart remains free to
            // scale its y axis.
            EXPECT_GT(after[level].y, 0.0);
        } else {
            EXPECT_NEAR(after[level].y, 0.0, 1e-9) << level;
        }
    }
    // The target area closes on the baseline at both ends.
    const std::vector<SvgPoint>& area = svg.elements.at("channel-0-distribution-target").points;
    const PlotArea& plot = svg.plots.at("channel-0-distribution-chart");
    EXPECT_NEAR(area.front().y, plot.y + plot.height, 0.01);
    EXPECT_NEAR(area.back().y, plot.y + plot.height, 0.01);
}

TEST_F(MatchPictureFunction, PolarPictureDrawsLumaAndSaturationRadius) {
    const std::string a = Polar("a.polar", PolarHistogram(Bump(90, 20), ChromaRing(8, 12)));
    const std::string b = Polar("b.polar", PolarHistogram(Bump(150, 30), ChromaRing(38, 42)));
    const PolarHistogram source = ReadPolarFile(a), target = ReadPolarFile(b);
    const ParsedSvg svg = Picture(a, b);
    // Two rows of charts: 132 + 476 + 12 = 620.
    ExpectStandalone(svg, 132 + 2 * 238 + 12);
    EXPECT_EQ(svg.titles, (std::vector<std::string>{
                              "Y (luma)", "Saturation radius (distance of U, V from 128, 128), hue kept"}));
    ExpectRowSeries(svg, "luma", 256, "luma-curve");
    ExpectRowSeries(svg, "radius", kRadiusBins, "radius-mapping");

    const Curve luma_curve = MatchCurve(source.luma, target.luma);
    const std::vector<SvgPoint> luma = DataOf(svg, "luma-curve", "luma-curve-chart", 255, 255);
    ASSERT_EQ(luma.size(), 256u);
    for (int level = 0; level < 256; ++level) EXPECT_NEAR(luma[level].y, luma_curve[level], 0.05) << level;

    // Each point stands at its bin's mean incoming radius, not at the bin's number: bin 1 is drawn
    // at (4 + 4 * 1.414) / 8, about 1.207.
    const RadiusMapping mapping = MeanRadiusMapping(MatchChromaMap(source.chroma, target.chroma));
    const std::vector<SvgPoint> drawn =
        DataOf(svg, "radius-mapping", "radius-mapping-chart", kRadiusBins, kRadiusBins);
    ASSERT_EQ(drawn.size(), static_cast<std::size_t>(kRadiusBins));
    for (int bin = 0; bin < kRadiusBins; ++bin) {
        EXPECT_NEAR(drawn[bin].x, mapping.radius_in[bin], 0.05) << bin;
        EXPECT_NEAR(drawn[bin].y, mapping.radius_out[bin], 0.05) << bin;
    }

    // The after series is the source's chroma moved through the map; the
    // ring at radius 8-12 lands on the target's ring at 38-42, all but the
    // cells of its outermost radius, which no target radius lies beyond.
    const RadiusBins after = BinnedRadiusDistribution(
        MovedChromaTable(source.chroma, MatchChromaMap(source.chroma, target.chroma)));
    const std::vector<SvgPoint> cumulative =
        DataOf(svg, "radius-cumulative-after", "radius-cumulative-chart", kRadiusBins, 1);
    ASSERT_EQ(cumulative.size(), static_cast<std::size_t>(kRadiusBins));
    double below = 0.0, on_target_ring = 0.0;
    for (int bin = 0; bin < kRadiusBins; ++bin) {
        below += after[bin];
        if (bin >= 38 && bin <= 42) on_target_ring += after[bin];
        // The running sum through a bin covers all radii below bin + 1, so its point belongs on
        // the bin's right edge.
        EXPECT_NEAR(cumulative[bin].x, bin + 1, 0.05);
        EXPECT_NEAR(cumulative[bin].y, below, 1e-4) << bin;
    }
    EXPECT_GT(on_target_ring, 0.95);
    const std::vector<SvgPoint> source_cumulative =
        DataOf(svg, "radius-cumulative-source", "radius-cumulative-chart", kRadiusBins, 1);
    ASSERT_EQ(source_cumulative.size(), static_cast<std::size_t>(kRadiusBins));
    EXPECT_NEAR(source_cumulative[12].y, 1.0, 1e-4);  // bins 0-12 hold the whole source ring
    // The sum through bin 7 covers radii below 8, where the source ring has not yet begun.
    EXPECT_NEAR(source_cumulative[7].y, 0.0, 1e-4);
}

TEST_F(MatchPictureFunction, RendersAndShowsAwkwardFileNames) {
    const ChannelHistogram histogram = {Bump(80, 20), Bump(120, 8), Bump(140, 10)};
    // The parser undoes the escaping, so getting the exact path back shows that the ampersand,
    // angle brackets and quotes were escaped once and correctly.
    const std::string source = Channel("a&b <1> \"x\".hist", histogram);
    const std::string target = Channel("caf\xC3\xA9.hist", histogram);
    const ParsedSvg svg = Picture(source, target, "picture.svg");
    EXPECT_EQ(svg.elements.at("source-name").text, "source (the look to change): " + source);
    EXPECT_EQ(svg.elements.at("target-name").text, "target (the look to reach): " + target);
    std::string output;
    // Parsing shows only that the XML is well-formed; this has a real renderer draw it. It is an
    // ASSERT because the next check reads the file it writes.
    ASSERT_EQ(RunCommand("rsvg-convert -o '" + scratch_.Path("picture.png") + "' '" +
                             scratch_.Path("picture.svg") + "'",
                         &output),
              0)
        << output;
    // The eight bytes that begin every PNG file.
    EXPECT_EQ(ReadFile(scratch_.Path("picture.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(MatchPictureFunction, RefusesBadFilesAndKeepsTheOldPicture) {
    const ChannelHistogram channel = {Uniform(), Uniform(), Uniform()};
    const std::string yuv = Channel("yuv.hist", channel);
    const std::string rgb = Channel("rgb.hist", channel, true);
    // The polar file is named .hist on purpose: its kind has to be told from its content, not its
    // extension.
    const std::string polar = Polar("polar.hist", PolarHistogram(Uniform(), ChromaRing(0, 5)));
    std::string swapped = ReadFile(yuv);
    swapped[swapped.find('U')] = 'V';
    WriteFile(scratch_.Path("swapped.hist"), swapped);
    const std::string missing = scratch_.Path("missing.hist");
    const std::string picture = scratch_.Path("old.svg");
    const std::string nowhere = scratch_.Path("no/such/dir/picture.svg");
    struct Row {
        std::string source, target, picture, message;
    };
    const std::string prefix = "MatchPicture: ";
    const std::vector<Row> rows = {
        {missing, yuv, picture,
         prefix + "cannot read histogram file '" + missing + "': No such file or directory"},
        {yuv, missing, picture,
         prefix + "cannot read histogram file '" + missing + "': No such file or directory"},
        {yuv, scratch_.Path("swapped.hist"), picture,
         prefix + "cannot read histogram file '" + scratch_.Path("swapped.hist") +
             "': line 2: expected label U, found V"},
        {polar, yuv, picture,
         prefix + "cannot compare '" + polar + "', a polar histogram file, with '" + yuv +
             "', a channel histogram file of Y, U, V; both files must be of one kind"},
        {yuv, rgb, picture,
         prefix + "cannot compare '" + yuv + "', a channel histogram file of Y, U, V, with '" + rgb +
             "', a channel histogram file of R, G, B; both files must be of one kind"},
        // The picture is opened before either histogram is read.
        {missing, yuv, nowhere, prefix + "cannot write '" + nowhere + "': No such file or directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        // Written anew for each row, so that damage done by one refusal cannot affect the check of
        // the next.
        WriteFile(picture, "the old picture");
        EXPECT_HOST_ERROR(env_.Call("MatchPicture", {row.source, row.target, row.picture}), row.message);
        // Opening the picture comes before reading the histograms, so this shows that opening it
        // doesn't empty the file already there.
        EXPECT_EQ(ReadFile(picture), "the old picture");
    }
    EXPECT_FALSE(FileExists(nowhere));
}

TEST(SvgWriter, ClosesWhatIsOpenAndEscapesAttributes) {
    SvgWriter svg(100, 50.5, "a < b & c");
    svg.Style("text{fill:#000}");
    svg.OpenGroup({{"id", "outer"}, {"class", "x\"y"}});
    svg.OpenGroup({{"id", "inner"}});
    svg.Polyline({{0, 0}, {10.126, 5}}, {{"id", "line"}, {"class", "series source"}});
    svg.Text(1, 2, "<label> & 'quote'", {{"id", "label"}});
    // Finish has to close both groups itself; if either stayed open, the parser would reject the
    // file.
    const std::string text = svg.Finish();  // both groups still open
    ScratchDirectory scratch;
    WriteFile(scratch.Path("small.svg"), text);
    const ParsedSvg parsed = ParseSvg(scratch, scratch.Path("small.svg"));
    EXPECT_EQ(parsed.root, "{http://www.w3.org/2000/svg}svg\t1.1\t100\t50.5\t0 0 100 50.5");
    EXPECT_EQ(parsed.elements.at("outer").classes, "x\"y");
    EXPECT_EQ(parsed.elements.at("label").text, "<label> & 'quote'");
    const std::vector<SvgPoint>& points = parsed.elements.at("line").points;
    ASSERT_EQ(points.size(), 2u);
    // The 10.126 given above, rounded to two decimals.
    EXPECT_DOUBLE_EQ(points[1].x, 10.13);
    // Looked for in the raw text, because the title has no id and the summary script doesn't
    // report it.
    EXPECT_NE(text.find("<title>a &lt; b &amp; c</title>"), std::string::npos);
}

}  // namespace
