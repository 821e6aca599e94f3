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

namespace {

// The power of ten of the first significant digit of an unsigned decimal
// number such as "0.00012e-5" (-9 here); only its sign matters to the caller.
long DecimalExponent(const char* begin, const char* end) {
    long leading = 0;  // digits before the point, leading zeros excluded
    long zeros_after_point = 0;
    bool after_point = false;
    bool significant = false;
    const char* p = begin;
    for (; p != end && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            after_point = true;
        } else if (!significant && *p == '0') {
            if (after_point) ++zeros_after_point;
        } else {
            significant = true;
            if (!after_point)
                ++leading;
            else if (leading == 0)
                break;
        }
    }
    const long position = leading > 0 ? leading - 1 : -zeros_after_point - 1;
    while (p != end && *p != 'e' && *p != 'E') ++p;
    long exponent = 0;
    if (p != end) {
        ++p;
        const bool negative = p != end && *p == '-';
        if (p != end && (*p == '+' || *p == '-')) ++p;
        for (; p != end && exponent < 100000; ++p) exponent = exponent * 10 + (*p - '0');
        if (negative) exponent = -exponent;
    }
    return position + exponent;
}

}  // namespace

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
    if (error == std::errc::result_out_of_range) {
        // A stream reads a value too small for a double as 0 and succeeds; one
        // too large sets the stream's fail state, so it is not a number.
        if (DecimalExponent(p, stop) >= 0) return nullptr;
        parsed = 0.0;
    }
    *value = negative ? -parsed : parsed;
    return stop;
}
