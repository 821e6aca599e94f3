// The whole text of a histogram file, read in one go for parsing from memory.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

// Histogram files are under 1 MiB; an input far larger (a device such as
// /dev/zero, an endless pipe) is refused before it fills memory.
inline constexpr std::size_t kMaxHistogramFileBytes = std::size_t{64} << 20;

// The rest of the stream; raises HistogramInputError ("it is larger than
// 64 MiB") past kMaxHistogramFileBytes.
std::string ReadHistogramText(std::istream& in);
