/*
 * Splits a line at runs of spaces, tabs, vertical tabs and form feeds.
 */
#include "scenes/line_fields.h"

#include <cstddef>

bool IsLineBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::vector<std::string_view> BlankSeparatedFields(std::string_view line) {
    // These are views into the caller's text and are valid only while it lives.
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && IsLineBlank(line[at])) ++at;
        std::size_t end = at;
        while (end < line.size() && !IsLineBlank(line[end])) ++end;
        // Trailing blanks end in an empty field, which is dropped.
        if (end > at) fields.push_back(line.substr(at, end - at));
        at = end;
    }
    return fields;
}
