/*
 * Drains a stream's buffer into one string, 64 KiB at a time.
 */
#include "histogram/histogram_file_text.h"

#include <streambuf>

#include "histogram/histogram_input_error.h"

std::string ReadHistogramFileText(std::istream& in) {
    std::string text;
    if (!in.good()) return text;
    std::streambuf* buffer = in.rdbuf();
    char chunk[1 << 16];
    for (std::streamsize got; (got = buffer->sgetn(chunk, sizeof chunk)) > 0;) {
        // Tested before the append, so the string never passes the limit; a file of exactly 64 MiB
        // is still accepted.
        if (text.size() + static_cast<std::size_t>(got) > kMaxHistogramFileBytes) {
            throw HistogramInputError("it is larger than " + std::to_string(kMaxHistogramFileBytes >> 20) +
                                      " MiB");
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
}
