// Numbers in histogram files: written as a default-formatted stream writes a
// double (%g, 6 significant digits, "." as decimal point whatever the locale),
// read as a stream's numeric extraction reads one. Both are locale-free and
// fast, for files of 65,792 numbers.
#pragma once

#include <cstddef>
#include <string>

// Longest text FormatHistogramValue writes ("-1.23457e-308" and the like).
inline constexpr std::size_t kMaxValueText = 32;

// Writes the value at `out` and returns the end of what it wrote.
char* FormatHistogramValue(double value, char* out);
void AppendHistogramValue(std::string& text, double value);

// Parses one number at `begin` (no white space skipped): an optional sign,
// digits with an optional decimal point, an optional exponent with any number
// of digits. Returns the end of the number, or nullptr when there is none.
const char* ParseHistogramValue(const char* begin, const char* end, double* value);
