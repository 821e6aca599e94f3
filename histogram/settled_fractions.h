// Fractions as a histogram file prints them, settled so that printing them
// again after a reader's normalising gives the same text.
#pragma once

#include <span>

// Replaces normalised `fractions` by the six-digit values a file prints for
// them, so that the sum of those values read back is near enough to 1 that
// normalising them once more prints every one of them alike: a copy of the
// file is then the file. Where the rounded values are already so, they are
// just what printing `fractions` writes; otherwise the values that rounding
// put nearest half a last digit from their fraction move by one last digit
// towards the sum of 1.
void SettlePrintedFractions(std::span<double> fractions);
