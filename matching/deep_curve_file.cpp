/*
 * Writes the three curves of a set as labelled text blocks and recognises such text again. The
 * writer builds the whole text in memory and sends it to the stream once; the check walks the text
 * with a small cursor, without keeping the curves.
 */
#include "matching/deep_curve_file.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <string>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A walk over the text of a curve file.
class CurveText {
public:
    explicit CurveText(std::string_view text) : text_(text) {}

    bool AtEnd() {
        SkipSpace();
        return at_ == text_.size();
    }
    // After white space, the character `c`.
    bool Take(char c) {
        // On a mismatch just the white space is consumed, so the caller can try something else at
        // the same place.
        SkipSpace();
        if (at_ == text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    // After white space, a plain decimal below 65,536.
    bool TakeNumber(std::size_t* value) {
        SkipSpace();
        // For an unsigned type from_chars takes no sign, and it ignores the locale. The position
        // moves only on success, so a label met in place of a number is left for the next Take.
        const auto [stop, error] = std::from_chars(text_.data() + at_, text_.data() + text_.size(), *value);
        if (error != std::errc() || *value > 65535) return false;
        at_ = static_cast<std::size_t>(stop - text_.data());
        return true;
    }

private:
    void SkipSpace() {
        while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

void WriteDeepCurveFile(std::ostream& out, const DeepChannelCurveSet& curves) {
    static constexpr const char* kLabels[3] = {"Y\t", "U\t", "V\t"};
    // Plain decimal whatever locale the stream carries.
    const auto append_number = [](std::string& text, std::size_t value) {
        char digits[8];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        text.append(digits, result.ptr);
    };
    std::string text;
    for (std::size_t k = 0; k < curves.curves.size(); ++k) {
        text += kLabels[k];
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

bool IsCurveFileText(std::string_view text) {
    CurveText walk(text);
    std::size_t levels = 0;
    std::size_t highest_entry = 0;
    for (const char label : {'Y', 'U', 'V'}) {
        if (!walk.Take(label)) return false;
        std::size_t level = 0;
        // A block ends where its next level would start: at the next label or the end.
        for (std::size_t number = 0; walk.TakeNumber(&number); ++level) {
            std::size_t entry = 0;
            // Once a level is read its line must be complete, and a skipped or repeated level
            // fails at once.
            if (number != level || !walk.Take(':') || !walk.TakeNumber(&entry)) return false;
            highest_entry = std::max(highest_entry, entry);
        }
        // Block Y sets the count that U and V must match.
        if (label == 'Y') levels = level;
        if (level != levels) return false;
    }
    // Entries can be compared with the count only now that it is known. A block cannot exceed
    // 65,536 levels, since TakeNumber refuses the number 65,536; 1,024 levels pass and 1,000 do
    // not.
    return levels >= 256 && std::has_single_bit(levels) && highest_entry < levels && walk.AtEnd();
}
