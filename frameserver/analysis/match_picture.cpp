/*
 * Turns a match into one SVG picture, a row per channel or quantity, with the share, the
 * cumulative share and the curve side by side. The picture functions compute the match, push the
 * source through it and compare both states with the target, storing it all as plain data in Row
 * values. Render then sizes the document from the number of rows and draws header, legend and rows
 * from top to bottom. Drawing goes through a Plot, which turns data values into pixels, so the
 * charts of a row share one mapping rule. Deep histograms are first reduced to 256 levels and then
 * take the same path.
 */
#include "frameserver/analysis/match_picture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "frameserver/analysis/fixed_text.h"
#include "frameserver/analysis/svg_writer.h"
#include "matching/deep_match_curve.h"
#include "matching/match_curve.h"
#include "matching/polar_matching.h"

// Adds rather than assigns, because a curve may send several levels to one: if levels 10 and 11
// hold 0.2 and 0.1 and both map to 12, level 12 ends with 0.3. Levels that nothing maps to stay 0,
// which shows as gaps in the drawn line, and the total mass is kept.
Distribution MovedDistribution(const Distribution& source, const Curve& curve) {
    Distribution after{};
    for (std::size_t level = 0; level < source.size(); ++level) after[curve[level]] += source[level];
    return after;
}

// Cells can merge here just as levels do in MovedDistribution, so the masses are summed. This
// relies on a default-constructed ChromaTable holding zeros.
ChromaTable MovedChromaTable(const ChromaTable& source, const ChromaMap& map) {
    ChromaTable after;
    for (std::size_t u = 0; u < ChromaTable::kSide; ++u) {
        for (std::size_t v = 0; v < ChromaTable::kSide; ++v) {
            const ChromaPair to = map[u][v];
            after[to.u][to.v] += source[u][v];
        }
    }
    return after;
}

namespace {

// Truncation gives the unit bin of a radius, which is not negative: 3.7 falls in bin 3. The
// farthest corner, at 181.02, gives bin 181, the last one; the min keeps the index inside the
// array should a larger radius come in.
int RadiusBin(double radius) { return std::min(static_cast<int>(radius), kRadiusBins - 1); }

}  // namespace

// U and V are stored with 128 as neutral, so 128 is taken off before the radius is measured. Each
// cell goes whole into one bin, so the bins sum to the table's total.
RadiusBins BinnedRadiusDistribution(const ChromaTable& table) {
    RadiusBins bins{};
    for (int u = 0; u < 256; ++u) {
        for (int v = 0; v < 256; ++v) bins[RadiusBin(GridRadius(u - 128, v - 128))] += table[u][v];
    }
    return bins;
}

// Cells are grouped by their incoming radius only; the radius they are sent to is averaged within
// that same group, even when it lies in a different bin.
RadiusMapping MeanRadiusMapping(const ChromaMap& map) {
    RadiusMapping mapping;
    std::array<int, kRadiusBins> cells{};
    for (int u = 0; u < 256; ++u) {
        for (int v = 0; v < 256; ++v) {
            const double radius = GridRadius(u - 128, v - 128);
            const ChromaPair to = map[u][v];
            const int bin = RadiusBin(radius);
            mapping.radius_in[bin] += radius;
            mapping.radius_out[bin] += GridRadius(to.u - 128, to.v - 128);
            ++cells[bin];
        }
    }
    for (int bin = 0; bin < kRadiusBins; ++bin) {
        // The count cannot be zero: along the axes the radii reach 128 in steps of 1, and along
        // the edge u = 0 they go on from 128 to 181.02 in steps smaller than 1, so no bin is
        // skipped. A larger kRadiusBins would leave empty bins and divide by zero.
        mapping.radius_in[bin] /= cells[bin];
        mapping.radius_out[bin] /= cells[bin];
    }
    return mapping;
}

namespace {

// Layout, in pixels.
constexpr double kWidth = 1180;
// Must stay below the legend, whose baseline DrawHeader puts at 118.
constexpr double kHeaderHeight = 132;
// Has to hold all that a row draws: the plot ends 32 + 160 = 192 below the row's top and the x
// label sits 28 lower, at 220, which leaves 18 pixels before the next row.
constexpr double kRowHeight = 238;
constexpr double kRowTitleDrop = 18;
constexpr double kPlotDrop = 32;
constexpr double kPlotHeight = 160;
constexpr double kFooter = 12;
// The gaps between the columns make room for tick labels and the rotated y label, 40 pixels left
// of each plot. The first plot ends at 72 + 560 = 632, and the second starts at 706 with its label
// at 666.
constexpr double kDistributionLeft = 72, kDistributionWidth = 560;
constexpr double kCumulativeLeft = 706, kCumulativeWidth = 220;
// Equal to kPlotHeight, so that the curve chart is square and the identity line runs at 45
// degrees.
constexpr double kCurveLeft = 990, kCurveWidth = 160;

constexpr const char* kStyle =
    "text{font-family:sans-serif;font-size:11px;fill:#222}"
    ".title{font-size:18px;font-weight:bold}"
    ".subtitle{font-size:12px;fill:#444}"
    ".files{font-size:12px}"
    ".panel-title{font-size:13px;font-weight:bold}"
    ".stats{font-size:11px;fill:#444}"
    ".axis-label{fill:#444}"
    ".tick{font-size:10px;fill:#555}"
    ".plot{fill:#fff;stroke:#888;stroke-width:1}"
    ".grid{stroke:#e6e6e6;stroke-width:1}"
    ".chip{stroke:#444;stroke-width:0.5}"
    ".series{fill:none;stroke-width:1.5;stroke-linejoin:round}"
    ".source{stroke:#e65100}"
    ".target{stroke:#546e7a}"
    "polygon.target,rect.target{fill:#90a4ae;fill-opacity:0.45;stroke-width:1}"
    ".after{stroke:#7b1fa2;stroke-width:1.2;stroke-opacity:0.9}"
    ".curve{stroke:#111;stroke-width:1.8}"
    ".identity{fill:none;stroke:#9e9e9e;stroke-width:1;stroke-dasharray:3,3}";

// Where a chart draws: its plot area and the data ranges it spans.
struct Plot {
    // Both ranges must have a width above zero, since At divides by them.
    double left, top, width, height;
    double x_min, x_max, y_min, y_max;

    // Values outside the ranges are pinned to the edge of the plot instead of being drawn beyond
    // it. The y axis is flipped because SVG counts y downwards. In a plot at left 990, 160 wide,
    // with x from 0 to 255, x = 51 gives 990 + 0.2 * 160 = 1022.
    SvgPoint At(double x, double y) const {
        const double fx = (std::clamp(x, x_min, x_max) - x_min) / (x_max - x_min);
        const double fy = (std::clamp(y, y_min, y_max) - y_min) / (y_max - y_min);
        return {left + fx * width, top + height - fy * height};
    }
};

struct Tick {
    double value;
    std::string label;
};

// A round step giving about four intervals up to `largest`, and the axis
// top it rounds up to; text with as many decimals as the step needs.
std::vector<Tick> ShareTicks(double largest, double* top) {
    // Written as a negation so that NaN is caught too. Without this, an empty distribution would
    // reach log10 with zero; it gets an axis up to 100 % instead.
    if (!(largest > 0.0) || !std::isfinite(largest)) largest = 1.0;
    const double raw = largest / 4.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double normal = raw / magnitude;
    // With largest = 0.037, raw is 0.00925, magnitude 0.001 and normal 9.25, so the step is 0.01,
    // the top 0.04 and the labels run from 0 to 4. With 0.012 the step is 0.005, the top 0.015,
    // and the labels take one decimal because the step is half a percent.
    const double step = (normal <= 1.0 ? 1.0 : normal <= 2.0 ? 2.0 : normal <= 5.0 ? 5.0 : 10.0) * magnitude;
    // The small subtraction stops a quotient such as 4.0000000001, a mere rounding error, from
    // adding an empty interval at the top.
    const int intervals = std::max(1, static_cast<int>(std::ceil(largest / step - 1e-9)));
    *top = intervals * step;
    // Labels are percentages.
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step * 100.0) + 1e-9)));
    std::vector<Tick> ticks;
    for (int i = 0; i <= intervals; ++i) ticks.push_back({i * step, SvgNumber(i * step * 100.0, decimals)});
    return ticks;
}

// The step must be positive or the loop does not end. The tolerance keeps the last tick when
// repeated addition lands just above it; 180 by 30 gives seven ticks, 0 to 180.
std::vector<Tick> EvenTicks(double last, double step) {
    std::vector<Tick> ticks;
    for (double value = 0.0; value <= last + 1e-9; value += step) ticks.push_back({value, SvgNumber(value)});
    return ticks;
}

// The last interval is 63 wide, not 64, because the axis ends at the highest level, 255.
const std::vector<Tick> kLevelTicks = {{0, "0"}, {64, "64"}, {128, "128"}, {192, "192"}, {255, "255"}};
// These are fractions of 1, while the labels from ShareTicks are percentages.
const std::vector<Tick> kCumulativeTicks = {{0, "0"}, {0.25, "0.25"}, {0.5, "0.5"}, {0.75, "0.75"}, {1, "1"}};

struct AxisText {
    std::string x_label;
    std::string y_label;
};

// The plot area, grid, ticks and axis labels of one chart, in its group.
void OpenChart(SvgWriter& svg, const std::string& id, const Plot& plot, const std::vector<Tick>& x_ticks,
               const std::vector<Tick>& y_ticks, const AxisText& text) {
    // The group is left open on return so that the caller can add its series to it; the caller
    // must close it. Frame and grid are written first because SVG paints in document order and the
    // series have to lie on top.
    svg.OpenGroup({{"id", id}, {"class", "chart"}});
    svg.Rect(plot.left, plot.top, plot.width, plot.height, {{"class", "plot"}});
    const double bottom = plot.top + plot.height;
    for (const Tick& tick : x_ticks) {
        const double x = plot.At(tick.value, plot.y_min).x;
        svg.Line(x, plot.top, x, bottom, {{"class", "grid"}});
        svg.Text(x, bottom + 13, tick.label, {{"class", "tick"}, {"text-anchor", "middle"}});
    }
    for (const Tick& tick : y_ticks) {
        const double y = plot.At(plot.x_min, tick.value).y;
        svg.Line(plot.left, y, plot.left + plot.width, y, {{"class", "grid"}});
        svg.Text(plot.left - 4, y + 3.5, tick.label, {{"class", "tick"}, {"text-anchor", "end"}});
    }
    svg.Text(plot.left + plot.width / 2, bottom + 28, text.x_label,
             {{"class", "axis-label"}, {"text-anchor", "middle"}});
    // The label is turned about its own anchor point. A plain rotate(-90) would turn it about the
    // document's origin and move it out of place.
    const double label_x = plot.left - 40, label_y = plot.top + plot.height / 2;
    svg.Text(label_x, label_y, text.y_label,
             {{"class", "axis-label"},
              {"text-anchor", "middle"},
              {"transform", "rotate(-90 " + SvgNumber(label_x) + " " + SvgNumber(label_y) + ")"}});
}

// The role serves as the CSS class and as the end of the element's id, so renaming one changes
// both the look and the ids. x and y must be of equal length.
struct Series {
    std::string role;  // source, target, after
    std::vector<double> x;
    std::vector<double> y;
};

// Indexes y by the length of x, so y must not be the shorter one.
std::vector<SvgPoint> PointsOf(const Plot& plot, const std::vector<double>& x, const std::vector<double>& y) {
    std::vector<SvgPoint> points;
    points.reserve(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) points.push_back(plot.At(x[i], y[i]));
    return points;
}

// The target as a shaded area under its line, the others as lines on top.
void DrawSeries(SvgWriter& svg, const std::string& id_prefix, const Plot& plot,
                const std::vector<Series>& series, bool area_for_target) {
    for (const Series& one : series) {
        std::vector<SvgPoint> points = PointsOf(plot, one.x, one.y);
        const SvgAttributes attributes = {{"id", id_prefix + "-" + one.role},
                                          {"class", "series " + one.role}};
        // The line is closed into an area by a point on the axis below each end: for levels, (0,
        // 0) goes in front and (255, 0) at the back. The test for empty points protects front()
        // and back().
        if (one.role == "target" && area_for_target && !points.empty()) {
            points.insert(points.begin(), plot.At(one.x.front(), plot.y_min));
            points.push_back(plot.At(one.x.back(), plot.y_min));
            svg.Polygon(points, attributes);
        } else {
            svg.Polyline(points, attributes);
        }
    }
}

// Skips infinities and NaN, which would spoil the scale. With no usable value it returns 0, which
// ShareTicks replaces by 1.
double Largest(const std::vector<Series>& series) {
    double largest = 0.0;
    for (const Series& one : series) {
        for (const double value : one.y) {
            if (std::isfinite(value)) largest = std::max(largest, value);
        }
    }
    return largest;
}

// Each entry includes its own value: 0.2, 0.3, 0.5 become 0.2, 0.5, 1.0. For shares that sum to 1
// the line therefore ends at 1, the top of the cumulative chart.
std::vector<double> Running(const std::vector<double>& values) {
    std::vector<double> sums;
    double sum = 0.0;
    for (const double value : values) sums.push_back(sum += value);
    return sums;
}

std::vector<double> Levels() {
    std::vector<double> levels(256);
    for (int level = 0; level < 256; ++level) levels[level] = level;
    return levels;
}

std::vector<double> ValuesOf(const Distribution& distribution) {
    return std::vector<double>(distribution.begin(), distribution.end());
}

// One row: a title, the distributions, their cumulative curves, and the
// curve (or mapping) in a square chart of its own.
struct Row {
    std::string id;  // "channel-0", "luma", "radius"
    std::string title;
    std::string chip_colour;  // empty: no chip
    std::string stats;
    std::string distribution_label;
    std::string x_label;
    // Also the range of both axes of the curve chart, so curve_y must be in the same units as
    // curve_x.
    double x_max;
    std::vector<Tick> x_ticks;
    std::vector<Series> distributions;
    std::vector<Series> cumulatives;
    // Given to the curve itself; the group around it adds "-chart".
    std::string curve_id;
    std::string curve_x_label;
    std::string curve_y_label;
    std::vector<double> curve_x;
    std::vector<double> curve_y;
};

void DrawRow(SvgWriter& svg, const Row& row, double top) {
    svg.OpenGroup({{"id", row.id}, {"class", "panel"}});
    double title_x = kDistributionLeft - 40;
    if (!row.chip_colour.empty()) {
        svg.Rect(title_x, top + kRowTitleDrop - 11, 12, 12, {{"class", "chip"}, {"fill", row.chip_colour}});
        title_x += 18;
    }
    svg.Text(title_x, top + kRowTitleDrop, row.title, {{"class", "panel-title"}});
    svg.Text(kCurveLeft + kCurveWidth, top + kRowTitleDrop, row.stats,
             {{"class", "stats"}, {"text-anchor", "end"}});

    const double plot_top = top + kPlotDrop;
    double top_share = 1.0;
    // One scale is taken from the tallest of all the row's series, so their heights can be
    // compared directly.
    const std::vector<Tick> share_ticks = ShareTicks(Largest(row.distributions), &top_share);
    const Plot distribution{kDistributionLeft, plot_top, kDistributionWidth, kPlotHeight, 0,
                            row.x_max,         0,        top_share};
    OpenChart(svg, row.id + "-distribution-chart", distribution, row.x_ticks, share_ticks,
              {row.x_label, row.distribution_label});
    DrawSeries(svg, row.id + "-distribution", distribution, row.distributions, true);
    svg.CloseGroup();

    const Plot cumulative{kCumulativeLeft, plot_top, kCumulativeWidth, kPlotHeight, 0, row.x_max, 0, 1};
    OpenChart(svg, row.id + "-cumulative-chart", cumulative, row.x_ticks, kCumulativeTicks,
              {row.x_label, "cumulative share"});
    DrawSeries(svg, row.id + "-cumulative", cumulative, row.cumulatives, false);
    svg.CloseGroup();

    const Plot curve{kCurveLeft, plot_top, kCurveWidth, kPlotHeight, 0, row.x_max, 0, row.x_max};
    OpenChart(svg, row.curve_id + "-chart", curve, row.x_ticks, row.x_ticks,
              {row.curve_x_label, row.curve_y_label});
    // Drawn before the curve so that the curve stays visible where the two coincide.
    svg.Polyline({curve.At(0, 0), curve.At(row.x_max, row.x_max)}, {{"class", "identity"}});
    svg.Polyline(PointsOf(curve, row.curve_x, row.curve_y),
                 {{"id", row.curve_id}, {"class", "series curve"}});
    svg.CloseGroup();
    // Closes the row's panel group, opened at the start; the call before it closes the curve
    // chart.
    svg.CloseGroup();
}

std::string StatsText(const DistributionDistance& before, const DistributionDistance& after,
                      const std::string& unit) {
    return "to target, before / after: largest CDF gap " + FixedText(before.largest_cdf_gap, 3) + " / " +
           FixedText(after.largest_cdf_gap, 3) + ", earth mover's distance " +
           FixedText(before.earth_movers, 2) + " / " + FixedText(after.earth_movers, 2) + " " + unit;
}

// Returns where the next item may start; text width is estimated from the
// font size, as nothing measures it.
double DrawLegendItem(SvgWriter& svg, double x, double y, const std::string& role, const std::string& text) {
    // The sample mirrors the charts, where the target is a shaded area and the rest are lines. The
    // identity has a class of its own, without "series", as in DrawRow.
    if (role == "target") {
        svg.Rect(x, y - 8, 24, 10, {{"class", "series target"}});
    } else {
        svg.Line(x, y - 3, x + 24, y - 3, {{"class", role == "identity" ? "identity" : "series " + role}});
    }
    svg.Text(x + 30, y, text, {{"class", "legend"}});
    // For "source", six characters, the item takes 30 + 39 + 28 = 97 pixels, so one starting at 32
    // is followed by the next at 129.
    constexpr double kCharacterWidth = 6.5, kGap = 28;
    return x + 30 + kCharacterWidth * static_cast<double>(text.size()) + kGap;
}

void DrawHeader(SvgWriter& svg, const std::string& subtitle, const PictureNames& names,
                const std::string& curve_text) {
    svg.OpenGroup({{"id", "header"}});
    svg.Text(32, 32, "Huemimic match: source towards target", {{"class", "title"}});
    svg.Text(32, 52, subtitle, {{"class", "subtitle"}});
    svg.Text(32, 74, "source (the look to change): " + names.source,
             {{"id", "source-name"}, {"class", "files"}});
    svg.Text(32, 92, "target (the look to reach): " + names.target,
             {{"id", "target-name"}, {"class", "files"}});
    svg.CloseGroup();
    svg.OpenGroup({{"id", "legend"}});
    const double y = 118;
    double x = 32;
    x = DrawLegendItem(svg, x, y, "source", "source");
    x = DrawLegendItem(svg, x, y, "target", "target");
    x = DrawLegendItem(svg, x, y, "after", "source after matching");
    x = DrawLegendItem(svg, x, y, "curve", curve_text);
    DrawLegendItem(svg, x, y, "identity", "unchanged (identity)");
    svg.CloseGroup();
}

std::string Render(const std::string& title, const std::string& subtitle, const PictureNames& names,
                   const std::string& curve_text, const std::vector<Row>& rows) {
    // Three channel rows give 132 + 3 * 238 + 12 = 858 pixels, the two polar rows 620.
    const double height = kHeaderHeight + kRowHeight * static_cast<double>(rows.size()) + kFooter;
    SvgWriter svg(kWidth, height, title);
    svg.Style(kStyle);
    // The background has to come first, or it would cover what is drawn before it.
    svg.Rect(0, 0, kWidth, height, {{"fill", "#fafafa"}});
    DrawHeader(svg, subtitle, names, curve_text);
    for (std::size_t i = 0; i < rows.size(); ++i) DrawRow(svg, rows[i], kHeaderHeight + kRowHeight * i);
    return svg.Finish();
}

std::string Title(const PictureNames& names) {
    return "Match of " + names.source + " towards " + names.target;
}

// A luma or channel row from the two distributions and the curve between them.
Row LevelRow(std::string id, std::string title, std::string chip, const Distribution& source,
             const Distribution& target) {
    // The moved source, the figures and the drawn curve all come from this one curve, so they
    // cannot disagree within a row.
    const Curve curve = MatchCurve(source, target);
    const Distribution after = MovedDistribution(source, curve);
    const std::vector<double> levels = Levels();
    Row row;
    // Copied, not moved, because the curve's id is built from it further down.
    row.id = id;
    row.title = std::move(title);
    row.chip_colour = std::move(chip);
    row.stats =
        StatsText(CompareDistributions(source, target), CompareDistributions(after, target), "levels");
    row.distribution_label = "share of samples (%)";
    row.x_label = "level";
    row.x_max = 255;
    row.x_ticks = kLevelTicks;
    // The target comes first so that its shaded area lies beneath the two lines. The cumulative
    // series are built from this list and keep its order.
    row.distributions = {{"target", levels, ValuesOf(target)},
                         {"source", levels, ValuesOf(source)},
                         {"after", levels, ValuesOf(after)}};
    for (const Series& one : row.distributions) row.cumulatives.push_back({one.role, levels, Running(one.y)});
    row.curve_id = id + "-curve";
    row.curve_x_label = "source level";
    row.curve_y_label = "output level";
    row.curve_x = levels;
    row.curve_y.assign(curve.begin(), curve.end());
    return row;
}

}  // namespace

std::string ChannelMatchPicture(const ChannelHistogram& source, const ChannelHistogram& target,
                                ChannelLabels labels, const PictureNames& names) {
    static const char* const kYUVTitles[3] = {"Y (luma)", "U (blue difference)", "V (red difference)"};
    static const char* const kYUVChips[3] = {"#9e9e9e", "#3f6fc4", "#c94a4a"};
    static const char* const kRGBRows[3] = {"R", "G", "B"};
    // In the order of the bytes, blue, green, red, and so not in the order of the row letters R,
    // G, B above.
    static const char* const kRGBChips[3] = {"#1e5bd6", "#2e9e3a", "#d32f2f"};
    std::vector<Row> rows;
    for (int channel = 0; channel < 3; ++channel) {
        const bool yuv = labels == ChannelLabels::kYUV;
        std::string title = yuv ? kYUVTitles[channel]
                                : ChannelName(labels, channel) + ", the file's row " + kRGBRows[channel];
        rows.push_back(LevelRow("channel-" + std::to_string(channel), std::move(title),
                                yuv ? kYUVChips[channel] : kRGBChips[channel], source[channel],
                                target[channel]));
    }
    const std::string subtitle =
        labels == ChannelLabels::kYUV
            ? "Channel histograms of YV12 planes Y, U, V; one matching curve per channel"
            : "Channel histograms of RGB32 pixels: bytes 0, 1, 2 are blue, green, red (the files label "
              "them R, G, B); one matching curve per byte";
    return Render(Title(names), subtitle, names, "matching curve (source level to output level)", rows);
}

std::string PolarMatchPicture(const PolarHistogram& source, const PolarHistogram& target,
                              const PictureNames& names) {
    std::vector<Row> rows;
    // Luma takes the same route as a channel; its id makes the curve "luma-curve".
    rows.push_back(LevelRow("luma", "Y (luma)", "#9e9e9e", source.luma, target.luma));

    // This map feeds both the moved table and the radius mapping, so the "after" series and the
    // third chart show the same match.
    const ChromaMap map = MatchChromaMap(source.chroma, target.chroma);
    const ChromaTable after = MovedChromaTable(source.chroma, map);
    std::vector<double> centres(kRadiusBins), edges(kRadiusBins);
    // A bin's share is drawn at its middle, but its running sum is reached only at its upper edge:
    // bin 0 has its share at 0.5 and its sum at 1.0.
    for (int bin = 0; bin < kRadiusBins; ++bin) centres[bin] = bin + 0.5, edges[bin] = bin + 1.0;
    const auto values = [](const RadiusBins& bins) { return std::vector<double>(bins.begin(), bins.end()); };

    Row radius;
    radius.id = "radius";
    radius.title = "Saturation radius (distance of U, V from 128, 128), hue kept";
    // The figures use the distributions over the exact grid radii, not the unit bins drawn in the
    // charts, so binning does not blur them.
    radius.stats = StatsText(
        CompareRadiusDistributions(RadiusDistribution(source.chroma), RadiusDistribution(target.chroma)),
        CompareRadiusDistributions(RadiusDistribution(after), RadiusDistribution(target.chroma)),
        "radius units");
    radius.distribution_label = "share of chroma pairs (%)";
    radius.x_label = "saturation radius";
    // The upper edge of the last bin, so the final cumulative point falls exactly on the plot's
    // right side; the ticks stop at 180.
    radius.x_max = kRadiusBins;
    radius.x_ticks = EvenTicks(180, 30);
    radius.distributions = {{"target", centres, values(BinnedRadiusDistribution(target.chroma))},
                            {"source", centres, values(BinnedRadiusDistribution(source.chroma))},
                            {"after", centres, values(BinnedRadiusDistribution(after))}};
    for (const Series& one : radius.distributions)
        radius.cumulatives.push_back({one.role, edges, Running(one.y)});
    const RadiusMapping mapping = MeanRadiusMapping(map);
    radius.curve_id = "radius-mapping";
    radius.curve_x_label = "radius in";
    radius.curve_y_label = "radius out (mean)";
    // The points sit at the mean radius of the cells in each bin, not at the bin's centre, so a
    // map that changes nothing falls exactly on the identity line.
    radius.curve_x = values(mapping.radius_in);
    radius.curve_y = values(mapping.radius_out);
    rows.push_back(std::move(radius));

    return Render(Title(names), "Polar histograms: luma matched by a curve, saturation by a radius mapping",
                  names, "curve, radius mapping (in to out)", rows);
}

namespace {

// The copy has no bounds check of its own and depends on the resampled distribution having no more
// than the 256 entries asked for. From 10 bits, levels 40 to 43 are summed into level 10.
Distribution AtEightBits(const LevelDistribution& levels) {
    const LevelDistribution resampled = ResampleDistribution(levels, 256);
    Distribution eight{};
    std::copy(resampled.begin(), resampled.end(), eight.begin());
    return eight;
}

ChannelHistogram AtEightBits(const DeepChannelHistogram& histogram) {
    return {AtEightBits(histogram.channels[0]), AtEightBits(histogram.channels[1]),
            AtEightBits(histogram.channels[2])};
}

// Only the luma is resampled; the chroma table is 8-bit at any depth and passes through as it is.
PolarHistogram AtEightBits(const DeepPolarHistogram& histogram) {
    return {AtEightBits(histogram.luma), histogram.chroma};
}

}  // namespace

// The converted arguments are of the 8-bit type, so this calls the overload above and not itself.
std::string ChannelMatchPicture(const DeepChannelHistogram& source, const DeepChannelHistogram& target,
                                ChannelLabels labels, const PictureNames& names) {
    return ChannelMatchPicture(AtEightBits(source), AtEightBits(target), labels, names);
}

std::string PolarMatchPicture(const DeepPolarHistogram& source, const DeepPolarHistogram& target,
                              const PictureNames& names) {
    return PolarMatchPicture(AtEightBits(source), AtEightBits(target), names);
}
