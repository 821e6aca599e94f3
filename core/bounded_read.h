// Reading a small text file whole, with a bound: a device such as /dev/zero,
// or a file of another kind, must not fill the memory before the reader
// refuses it.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>

// What is left of `in`, or nullopt as soon as it holds more than
// `max_bytes`, so that each reader refuses that in its own words. A stream
// that is not good gives "".
std::optional<std::string> ReadAtMost(std::istream& in, std::size_t max_bytes);
