// The whole text of a histogram file, read in one bounded go: every reader
// parses from memory, and an endless input cannot fill it.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

// Histogram files are under 1 MiB; an input far larger (a device such as
// /dev/zero, an endless pipe) is refused before it fills memory.
inline constexpr std::size_t kMaxHistogramFileBytes = std::size_t{64} << 20;

// The rest of the stream (nothing from a stream that is not good); raises
// HistogramInputError ("it is larger than 64 MiB") past kMaxHistogramFileBytes.
std::string ReadHistogramFileText(std::istream& in);
