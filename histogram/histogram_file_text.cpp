/*
 * Turns a stream into one string under a byte limit, so that an oversized input ends in a
 * described error instead of being parsed.
 */
#include "histogram/histogram_file_text.h"

#include <optional>
#include <utility>

#include "core/bounded_read.h"
#include "histogram/histogram_input_error.h"

std::string ReadHistogramFileText(std::istream& in) {
    std::optional<std::string> text = ReadAtMost(in, kMaxHistogramFileBytes);
    if (!text)
        throw HistogramInputError("it is larger than " + std::to_string(kMaxHistogramFileBytes >> 20) +
                                  " MiB");
    return std::move(*text);
}
