#include "histogram/channel_histogram_file.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "histogram/normalise.h"
#include "histogram/number_text.h"

namespace {

constexpr int kRowValues = 256;

// The descriptions a reader gives, always "line N: ..." with N counting the
// lines of the file from 1 (LF, CR LF or a lone CR ends a line):
//   "line 2: expected label U, found V"         (or "found the byte 0x01")
//   "line 2: expected label U, found the end of the file"
//   "line 1: expected 256 values, found 255"   (the row stops short at a line
//                                               break or at the end of the file)
//   "line 1: value 17 is not a number"          (values counted from 1; every
//                                               value but a row's last must be
//                                               followed by white space)
//   "line 3: the values sum to zero"
// A row's line is the line its label (or its first value) is on.

// Reads histogram text straight from the stream's buffer, keeping count of
// the line, with the stream's own rules for white space and numbers.
class HistogramText {
public:
    HistogramText(std::istream& in, int line) : in_(in), buffer_(in ? in.rdbuf() : nullptr), line_(line) {}

    int Line() const { return line_; }

    int Peek() {
        if (!buffer_) return std::char_traits<char>::eof();
        const int c = buffer_->sgetc();
        if (c == std::char_traits<char>::eof()) in_.setstate(std::ios::eofbit);
        return c;
    }

    void Advance() { buffer_->sbumpc(); }

    bool AtEnd() { return Peek() == std::char_traits<char>::eof(); }

    // White space or the end of the input: what may follow a value.
    bool AtSeparator() {
        const int c = Peek();
        return c == std::char_traits<char>::eof() || IsSpace(c);
    }

    // Spaces, tabs, CR and LF (any white space of the classic locale).
    void SkipWhiteSpace() {
        for (int c = Peek(); c != std::char_traits<char>::eof() && IsSpace(c); c = Peek()) {
            Advance();
            if (c == '\n') {
                ++line_;
            } else if (c == '\r' && Peek() != '\n') {
                ++line_;
            }
        }
    }

    // Takes the characters a stream's numeric extraction would take (sign,
    // digits, point, exponent) and converts them; false when they do not
    // form a number.
    bool ReadValue(double* value) {
        token_.clear();
        int c = Peek();
        if (c == '+' || c == '-') c = Take(c);
        bool digits = false;
        while (IsDigit(c)) {
            c = Take(c);
            digits = true;
        }
        if (c == '.') {
            c = Take(c);
            while (IsDigit(c)) {
                c = Take(c);
                digits = true;
            }
        }
        if (digits && (c == 'e' || c == 'E')) {
            c = Take(c);
            if (c == '+' || c == '-') c = Take(c);
            while (IsDigit(c)) c = Take(c);
        }
        if (token_.empty() || token_.size() > kMaxValueLength) return false;
        const char* end = token_.data() + token_.size();
        return ParseHistogramValue(token_.data(), end, value) == end;
    }

private:
    static bool IsSpace(int c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
    static bool IsDigit(int c) { return c >= '0' && c <= '9'; }

    // Far longer than any number a writer prints. A longer run of digits is
    // refused as not a number, before an endless one (a pipe) fills memory.
    static constexpr std::size_t kMaxValueLength = 1024;

    int Take(int c) {
        token_.push_back(static_cast<char>(c));
        Advance();
        return token_.size() > kMaxValueLength ? std::char_traits<char>::eof() : Peek();
    }

    std::istream& in_;
    std::streambuf* buffer_;
    int line_;
    std::string token_;
};

[[noreturn]] void Fail(int line, const std::string& what) {
    throw HistogramInputError("line " + std::to_string(line) + ": " + what);
}

std::string Shown(int c) {
    if (c >= 0x21 && c <= 0x7E) return std::string(1, static_cast<char>(c));
    char hex[16];
    std::snprintf(hex, sizeof hex, "the byte 0x%02X", static_cast<unsigned>(c) & 0xFFu);
    return hex;
}

// The row starts where the text stands (white space before a value is
// skipped); reading stops right after the 256th value.
void ReadRow(HistogramText& text, Distribution& row) {
    const int row_line = text.Line();
    Distribution values{};
    for (int i = 0; i < kRowValues; ++i) {
        const int line_before = text.Line();
        text.SkipWhiteSpace();
        if (text.AtEnd()) Fail(row_line, "expected 256 values, found " + std::to_string(i));
        if (!text.ReadValue(&values[static_cast<std::size_t>(i)])) {
            // Values that stop at a line break: the row is short, not wrong.
            if (text.Line() > line_before) Fail(row_line, "expected 256 values, found " + std::to_string(i));
            Fail(text.Line(), "value " + std::to_string(i + 1) + " is not a number");
        }
        // "0,5" or "1-1" would otherwise read as two values. What follows the
        // last value belongs to the caller.
        if (i + 1 < kRowValues && !text.AtSeparator()) {
            Fail(text.Line(), "value " + std::to_string(i + 1) + " is not a number");
        }
    }
    double sum = 0.0;
    for (const double value : values) sum += value;
    if (sum == 0.0) Fail(row_line, "the values sum to zero");
    row = Normalise(values);
}

void ReadLabelledHistogram(std::istream& in, ChannelHistogram& histogram, const char* labels) {
    HistogramText text(in, 1);
    for (std::size_t k = 0; k < histogram.size(); ++k) {
        text.SkipWhiteSpace();
        const std::string expected = "expected label " + std::string(1, labels[k]) + ", found ";
        const int c = text.Peek();
        if (c == std::char_traits<char>::eof()) Fail(text.Line(), expected + "the end of the file");
        if (c != labels[k]) Fail(text.Line(), expected + Shown(c));
        text.Advance();
        // Only the letter is the label; what follows it up to the first value
        // is white space (or the value itself, as a stream would read it).
        ReadRow(text, histogram[k]);
    }
}

void WriteLabelledHistogram(std::ostream& out, const ChannelHistogram& histogram, const char* labels) {
    for (std::size_t k = 0; k < histogram.size(); ++k) {
        const char label[2] = {labels[k], '\t'};
        out.write(label, sizeof label);
        WriteHistogramRow(out, histogram[k]);
    }
}

}  // namespace

void WriteHistogramRow(std::ostream& out, const Distribution& row) {
    std::string line;
    line.reserve(row.size() * 13 + 1);
    for (const double value : row) {
        AppendHistogramValue(line, value);
        line.push_back('\t');
    }
    line.push_back('\n');
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

void WriteYUVHistogram(std::ostream& out, const ChannelHistogram& histogram) {
    WriteLabelledHistogram(out, histogram, "YUV");
}

void WriteRGBHistogram(std::ostream& out, const ChannelHistogram& histogram) {
    WriteLabelledHistogram(out, histogram, "RGB");
}

void ReadHistogramRow(std::istream& in, Distribution& row) { ReadHistogramRow(in, row, 1); }

int ReadHistogramRow(std::istream& in, Distribution& row, int line) {
    HistogramText text(in, line);
    ReadRow(text, row);
    return text.Line();
}

void ReadYUVHistogram(std::istream& in, ChannelHistogram& histogram) {
    ReadLabelledHistogram(in, histogram, "YUV");
}

void ReadRGBHistogram(std::istream& in, ChannelHistogram& histogram) {
    ReadLabelledHistogram(in, histogram, "RGB");
}
