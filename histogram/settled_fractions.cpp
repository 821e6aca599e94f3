#include "histogram/settled_fractions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "histogram/normalise.h"
#include "histogram/number_text.h"

namespace {

// Normalising values whose sum is within this of 1 moves none of them by half
// a sixth digit (at least 5e-7 of the value), so they print as before.
constexpr double kSumTolerance = 2.5e-7;
// Below this a value has no six-digit neighbours a double tells apart; such
// values are never moved (they could not change the sum anyway).
constexpr double kSmallestMoved = 1e-290;
// Each pass brings the sum strictly nearer 1, moving a value by one last
// digit at most. One pass has settled every file tried (thousands, of 256 to
// 65,536 values); the others are for a file it would not.
constexpr int kPasses = 8;

double Parsed(const char* begin, const char* end) {
    double value = 0.0;
    ParseHistogramValue(begin, end, &value);
    return value;
}

// What a reader gets back for `value` once it is printed.
double Printed(double value) {
    char text[kMaxValueText];
    return Parsed(text, FormatHistogramValue(value, text));
}

// The six-digit value next to `printed` (itself one) upwards or downwards.
double Neighbour(double printed, bool up) {
    char text[kMaxValueText];
    const char* end = std::to_chars(text, text + sizeof text, printed, std::chars_format::scientific, 5).ptr;
    // "d.ddddde-XX": six digits and the exponent of the first.
    long digits = text[0] - '0';
    for (int i = 2; i < 7; ++i) digits = digits * 10 + (text[i] - '0');
    const char* exponent_text = text[8] == '+' ? text + 9 : text + 8;
    int exponent = 0;
    std::from_chars(exponent_text, end, exponent);
    digits += up ? 1 : -1;
    if (digits > 999999) {
        digits = 100000;
        ++exponent;
    } else if (digits < 100000) {
        digits = 999999;
        --exponent;
    }
    const std::string next = std::to_string(digits) + "e" + std::to_string(exponent - 5);
    return Parsed(next.data(), next.data() + next.size());
}

bool ReprintsAlike(const std::vector<double>& printed) {
    std::vector<double> again(printed.size());
    NormaliseInto(printed, again);
    for (std::size_t i = 0; i < printed.size(); ++i) {
        if (Printed(again[i]) != printed[i]) return false;
    }
    return true;
}

double Sum(const std::vector<double>& values) {
    double sum = 0.0;
    for (const double value : values) sum += value;  // in index order, as a reader sums
    return sum;
}

// Moves values by one last digit each, until their sum is within
// kSumTolerance of 1 or no move brings it nearer. Moves of the largest step
// that fits come first, so that few values change; among those of one step,
// the values that land nearest their fraction, then the lowest index.
void BringSumNearOne(std::span<const double> fractions, std::vector<double>& printed) {
    double excess = Sum(printed) - 1.0;
    const bool up = excess < 0.0;
    struct Move {
        double step, cost;
        std::size_t index;
        double to;
    };
    std::vector<Move> moves;
    for (std::size_t i = 0; i < printed.size(); ++i) {
        if (printed[i] < kSmallestMoved) continue;
        const double next = Neighbour(printed[i], up);
        const double step = std::fabs(next - printed[i]);
        moves.push_back({step, std::fabs(next - fractions[i]) / step, i, next});
    }
    std::sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) {
        if (a.step != b.step) return a.step > b.step;
        if (a.cost != b.cost) return a.cost < b.cost;
        return a.index < b.index;
    });
    for (const Move& move : moves) {
        if (std::fabs(excess) <= kSumTolerance || (excess < 0.0) != up) break;
        // A step of twice the excess or more would leave the sum no nearer 1.
        if (move.step >= 2.0 * std::fabs(excess)) continue;
        excess += move.to - printed[move.index];
        printed[move.index] = move.to;
    }
}

}  // namespace

void SettlePrintedFractions(std::span<double> fractions) {
    std::vector<double> printed(fractions.size());
    for (std::size_t i = 0; i < fractions.size(); ++i) printed[i] = Printed(fractions[i]);
    for (int pass = 0; pass < kPasses && !ReprintsAlike(printed); ++pass) BringSumNearOne(fractions, printed);
    std::copy(printed.begin(), printed.end(), fractions.begin());
}
