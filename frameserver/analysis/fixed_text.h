// Fixed-point text for the reports of the histogram tools: locale-free,
// `decimals` digits after the point, "nan" for any value that is not a
// number (whatever its sign bit), "inf" or "-inf" for infinities.
#pragma once

#include <charconv>
#include <cmath>
#include <string>

inline std::string FixedText(double value, int decimals) {
    if (std::isnan(value)) return "nan";
    // Room for the largest double in fixed notation (309 digits) and its sign,
    // point and decimals, so that every finite value is written in full.
    char buffer[512];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("?");
}
