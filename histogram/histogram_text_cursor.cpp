/*
 * Parses and checks rows of histogram text, moving one cursor that the caller owns. ReadRowLabel
 * takes the letter first; ReadRowValues then pulls the numbers through ReadRowValue while a
 * HistogramValueSum gathers their total and the first negative one. MeasureRow looks ahead on a
 * copy, so the caller's position is unchanged. Each refusal goes through FailAtLine, which gives
 * it its line number.
 */
#include "histogram/histogram_text_cursor.h"

#include <cmath>
#include <cstdio>
#include <limits>

void FailAtLine(int line, const std::string& what) {
    throw HistogramInputError("line " + std::to_string(line) + ": " + what);
}

std::string ShownByte(int c) {
    if (c >= 0x21 && c <= 0x7E) return std::string(1, static_cast<char>(c));
    char hex[16];
    std::snprintf(hex, sizeof hex, "the byte 0x%02X", static_cast<unsigned>(c) & 0xFFu);
    return hex;
}

double ReadRowValue(HistogramTextCursor& text, int row_line, std::size_t index, bool separated,
                    std::size_t row_length) {
    const auto short_row = [&] {
        FailAtLine(row_line,
                   "expected " + std::to_string(row_length) + " values, found " + std::to_string(index));
    };
    const auto not_a_number = [&] {
        FailAtLine(text.Line(), "value " + std::to_string(index + 1) + " is not a number");
    };
    // Noted before the white space is skipped: a token that fails on a later line means the row
    // ended early, one on the same line is a bad value.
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
    // Lines count from 1, so 0 means that no negative value was met.
    if (negative_line_ != 0) {
        FailAtLine(negative_line_, "value " + std::to_string(negative_index_ + 1) + " is negative");
    }
    if (!std::isfinite(sum_)) FailAtLine(line, sums + " to more than a number can hold");
}

void HistogramValueSum::ScaleForNormalising(double* values, std::size_t count) const {
    // A sum of 2^-1074 has a reciprocal beyond a double; scaled by 2^600 it becomes 2^-474, whose
    // reciprocal fits. The member sum_ stays unscaled.
    if (std::isfinite(1.0 / sum_)) return;
    for (std::size_t i = 0; i < count; ++i) values[i] = std::ldexp(values[i], 600);
}

void ReadRowLabel(HistogramTextCursor& text, char label) {
    text.SkipWhiteSpace();
    const std::string expected = "expected label " + std::string(1, label) + ", found ";
    const int c = text.Peek();
    if (c == HistogramTextCursor::kEnd) FailAtLine(text.Line(), expected + "the end of the file");
    if (c != label) FailAtLine(text.Line(), expected + ShownByte(c));
    text.Advance();
}

RowExtent MeasureRow(HistogramTextCursor text, std::size_t limit) {
    RowExtent row;
    int last_line = text.Line();
    // Counting one past the limit lets a caller tell a longer row from one of exactly that length.
    while (row.values <= limit) {
        text.SkipWhiteSpace();
        if (text.AtEnd() || IsRowLabel(text.Peek())) break;
        const bool new_line = text.Line() > last_line;
        double value = 0.0;
        if (!text.ReadValue(&value) || !text.AtSeparator()) {
            row.broken = !new_line;
            break;
        }
        last_line = text.Line();
        ++row.values;
    }
    return row;
}

void ReadRowValues(HistogramTextCursor& text, std::span<double> values) {
    // One below the maximum, so that a count of limit + 1 still fits in size_t.
    constexpr std::size_t kWholeRow = std::numeric_limits<std::size_t>::max() - 1;
    const int row_line = text.Line();
    HistogramValueSum sum;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The last value needs no white space after it, so "5U" yields 5 and leaves the cursor on
        // U.
        values[i] = ReadRowValue(text, row_line, i, i + 1 < values.size(), values.size());
        sum.Add(values[i], text.Line(), i);
    }
    // More values before the next label: the row is longer than the file's
    // rows, and is neither cut short nor taken for the next row. (Anything
    // glued to the last value is left to the caller, as a stream leaves it.)
    if (text.AtSeparator()) {
        const std::size_t more = MeasureRow(text, kWholeRow).values;
        if (more > 0) {
            FailAtLine(row_line, "expected " + std::to_string(values.size()) + " values, found " +
                                     std::to_string(values.size() + more));
        }
    }
    sum.Check(row_line, "the values sum");
    // Must follow Check: a zero sum has an infinite reciprocal and would be scaled too.
    sum.ScaleForNormalising(values.data(), values.size());
}
