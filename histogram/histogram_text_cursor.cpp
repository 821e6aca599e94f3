#include "histogram/histogram_text_cursor.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "histogram/number_text.h"

namespace {

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

bool HistogramTextCursor::IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void HistogramTextCursor::SkipWhiteSpace() {
    while (!AtEnd() && IsSpace(text_[at_])) {
        const char c = text_[at_++];
        if (c == '\n' || (c == '\r' && Peek() != '\n')) ++line_;
    }
}

bool HistogramTextCursor::ReadValue(double* value) {
    // The extent first, as a stream takes it: "1e" is taken whole and is not
    // a number, even though it starts with one.
    const std::size_t begin = at_;
    if (Peek() == '+' || Peek() == '-') Advance();
    bool digits = false;
    for (; IsDigit(Peek()); Advance()) digits = true;
    if (Peek() == '.') {
        Advance();
        for (; IsDigit(Peek()); Advance()) digits = true;
    }
    if (digits && (Peek() == 'e' || Peek() == 'E')) {
        Advance();
        if (Peek() == '+' || Peek() == '-') Advance();
        while (IsDigit(Peek())) Advance();
    }
    if (at_ == begin) return false;
    const char* end = text_.data() + at_;
    return ParseHistogramValue(text_.data() + begin, end, value) == end;
}

void FailAtLine(int line, const std::string& what) {
    throw HistogramInputError("line " + std::to_string(line) + ": " + what);
}

std::string ShownByte(int c) {
    if (c >= 0x21 && c <= 0x7E) return std::string(1, static_cast<char>(c));
    char hex[16];
    std::snprintf(hex, sizeof hex, "the byte 0x%02X", static_cast<unsigned>(c) & 0xFFu);
    return hex;
}

double ReadRowValue(HistogramTextCursor& text, int row_line, std::size_t index, bool separated) {
    const auto short_row = [&] {
        FailAtLine(row_line, "expected 256 values, found " + std::to_string(index));
    };
    const auto not_a_number = [&] {
        FailAtLine(text.Line(), "value " + std::to_string(index + 1) + " is not a number");
    };
    const int line_before = text.Line();
    text.SkipWhiteSpace();
    if (text.AtEnd()) short_row();
    double value = 0.0;
    if (!text.ReadValue(&value)) {
        // Values that stop at a line break: the row is short, not wrong.
        if (text.Line() > line_before) short_row();
        not_a_number();
    }
    if (separated && !text.AtSeparator()) not_a_number();
    return value;
}

void HistogramValueSum::Check(int line, const std::string& sums) const {
    // A sum of zero first: values that cancel out are described by it.
    if (sum_ == 0.0) FailAtLine(line, sums + " to zero");
    if (negative_line_ != 0) {
        FailAtLine(negative_line_, "value " + std::to_string(negative_index_ + 1) + " is negative");
    }
    if (!std::isfinite(sum_)) FailAtLine(line, sums + " to more than a number can hold");
}

void HistogramValueSum::ScaleForNormalising(double* values, std::size_t count) const {
    if (std::isfinite(1.0 / sum_)) return;
    for (std::size_t i = 0; i < count; ++i) values[i] = std::ldexp(values[i], 600);
}
