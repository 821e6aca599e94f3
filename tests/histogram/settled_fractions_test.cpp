#include "histogram/settled_fractions.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "histogram/deep_histogram.h"
#include "histogram/number_text.h"

namespace {

// The values as a file prints them and a reader reads them back, normalised.
std::vector<double> PrintedAndRead(const std::vector<double>& values) {
    std::vector<double> read(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        char text[kMaxValueText];
        ParseHistogramValue(text, FormatHistogramValue(values[i], text), &read[i]);
    }
    return NormaliseLevels(read);
}

std::vector<double> Settled(std::vector<double> values) {
    SettlePrintedFractions(values);
    return values;
}

// Distributions of a few levels and of many, of raw counts small and large:
// the ones whose rounded values sum furthest from 1 are among them.
std::vector<double> RandomDistribution(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<double> counts(size, 0.0);
    std::uniform_int_distribution<std::size_t> level(0, size - 1);
    const int occupied = seed % 3 == 0 ? static_cast<int>(size) : 2 + static_cast<int>(seed % 12);
    const long largest = seed % 2 == 0 ? 60 : 1000000;
    std::uniform_int_distribution<long> count(1, largest);
    for (int i = 0; i < occupied; ++i)
        counts[occupied == static_cast<int>(size) ? i : level(random)] += count(random);
    return NormaliseLevels(counts);
}

TEST(SettledFractions, PrintAlikeOnceReadBack) {
    int moved = 0, kept = 0;
    for (unsigned seed = 0; seed < 600; ++seed) {
        const std::size_t size = seed % 20 == 0 ? 65536 : 256;
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(size) + " values");
        const std::vector<double> fractions = RandomDistribution(size, seed);
        const std::vector<double> settled = Settled(fractions);
        // Read back and settled again: the same values, which print alike.
        const std::vector<double> read = PrintedAndRead(settled);
        ASSERT_EQ(Settled(read), settled);
        ASSERT_EQ(Settled(PrintedAndRead(Settled(read))), settled);
        std::vector<double> rounded(size);
        for (std::size_t i = 0; i < size; ++i) {
            char text[kMaxValueText];
            ParseHistogramValue(text, FormatHistogramValue(fractions[i], text), &rounded[i]);
            // Never further than one last digit and a half from the fraction.
            ASSERT_NEAR(settled[i], fractions[i], 1.5e-5 * fractions[i]) << i;
            ASSERT_EQ(settled[i] == 0.0, fractions[i] == 0.0) << i;
        }
        const std::vector<double> rounded_read = PrintedAndRead(rounded);
        bool alike = true;
        for (std::size_t i = 0; i < size && alike; ++i) {
            char a[kMaxValueText], b[kMaxValueText];
            alike = std::string(a, FormatHistogramValue(rounded_read[i], a)) ==
                    std::string(b, FormatHistogramValue(rounded[i], b));
        }
        // Plain rounding, when it already prints alike once read back, is kept.
        if (alike) {
            EXPECT_EQ(settled, rounded);
            ++kept;
        } else {
            ++moved;
        }
    }
    // Both kinds were seen.
    EXPECT_GT(moved, 10);
    EXPECT_GT(kept, 10);
}

}  // namespace
