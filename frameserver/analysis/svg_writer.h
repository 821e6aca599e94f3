// A tiny builder of standalone SVG 1.1 documents: nested groups, shapes,
// polylines and text, with every attribute value and text escaped and every
// number written short, so that a picture is well-formed by construction.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct SvgPoint {
    double x = 0.0;
    double y = 0.0;
};

// Attributes in the order they are written.
using SvgAttributes = std::vector<std::pair<std::string, std::string>>;

// Escapes &, <, >, " and ' for character data and attribute values; drops
// the control characters that XML 1.0 does not allow at all.
std::string EscapeXml(std::string_view text);

// At most `decimals` digits after the point, trailing zeros and point
// removed, never "-0"; locale-free.
std::string SvgNumber(double value, int decimals = 2);

// "x,y x,y ..." with numbers of SvgNumber.
std::string SvgPointList(const std::vector<SvgPoint>& points, int decimals = 2);

class SvgWriter {
public:
    // Starts the document: the root element with its size and a <title>.
    SvgWriter(double width, double height, std::string_view title);

    // A <style> element holding the stylesheet as character data.
    void Style(std::string_view css);
    void OpenGroup(const SvgAttributes& attributes);
    void CloseGroup();

    void Rect(double x, double y, double width, double height, const SvgAttributes& attributes = {});
    void Line(double x1, double y1, double x2, double y2, const SvgAttributes& attributes = {});
    void Polyline(const std::vector<SvgPoint>& points, const SvgAttributes& attributes = {});
    void Polygon(const std::vector<SvgPoint>& points, const SvgAttributes& attributes = {});
    void Text(double x, double y, std::string_view text, const SvgAttributes& attributes = {});

    // Closes any group still open and the root; the writer is spent after it.
    std::string Finish();

private:
    void Element(std::string_view name, const SvgAttributes& geometry, const SvgAttributes& attributes);
    void Indent();

    std::string text_;
    int open_groups_ = 0;
};
