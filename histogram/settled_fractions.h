// Fractions as a histogram file prints them, settled so that printing them
// again after a reader's normalising gives the same text.
#pragma once

#include <span>

// Replaces normalised `fractions` by the six-digit values a file prints for
// them, so that the sum of those values read back is near enough to 1 that
// normalising them once more prints every one of them alike: a copy of the
// file is then the file. Where the rounded values are already so, they are
// just what printing `fractions` writes; otherwise a few values move by one
// last digit each towards the sum of 1 (the largest steps first, and among
// equal steps the values that land nearest their fraction).
void SettlePrintedFractions(std::span<double> fractions);
