/*
 * Checks ParseHistogramValue against std::from_chars, which serves as the reference for both the
 * double and the byte where reading stops. One helper converts a text with from_chars, then parses
 * it plain and with a minus in front, comparing bit patterns so that a zero of the wrong sign or a
 * last-bit error shows. It is fed fixed edge forms, printed and random values, and the ends of the
 * double range. Texts that from_chars refuses are passed over in silence, so underflow to zero and
 * overflow have checks of their own in the last test.
 */
#include "histogram/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// What from_chars alone makes of an unsigned number text: the value's bits
// and how much it takes. Only texts it converts within range are compared.
struct Conversion {
    // Bits are kept instead of the double because == would call 0.0 and -0.0 equal.
    std::uint64_t bits = 0;
    std::size_t length = 0;
};

// Returns false, leaving *out as it was, both for a text that is no number and for one out of
// range. Trailing characters are no failure: "1e5x" gives length 3.
bool FromChars(const std::string& text, Conversion* out) {
    double value = 0.0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc()) return false;
    *out = {std::bit_cast<std::uint64_t>(value), static_cast<std::size_t>(stop - text.data())};
    return true;
}

// Every text must read as the very double from_chars gives, and stop at the
// same byte; a sign in front only flips the sign bit.
void ExpectSameAsFromChars(const std::string& text) {
    Conversion expected;
    // A text the reference cannot convert ends the helper without a failure, so such a text tests
    // nothing here.
    if (!FromChars(text, &expected)) return;
    for (const bool negative : {false, true}) {
        const std::string signed_text = (negative ? "-" : "") + text;
        double value = 0.0;
        const char* stop =
            ParseHistogramValue(signed_text.data(), signed_text.data() + signed_text.size(), &value);
        ASSERT_NE(stop, nullptr) << signed_text;
        // XOR with the top bit turns the expected bits into those of the negated value, and with 0
        // leaves them alone. For "-0" this demands a negative zero.
        const std::uint64_t sign = negative ? std::uint64_t{1} << 63 : 0;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), expected.bits ^ sign) << signed_text;
        // The reference never saw the minus, so its length is one short for the negative form:
        // "2.5.3" stops after 3 bytes, "-2.5.3" after 4.
        EXPECT_EQ(static_cast<std::size_t>(stop - signed_text.data()), expected.length + (negative ? 1 : 0))
            << signed_text;
    }
}

std::string Printed(const char* format, double value) {
    // 64 bytes hold the longest text asked for here: "%.17g" needs at most 24 characters, as in
    // -2.2250738585072014e-308.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

TEST(ParseHistogramValue, EdgeFormsReadAsFromCharsReadsThem) {
    // Several texts sit on rounding limits. 9007199254740993 is 2^53 + 1, halfway between two
    // doubles, and goes to the even one, 9007199254740992. 1e22 is the largest power of ten a
    // double holds exactly, so 1e23 cannot be had by one exact scaling. Others end in an
    // unfinished exponent: "1e+" must read as 1 and stop before the e.
    const std::vector<std::string> texts = {"0",
                                            "00",
                                            "0.",
                                            "0.0",
                                            "1",
                                            "1.",
                                            "1.e5",
                                            "1e",
                                            "1e+",
                                            "1E-",
                                            "1e5x",
                                            "2.5.3",
                                            "9007199254740992",
                                            "9007199254740993",
                                            "9007199254740991.5",
                                            "18014398509481985",
                                            "1234567890123456",
                                            "12345678901234567",
                                            "0.00000000000000000000001",
                                            "1e22",
                                            "1e23",
                                            "1e-22",
                                            "1e-23",
                                            "9007199254740993e-22",
                                            "1e0005",
                                            "0e9999",
                                            "0e-400",
                                            "4.94066e-324",
                                            "2.22507e-308",
                                            "1.79769e+308",
                                            "1.23457e-308",
                                            "0.000129557",
                                            "1.30208e-06",
                                            "6.51042e-07",
                                            "0.140218",
                                            "000000000000000000000000000001.5",
                                            "3.0000000000000000001",
                                            "5e-1\t",
                                            "7E+02 ",
                                            "0.1e1",
                                            "123456.e-3",
                                            "1.5E21",
                                            "4503599627370497.5",
                                            "0.30000000000000004"};
    for (const std::string& text : texts) ExpectSameAsFromChars(text);
}

TEST(ParseHistogramValue, WrittenAndRandomValuesReadAsFromCharsReadsThem) {
    // The fixed seed makes a failing text come up again on the next run.
    std::mt19937_64 random(26);
    std::uniform_int_distribution<std::uint64_t> any_bits;
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    std::uniform_int_distribution<int> digit_count(1, 20);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (int i = 0; i < 20000; ++i) {
        // What the writer prints: fractions of a histogram, small and large.
        const double written = std::ldexp(fraction(random), -(i % 64));
        char text[kMaxValueText];
        // The string is bounded by what the call returns, so the buffer needs no terminating zero.
        ExpectSameAsFromChars(std::string(text, FormatHistogramValue(written, text)));
        // Any finite double, shortest and at every precision up to 17 digits.
        const double any = std::abs(std::bit_cast<double>(any_bits(random)));
        if (std::isfinite(any)) {
            ExpectSameAsFromChars(Printed("%.17g", any));
            // The precision cycles from 1 to 17 digits: i = 0 gives "%.1g" and i = 16 gives
            // "%.17g".
            ExpectSameAsFromChars(Printed(("%." + std::to_string(1 + i % 17) + "g").c_str(), any));
            ExpectSameAsFromChars(Printed("%.6f", fraction(random) * 1e6));
        }
        // Digits of every count with a point somewhere and an exponent.
        std::string digits;
        // Twenty digits can exceed 18446744073709551615, the largest 64-bit unsigned integer, so
        // some texts do not fit one.
        const int count = digit_count(random);
        for (int d = 0; d < count; ++d) digits += static_cast<char>('0' + random() % 10);
        // The point may fall before the first digit or after the last. For "482", point 0 gives
        // ".482", which becomes "0.482" below, and point 3 gives "482.".
        const std::size_t point = random() % (digits.size() + 1);
        std::string decimal = digits.substr(0, point) + "." + digits.substr(point);
        if (decimal.front() == '.') decimal.insert(0, "0");
        ExpectSameAsFromChars(digits);
        ExpectSameAsFromChars(decimal);
        ExpectSameAsFromChars(decimal + "e" + std::to_string(exponent(random)));
    }
}

TEST(ParseHistogramValue, SubnormalAndOutOfRangeValues) {
    const double smallest = std::numeric_limits<double>::denorm_min();
    for (const double value : {smallest, smallest * 3, std::numeric_limits<double>::min() / 7,
                               std::numeric_limits<double>::min(), std::numeric_limits<double>::max()}) {
        ExpectSameAsFromChars(Printed("%.17g", value));
        // Six digits can move a value: the smallest normal double prints as 2.22507e-308, which is
        // a little below it and so reads as a subnormal.
        ExpectSameAsFromChars(Printed("%g", value));
    }
    // A stream reads a value below a double's range as zero, and fails on one above it.
    double value = 1.0;
    // These two texts cannot go through the helper: from_chars reports them as out of range, and
    // the helper would return without checking anything.
    const std::string tiny = "1e-400";
    EXPECT_EQ(ParseHistogramValue(tiny.data(), tiny.data() + tiny.size(), &value), tiny.data() + tiny.size());
    EXPECT_EQ(value, 0.0);
    const std::string huge = "1e400";
    EXPECT_EQ(ParseHistogramValue(huge.data(), huge.data() + huge.size(), &value), nullptr);
}
