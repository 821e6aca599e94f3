// Reading the text of a histogram file held in memory: a position with the
// line it is on, values taken as a stream's numeric extraction takes them,
// and the checks that every row or table of values must pass. Both the
// channel and the polar reader are built on it.
#pragma once

#include <cstddef>
#include <istream>
#include <span>
#include <string>
#include <string_view>

#include "histogram/histogram_file_text.h"
#include "histogram/histogram_input_error.h"
#include "histogram/number_text.h"

class HistogramTextCursor {
public:
    static constexpr int kEnd = -1;

    // `line` is the line of the file that the text starts on.
    explicit HistogramTextCursor(std::string_view text, int line = 1) : text_(text), line_(line) {}

    int Line() const { return line_; }
    std::size_t Offset() const { return at_; }
    bool AtEnd() const { return at_ == text_.size(); }
    // The next byte (0 to 255), or kEnd.
    int Peek() const { return AtEnd() ? kEnd : static_cast<unsigned char>(text_[at_]); }
    void Advance() { ++at_; }
    // White space or the end of the text: what may follow a value.
    bool AtSeparator() const { return AtEnd() || IsSpace(text_[at_]); }

    // The stream's white space (blank, tab, CR, LF, vertical tab, form feed);
    // LF, CR LF and a lone CR each end a line. Inline, as ReadValue: both run
    // once for each of a file's values.
    void SkipWhiteSpace() {
        const char* p = text_.data() + at_;
        const char* const end = text_.data() + text_.size();
        for (; p != end && IsSpace(*p); ++p) {
            if (*p == '\n' || (*p == '\r' && (p + 1 == end || p[1] != '\n'))) ++line_;
        }
        at_ = static_cast<std::size_t>(p - text_.data());
    }

    // Takes what a stream's numeric extraction would take (sign, digits,
    // point, exponent) and converts it; false when that is not a number.
    bool ReadValue(double* value) {
        const char* const end = text_.data() + text_.size();
        const char* stop = ParseHistogramValue(text_.data() + at_, end, value);
        if (!stop) return false;
        at_ = static_cast<std::size_t>(stop - text_.data());
        // A stream would take an exponent without digits ("1e", "2E+") with
        // the number, and then fail.
        return stop == end || (*stop != 'e' && *stop != 'E');
    }

private:
    // The classic locale's white space, whatever the program's locale.
    static bool IsSpace(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

    std::string_view text_;
    std::size_t at_ = 0;
    int line_;
};

// Raises HistogramInputError("line <line>: <what>").
[[noreturn]] void FailAtLine(int line, const std::string& what);

// A byte as a description names it: "U", or "the byte 0x01".
std::string ShownByte(int c);

// Value `index` (from 0) of a row of `row_length` that started on line
// `row_line`, after the white space before it. With `separated`, white space
// or the end must follow it: "0,5" or "1-1" would otherwise read as two values.
double ReadRowValue(HistogramTextCursor& text, int row_line, std::size_t index, bool separated,
                    std::size_t row_length = 256);

// A row's label letter in any histogram file: Y, U, V, R, G or B.
inline bool IsRowLabel(int c) { return c == 'Y' || c == 'U' || c == 'V' || c == 'R' || c == 'G' || c == 'B'; }

// How far the row of values that starts at `text` reaches (counted on a
// copy, up to `limit` + 1 values): it ends at the end of the text, at a label
// wherever it stands, or at a line that does not start with a number.
// `broken` when it stops instead at something that is not a number on one of
// its own lines.
struct RowExtent {
    std::size_t values = 0;
    bool broken = false;
};
RowExtent MeasureRow(HistogramTextCursor text, std::size_t limit);

// The label of a row: after white space, the letter `label`, else "expected
// label U, found V" (or "found the end of the file").
void ReadRowLabel(HistogramTextCursor& text, char label);

// All values of the row that starts at `text`, checked (exactly that many
// before the next label, none negative, a sum above zero that a double holds)
// and ready for normalising; the cursor is left right after the last value,
// which belongs to the caller. A row that goes on is refused by its length
// ("line 3: expected 256 values, found 65536").
void ReadRowValues(HistogramTextCursor& text, std::span<double> values);

// The sum of a row or table of values, and the first negative one: a value
// below zero, or a sum that is zero or beyond a double, makes no histogram.
class HistogramValueSum {
public:
    void Add(double value, int line, std::size_t index) {
        sum_ += value;
        if (value < 0.0 && negative_line_ == 0) {
            negative_line_ = line;
            negative_index_ = index;
        }
    }

    // Refuses the values; `sums` says what they are ("the values sum", "the
    // chroma table sums"), `line` is the line the row or table starts on.
    void Check(int line, const std::string& sums) const;

    // Readies checked values for normalising: a sum so small that its
    // reciprocal overflows (a few subnormal values) is first scaled up by a
    // power of two, which is exact.
    void ScaleForNormalising(double* values, std::size_t count) const;

private:
    double sum_ = 0.0;
    int negative_line_ = 0;
    std::size_t negative_index_ = 0;
};

// Runs `read` on a cursor over the rest of the stream, read whole, then
// leaves the stream right after what `read` took (at its end when the stream
// cannot seek back, as a pipe cannot).
template <typename Read>
void ReadFromStream(std::istream& in, Read read) {
    const std::streampos start = in.good() ? in.tellg() : std::streampos(-1);
    const std::string text = ReadHistogramFileText(in);
    HistogramTextCursor cursor(text);
    read(cursor);
    if (start != std::streampos(-1) && !cursor.AtEnd()) {
        in.clear();
        in.seekg(start + static_cast<std::streamoff>(cursor.Offset()));
    } else {
        in.setstate(std::ios::eofbit);
    }
}
