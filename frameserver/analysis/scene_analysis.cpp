/*
 * Reports on matches made scene by scene, as a tab-separated table of distances and as one SVG
 * with the scenes' pictures stacked under captions. Stacking reads each picture's size from its
 * root tag, makes its ids unique and nests it at a running height. The outer document is created
 * only after that, since its size depends on all the pictures.
 */
#include "frameserver/analysis/scene_analysis.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <system_error>

#include "frameserver/analysis/fixed_text.h"
#include "frameserver/analysis/svg_writer.h"

namespace {

constexpr double kCaptionHeight = 28.0;

std::string SceneName(const Scene& scene) {
    return std::to_string(scene.first) + "-" + std::to_string(scene.last);
}

// The value of attribute `name` in the root element's start tag.
double RootSize(const std::string& svg, std::size_t root, const char* name) {
    // The leading space keeps "width" from matching inside "stroke-width".
    const std::string key = std::string(" ") + name + "=\"";
    const std::size_t end = svg.find('>', root);
    const std::size_t at = svg.find(key, root);
    // A match beyond the end of the tag belongs to some other element, so it counts as missing.
    if (at == std::string::npos || at > end) {
        throw std::invalid_argument(std::string("StackScenePictures: a picture without a ") + name);
    }
    double value = 0.0;
    const char* first = svg.data() + at + key.size();
    // Parsing stops at the first character that is not part of a number, so "1180px" reads as
    // 1180.
    const auto [stop, error] = std::from_chars(first, svg.data() + end, value);
    if (error != std::errc() || stop == first) {
        throw std::invalid_argument(std::string("StackScenePictures: a picture's ") + name + " is no number");
    }
    return value;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // Continues after the inserted text. The replacements contain the text searched for, so
    // starting again at the same place would loop forever.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

std::string SceneDistanceTable(const std::vector<SceneDistances>& rows) {
    if (rows.empty()) return "";
    std::string table = "scene\tframes";
    // The columns are named after the first row alone, so the other rows need the same channels in
    // the same order.
    for (const ChannelDistance& channel : rows.front().channels) {
        table += "\t" + channel.channel + " EMD (" + channel.unit + ")\t" + channel.channel + " gap";
    }
    table += "\n";
    for (const SceneDistances& row : rows) {
        table += SceneName(row.scene) + "\t" + std::to_string(row.scene.Frames());
        for (const ChannelDistance& channel : row.channels) {
            table += "\t" + FixedText(channel.distance.earth_movers, 2) + "\t" +
                     FixedText(channel.distance.largest_cdf_gap, 4);
        }
        table += "\n";
    }
    return table;
}

std::string StackScenePictures(const std::vector<ScenePicture>& pictures) {
    struct Row {
        std::string svg;  // the nested document, placed
        double height = 0.0;
    };
    std::vector<Row> rows;
    double width = 0.0, height = 0.0;
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        const std::string& svg = pictures[k].svg;
        const std::size_t root = svg.find("<svg");
        if (root == std::string::npos)
            throw std::invalid_argument("StackScenePictures: a picture is not SVG");
        const double picture_width = RootSize(svg, root, "width");
        const double picture_height = RootSize(svg, root, "height");
        // Pictures share ids such as "header" and "legend". The prefix keeps them unique in the
        // joined document, and references get it too so that they still find their targets.
        const std::string prefix = "scene-" + std::to_string(k + 1) + "-";
        std::string nested = Replaced(svg.substr(root), " id=\"", " id=\"" + prefix);
        nested = Replaced(nested, "url(#", "url(#" + prefix);
        nested = Replaced(nested, "href=\"#", "href=\"#" + prefix);
        // Offset 4 is just past "<svg". With pictures 858 high, the first is placed at 28 and the
        // second at 886 + 28 = 914.
        nested.insert(4, " x=\"0\" y=\"" + SvgNumber(height + kCaptionHeight) + "\"");
        rows.push_back({nested, height});
        width = std::max(width, picture_width);
        height += kCaptionHeight + picture_height;
    }
    // With no pictures the size falls back to 1 by 1 instead of zero.
    SvgWriter writer(std::max(width, 1.0), std::max(height, 1.0), "Match of each scene");
    writer.Style("text.caption { font: 16px sans-serif; fill: #222; }");
    std::string document = writer.Finish();
    // The rows go in before the root's end tag.
    const std::size_t end = document.rfind("</svg>");
    std::string body;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Scene& scene = pictures[k].scene;
        body += "<text class=\"caption\" id=\"scene-" + std::to_string(k + 1) + "-caption\" x=\"8\" y=\"" +
                SvgNumber(rows[k].height + kCaptionHeight - 8) + "\">" +
                EscapeXml("scene " + SceneName(scene) + " (" + std::to_string(scene.Frames()) + " frames)") +
                "</text>\n";
        body += rows[k].svg;
        if (body.back() != '\n') body += "\n";
    }
    document.insert(end, body);
    return document;
}
