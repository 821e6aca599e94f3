#include "histogram/number_text.h"

#include <cctype>
#include <charconv>
#include <cstdint>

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

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The plain forms the writer prints ("0", "0.000129557", "1.30208e-06"),
// converted without from_chars: digits that make an integer of at most 2^53
// and a power of ten of at most 22 either way are both exact doubles, so one
// product or quotient is the correctly rounded value, the same double
// from_chars gives. Anything else returns nullptr and is left to from_chars.
const char* ParsePlainDecimal(const char* p, const char* end, double* value) {
    constexpr std::uint64_t kLargestExact = std::uint64_t{1} << 53;
    // At most 19 digits and the point, leading zeros included: no overflow
    // of 64 bits.
    const char* const digits_end = end - p > 19 ? p + 19 : end;
    std::uint64_t digits = 0;
    const char* q = p;
    for (; q != digits_end && IsDigit(*q); ++q) digits = digits * 10 + static_cast<std::uint64_t>(*q - '0');
    if (q == p) return nullptr;
    long exponent = 0;
    if (q != digits_end && *q == '.') {
        const char* const fraction = ++q;
        for (; q != digits_end && IsDigit(*q); ++q)
            digits = digits * 10 + static_cast<std::uint64_t>(*q - '0');
        exponent = -(q - fraction);
    }
    if (q != end && (IsDigit(*q) || *q == '.')) return nullptr;  // longer than counted, or "2.5.3"
    if (q != end && (*q == 'e' || *q == 'E')) {
        const char* r = q + 1;
        const bool negative = r != end && *r == '-';
        if (r != end && (*r == '+' || *r == '-')) ++r;
        if (r == end || !IsDigit(*r)) return nullptr;  // "1e": from_chars decides where it stops
        long written = 0;
        for (int count = 0; r != end && IsDigit(*r); ++r, ++count) {
            if (count == 4) return nullptr;
            written = written * 10 + (*r - '0');
        }
        exponent += negative ? -written : written;
        q = r;
    }
    if (digits > kLargestExact || exponent < -22 || exponent > 22) return nullptr;
    const double whole = static_cast<double>(digits);
    *value = exponent < 0 ? whole / kExactPowersOfTen[-exponent] : whole * kExactPowersOfTen[exponent];
    return q;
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
    if (const char* stop = ParsePlainDecimal(p, end, &parsed)) {
        *value = negative ? -parsed : parsed;
        return stop;
    }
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
