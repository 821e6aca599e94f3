// How the histogram writers print a value, as a stream of default
// formatting prints it: six significant digits, no trailing zeros, an
// exponent for the very small and the very large.
#pragma once

struct PrintedValue {
    double value;
    const char* text;
};

inline constexpr PrintedValue kPrintedValues[] = {
    {0.0, "0"},
    {1.0, "1"},
    {0.5, "0.5"},
    {0.25, "0.25"},
    {0.1, "0.1"},
    {1.0 / 3, "0.333333"},
    {2.0 / 3, "0.666667"},
    {0.0001, "0.0001"},
    {0.00012345678, "0.000123457"},
    {0.00001, "1e-05"},
    {1.0 / 65536, "1.52588e-05"},
    {1.0 / 3e8, "3.33333e-09"},
    {1e-100, "1e-100"},
    {0.999999, "0.999999"},
    {0.9999996, "1"},
    {100.0, "100"},
    {100000.0, "100000"},
    {1234567.0, "1.23457e+06"},
    {123456789.0, "1.23457e+08"},
};
