#include "histogram/number_text.h"

#include <cctype>
#include <charconv>

char* FormatHistogramValue(double value, char* out) {
    // to_chars with a precision behaves as printf's %.6g: trailing zeros and
    // point removed, at least two exponent digits.
    return std::to_chars(out, out + kMaxValueText, value, std::chars_format::general, 6).ptr;
}

void AppendHistogramValue(std::string& text, double value) {
    char buffer[kMaxValueText];
    text.append(buffer, FormatHistogramValue(value, buffer));
}

const char* ParseHistogramValue(const char* begin, const char* end, double* value) {
    const char* p = begin;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // A stream reads only digits, a point and an exponent: no "inf", "nan" or hex.
    if (p == end || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.')) return nullptr;
    if (*p == '0' && p + 1 != end && (p[1] == 'x' || p[1] == 'X')) {
        *value = 0.0;
        return p + 1;
    }
    double parsed = 0.0;
    const auto [stop, error] = std::from_chars(p, end, parsed, std::chars_format::general);
    if (error == std::errc::invalid_argument) return nullptr;
    // Out of range: the stream gives the largest value (or 0) and fails; treat as not a number.
    if (error == std::errc::result_out_of_range) return nullptr;
    *value = negative ? -parsed : parsed;
    return stop;
}
