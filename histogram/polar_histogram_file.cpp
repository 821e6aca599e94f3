#include "histogram/polar_histogram_file.h"

#include <cctype>
#include <cstdio>
#include <locale>
#include <sstream>
#include <streambuf>
#include <string>

#include "histogram/channel_histogram_file.h"
#include "histogram/histogram_text.h"
#include "histogram/normalise_table.h"
#include "histogram/number_text.h"

namespace {

constexpr std::size_t kSide = ChromaTable::kSide;

// The descriptions the reader gives, worded as the channel reader's, with N
// counting the lines of the file from 1 (LF, CR LF or a lone CR ends a line):
//   "line 1: expected label Y, found U"
//   "line 2: expected labels U V, found V U"
//   "line 2: expected labels U V, found the end of the file"
//   "line 130: expected 256 values, found 16"   (a row of the chroma table
//                                                stops short)
//   "line 131: expected 256 values, found the end of the file"
//   "line 5: value 3 is not a number"            (values counted from 1; a
//                                                value must end at white space)
//   "line 3: the chroma table sums to zero"
// The luma row's own errors are those of ReadHistogramRow.

[[noreturn]] void Fail(int line, const std::string& what) {
    throw HistogramInputError("line " + std::to_string(line) + ": " + what);
}

std::string Shown(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x21 && byte <= 0x7E) return std::string(1, c);
    char hex[16];
    std::snprintf(hex, sizeof hex, "the byte 0x%02X", static_cast<unsigned>(byte));
    return hex;
}

// A position in the text held in memory, with the line it is on.
class Cursor {
public:
    explicit Cursor(const std::string& text) : begin_(text.data()), p_(begin_), end_(begin_ + text.size()) {}

    bool AtEnd() const { return p_ == end_; }
    // White space or the end of the text: what may follow a value.
    bool AtSeparator() const { return p_ == end_ || IsSpace(*p_); }
    char Take() { return *p_++; }
    int Line() const { return line_; }
    std::size_t Offset() const { return static_cast<std::size_t>(p_ - begin_); }

    void MoveTo(std::size_t offset, int line) {
        p_ = begin_ + offset;
        line_ = line;
    }

    // The stream's white space: blank, tab, CR, LF, vertical tab, form feed.
    void SkipWhiteSpace() {
        while (p_ != end_ && IsSpace(*p_)) {
            if (*p_ == '\n' || (*p_ == '\r' && (p_ + 1 == end_ || p_[1] != '\n'))) ++line_;
            ++p_;
        }
    }

    // One number as a stream's numeric extraction reads it; false when the
    // text there does not start a number.
    bool ReadValue(double* value) {
        const char* stop = ParseHistogramValue(p_, end_, value);
        if (!stop) return false;
        p_ = stop;
        return true;
    }

private:
    static bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

    const char* begin_;
    const char* p_;
    const char* end_;
    int line_ = 1;
};

// Returns the line the row starts on.
int ReadChromaRow(Cursor& text, double* row, bool last_row) {
    text.SkipWhiteSpace();
    const int row_line = text.Line();
    if (text.AtEnd()) Fail(row_line, "expected 256 values, found the end of the file");
    for (std::size_t v = 0; v < kSide; ++v) {
        const int line_before = text.Line();
        if (v > 0) text.SkipWhiteSpace();
        if (text.AtEnd()) Fail(row_line, "expected 256 values, found " + std::to_string(v));
        if (!text.ReadValue(&row[v])) {
            // Values that stop at a line break: the row is short, not wrong.
            if (text.Line() > line_before) Fail(row_line, "expected 256 values, found " + std::to_string(v));
            Fail(text.Line(), "value " + std::to_string(v + 1) + " is not a number");
        }
        // "0,5" or "1-1" would otherwise read as two values. What follows the
        // last value of the table belongs to the caller.
        if (!text.AtSeparator() && !(last_row && v + 1 == kSide)) {
            Fail(text.Line(), "value " + std::to_string(v + 1) + " is not a number");
        }
    }
    return row_line;
}

// Reads the text in place from an offset on, without a copy of it (a file
// may be tens of megabytes; the luma row is one line of it).
class TextViewBuffer : public std::streambuf {
public:
    TextViewBuffer(const std::string& text, std::size_t from) {
        char* data = const_cast<char*>(text.data());  // only ever read
        setg(data + from, data + from, data + text.size());
    }
    std::size_t Consumed() const { return static_cast<std::size_t>(gptr() - eback()); }
};

// The luma label and row, read with the channel file's row reader from a
// stream over the same text; leaves the cursor on the first label.
Distribution ReadLumaPart(const std::string& text, Cursor& cursor) {
    cursor.SkipWhiteSpace();
    const int label_line = cursor.Line();
    const char label = cursor.AtEnd() ? '\0' : cursor.Take();

    const std::size_t row_start = cursor.Offset();
    TextViewBuffer view(text, row_start);
    std::istream stream(&view);
    stream.imbue(std::locale::classic());
    Distribution luma{};
    const int line = ReadHistogramRow(stream, luma, cursor.Line());

    if (label != 'Y') Fail(label_line, "expected label Y, found " + Shown(label));
    const std::string missing_labels = "expected labels U V, found the end of the file";
    if (stream.eof()) Fail(line, missing_labels);
    cursor.MoveTo(row_start + view.Consumed(), line);
    cursor.SkipWhiteSpace();
    if (cursor.AtEnd()) Fail(cursor.Line(), missing_labels);
    return luma;
}

}  // namespace

std::ostream& WritePolarHistogramFile(std::ostream& out, const PolarHistogram& histogram) {
    out.write("Y\t", 2);
    WriteHistogramRow(out, histogram.luma);

    // Every value with its tab, a line end per row, and the "UV" line.
    std::string text(3 + kSide * (kSide * (kMaxValueText + 1) + 1), '\0');
    char* p = text.data();
    *p++ = 'U';
    *p++ = 'V';
    *p++ = '\n';
    for (std::size_t u = 0; u < kSide; ++u) {
        const double* row = histogram.chroma[u];
        for (std::size_t v = 0; v < kSide; ++v) {
            p = FormatHistogramValue(row[v], p);
            *p++ = '\t';
        }
        *p++ = '\n';
    }
    out.write(text.data(), p - text.data());
    return out;
}

std::istream& ReadPolarHistogramFile(std::istream& in, PolarHistogram& histogram) {
    const std::streampos start = in.good() ? in.tellg() : std::streampos(-1);
    const std::string text = ReadHistogramText(in);
    Cursor cursor(text);

    Distribution luma = ReadLumaPart(text, cursor);

    const int labels_line = cursor.Line();
    const char first_label = cursor.Take();
    cursor.SkipWhiteSpace();
    const char second_label = cursor.AtEnd() ? '\0' : cursor.Take();

    ChromaTable chroma;
    const int table_line = ReadChromaRow(cursor, chroma[0], false);
    for (std::size_t u = 1; u < kSide; ++u) ReadChromaRow(cursor, chroma[u], u + 1 == kSide);

    double sum = 0.0;
    for (const double cell : chroma.Cells()) sum += cell;
    if (sum == 0.0) Fail(table_line, "the chroma table sums to zero");

    // The labels are looked at only once the whole table has been read.
    if (first_label != 'U' || second_label != 'V') {
        Fail(labels_line, "expected labels U V, found " + Shown(first_label) + " " + Shown(second_label));
    }

    histogram.luma = luma;
    histogram.chroma = NormaliseTable(std::move(chroma));

    // Leave the stream where the reading stopped, as a stream reader would.
    cursor.SkipWhiteSpace();
    if (start != std::streampos(-1) && !cursor.AtEnd()) {
        in.clear();
        in.seekg(start + static_cast<std::streamoff>(cursor.Offset()));
    } else {
        in.setstate(std::ios::eofbit);
    }
    return in;
}
