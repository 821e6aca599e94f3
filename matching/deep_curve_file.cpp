/*
 * Formats the three curves into one string, then writes it in a single insertion. The line count
 * follows each curve's own size, and the bits field is not consulted.
 */
#include "matching/deep_curve_file.h"

#include <charconv>
#include <cstddef>
#include <string>

void WriteDeepCurveFile(std::ostream& out, const DeepChannelCurveSet& curves) {
    static constexpr const char* kLabels[3] = {"Y\t", "U\t", "V\t"};
    // Plain decimal whatever locale the stream carries.
    const auto append_number = [](std::string& text, std::size_t value) {
        // Enough for 16-bit curves, whose largest level and entry, 65535, take five digits.
        char digits[8];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        text.append(digits, result.ptr);
    };
    std::string text;
    for (std::size_t k = 0; k < curves.curves.size(); ++k) {
        text += kLabels[k];
        // An empty curve still leaves its label and the newline that closes the block.
        for (std::size_t level = 0; level < curves.curves[k].size(); ++level) {
            append_number(text, level);
            text += ": ";
            append_number(text, curves.curves[k][level]);
            text += '\n';
        }
        text += '\n';
    }
    out << text;
}
