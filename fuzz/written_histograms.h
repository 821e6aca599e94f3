// What the histogram targets check of what the readers let through (plain
// fractions) and of the files our writers print: a histogram written reads
// back as it was, to the digits printed. Its counts come from the fuzzer's
// input, so that files of every shape, most of them with levels of no
// count, are written and read.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "histogram/deep_histogram.h"
#include "histogram/normalise.h"

// What every row a reader lets through must be: finite fractions, none
// negative, summing to 1.
template <typename Row>
void RequirePlain(const Row& row) {
    double sum = 0.0;
    for (const double value : row) {
        if (!std::isfinite(value) || value < 0.0) std::abort();
        sum += value;
    }
    if (std::fabs(sum - 1.0) > 1e-9) std::abort();
}

// Every `stride`-th sample from `first` of the bytes taken as samples of
// `bits` (a byte each at 8 bits, two little-endian bytes above, cut to
// `bits`), counted by level and normalised.
inline LevelDistribution CountedLevels(std::string_view bytes, int bits, std::size_t first,
                                       std::size_t stride) {
    LevelDistribution counts(LevelCount(bits), 0.0);
    const std::size_t sample_bytes = bits == 8 ? 1 : 2;
    for (std::size_t i = first; (i + 1) * sample_bytes <= bytes.size(); i += stride) {
        std::size_t level = static_cast<std::uint8_t>(bytes[i * sample_bytes]);
        if (sample_bytes == 2)
            level |= std::size_t{static_cast<std::uint8_t>(bytes[i * sample_bytes + 1])} << 8;
        counts[level & (counts.size() - 1)] += 1.0;
    }
    LevelDistribution fractions(counts.size());
    NormaliseInto(counts, fractions);
    return fractions;
}

// Six significant digits are printed, and the reader normalises what it
// reads again; a level of no count stays one.
inline void RequireReadBack(std::span<const double> written, std::span<const double> read) {
    if (written.size() != read.size()) std::abort();
    for (std::size_t i = 0; i < written.size(); ++i) {
        if ((written[i] == 0.0) != (read[i] == 0.0)) std::abort();
        if (std::fabs(read[i] - written[i]) > 1e-4 * written[i] + 1e-300) std::abort();
    }
}
