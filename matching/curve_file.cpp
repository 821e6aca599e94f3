/*
 * Builds the text of all three curves in one string and writes it to the stream once, so number
 * formatting never goes through the stream.
 */
#include "matching/curve_file.h"

#include <charconv>
#include <cstddef>
#include <string>

namespace {

// Plain decimal whatever locale the stream carries.
void AppendNumber(std::string& text, unsigned value) {
    // Entries and levels end at 255, three digits; to_chars adds no terminator, hence the append
    // up to result.ptr.
    char digits[4];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}

}  // namespace

void WriteCurveFile(std::ostream& out, const ChannelCurveSet& curves) {
    static constexpr const char* kLabels[3] = {"Y\t", "U\t", "V\t"};
    std::string text;
    // An upper bound: the longest line, "255: 255" and its newline, takes 9 of the 10.
    text.reserve(3 * (2 + 256 * 10 + 1));
    for (std::size_t k = 0; k < curves.size(); ++k) {
        text += kLabels[k];
        for (std::size_t level = 0; level < curves[k].size(); ++level) {
            AppendNumber(text, static_cast<unsigned>(level));
            text += ": ";
            AppendNumber(text, curves[k][level]);
            text += '\n';
        }
        text += '\n';
    }
    out << text;
}
