/*
 * Builds an SVG document by appending to one string. The constructor writes the XML prolog, the
 * root tag and the title; each drawing call then adds one line, indented by the number of open
 * groups, and Finish closes what is open and hands the string out. Text, styles and caller
 * attributes pass through EscapeXml, and coordinates through SvgNumber. Element and attribute
 * names are written as given.
 */
#include "frameserver/analysis/svg_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the UTF-8 sequence at `at` when it encodes a character that
// XML allows, else 0. File names are bytes, not always UTF-8, and one stray
// byte would make the whole picture unreadable to an XML parser.
std::size_t AllowedSequence(std::string_view text, std::size_t at) {
    // Plain char may be signed, so bytes are compared as unsigned values.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    std::size_t length = 0;
    std::uint32_t code = 0;
    // The high bits of the lead byte give the length, the rest the first bits of the code: 0xE2
    // starts three bytes and contributes 0x02.
    if (lead < 0x80) {
        length = 1, code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Indexed by length: the smallest code that needs that many bytes. C0 AF decodes to 0x2F,
    // below 0x80, and is refused.
    static constexpr std::uint32_t kShortest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kShortest[length]) return 0;  // overlong
    // Leaves out the surrogates D800 to DFFF, FFFE and FFFF, besides most control characters.
    const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
    return allowed ? length : 0;
}

}  // namespace

std::string EscapeXml(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = AllowedSequence(text, at);
        if (length == 0) {
            // Control characters are dropped; other bad bytes become U+FFFD.
            if (static_cast<std::uint8_t>(text[at]) >= 0x80) escaped += kReplacement;
            // Steps over one byte, not the length its lead announced, so a good character behind a
            // broken one survives: E2 82 41 gives two U+FFFD and then "A".
            ++at;
            continue;
        }
        // The first byte is enough: each byte of a longer sequence is 0x80 or more and matches no
        // case.
        switch (text[at]) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            default:
                escaped.append(text.substr(at, length));
        }
        at += length;
    }
    return escaped;
}

std::string SvgNumber(double value, int decimals) {
    // to_chars would write "inf" or "nan", which are not SVG numbers.
    if (!std::isfinite(value)) return "0";
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // Fixed notation of a huge value, such as 1e70, does not fit the buffer.
    if (result.ec != std::errc()) return "0";
    std::string text(buffer, result.ptr);
    // Without a point the zeros are significant: 100 at 0 decimals must not become 1. With one,
    // 12.50 becomes 12.5 and 3.00 becomes 3.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // Reached by small negatives: -0.001 is written "-0.00" and trimmed to "-0".
    if (text == "-0") text = "0";
    return text;
}

std::string SvgPointList(const std::vector<SvgPoint>& points, int decimals) {
    std::string list;
    // A guess of twelve bytes per point; it only saves reallocations.
    list.reserve(points.size() * 12);
    for (const SvgPoint& point : points) {
        if (!list.empty()) list += ' ';
        list += SvgNumber(point.x, decimals);
        list += ',';
        list += SvgNumber(point.y, decimals);
    }
    return list;
}

SvgWriter::SvgWriter(double width, double height, std::string_view title) {
    text_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    text_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + SvgNumber(width) +
             "\" height=\"" + SvgNumber(height) + "\" viewBox=\"0 0 " + SvgNumber(width) + " " +
             SvgNumber(height) + "\">\n";
    text_ += "<title>" + EscapeXml(title) + "</title>\n";
}

void SvgWriter::Style(std::string_view css) {
    Indent();
    // The XML parser turns the escapes back, so a selector with > still works.
    text_ += "<style type=\"text/css\">" + EscapeXml(css) + "</style>\n";
}

void SvgWriter::OpenGroup(const SvgAttributes& attributes) {
    Indent();
    text_ += "<g";
    for (const auto& [name, value] : attributes) text_ += " " + name + "=\"" + EscapeXml(value) + "\"";
    text_ += ">\n";
    ++open_groups_;
}

void SvgWriter::CloseGroup() {
    // A surplus call is ignored, so the tags stay balanced.
    if (open_groups_ == 0) return;
    // Counted down before indenting, so the end tag lines up with its start tag.
    --open_groups_;
    Indent();
    text_ += "</g>\n";
}

void SvgWriter::Rect(double x, double y, double width, double height, const SvgAttributes& attributes) {
    Element("rect",
            {{"x", SvgNumber(x)},
             {"y", SvgNumber(y)},
             {"width", SvgNumber(width)},
             {"height", SvgNumber(height)}},
            attributes);
}

void SvgWriter::Line(double x1, double y1, double x2, double y2, const SvgAttributes& attributes) {
    Element("line",
            {{"x1", SvgNumber(x1)}, {"y1", SvgNumber(y1)}, {"x2", SvgNumber(x2)}, {"y2", SvgNumber(y2)}},
            attributes);
}

void SvgWriter::Polyline(const std::vector<SvgPoint>& points, const SvgAttributes& attributes) {
    Element("polyline", {{"points", SvgPointList(points)}}, attributes);
}

void SvgWriter::Polygon(const std::vector<SvgPoint>& points, const SvgAttributes& attributes) {
    Element("polygon", {{"points", SvgPointList(points)}}, attributes);
}

void SvgWriter::Text(double x, double y, std::string_view text, const SvgAttributes& attributes) {
    Indent();
    text_ += "<text x=\"" + SvgNumber(x) + "\" y=\"" + SvgNumber(y) + "\"";
    for (const auto& [name, value] : attributes) text_ += " " + name + "=\"" + EscapeXml(value) + "\"";
    text_ += ">" + EscapeXml(text) + "</text>\n";
}

std::string SvgWriter::Finish() {
    while (open_groups_ > 0) CloseGroup();
    text_ += "</svg>\n";
    return std::move(text_);
}

// Geometry is not escaped, as it holds only the output of SvgNumber and SvgPointList. Attributes
// must not repeat a geometry name, since XML forbids two attributes of one name.
void SvgWriter::Element(std::string_view name, const SvgAttributes& geometry,
                        const SvgAttributes& attributes) {
    Indent();
    text_ += "<";
    text_ += name;
    for (const auto& [key, value] : attributes) text_ += " " + key + "=\"" + EscapeXml(value) + "\"";
    for (const auto& [key, value] : geometry) text_ += " " + key + "=\"" + value + "\"";
    text_ += "/>\n";
}

// The extra space is for the root: inside two groups a line starts with three.
void SvgWriter::Indent() { text_.append(static_cast<std::size_t>(open_groups_) + 1, ' '); }
