/*
 * Reads a stream in 64 KiB chunks, checking the bound before each append.
 */
#include "core/bounded_read.h"

std::optional<std::string> ReadAtMost(std::istream& in, std::size_t max_bytes) {
    std::string text;
    if (!in.good()) return text;
    char chunk[1 << 16];
    // The last, short read fails the stream, yet its gcount() bytes still belong to the text.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        const auto got = static_cast<std::size_t>(in.gcount());
        if (text.size() + got > max_bytes) return std::nullopt;
        text.append(chunk, got);
    }
    return text;
}
