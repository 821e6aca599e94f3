#include "histogram/normalise.h"

#include <algorithm>

void NormaliseInto(std::span<const double> values, std::span<double> result) {
    double sum = 0.0;
    for (const double value : values) sum += value;
    // Nothing counted: all zeros rather than 0 * infinity, which is not a number.
    if (sum == 0.0) {
        std::fill(result.begin(), result.end(), 0.0);
        return;
    }
    const double reciprocal = 1.0 / sum;
    for (std::size_t v = 0; v < values.size(); ++v) result[v] = values[v] * reciprocal;
}

Distribution Normalise(const Distribution& values) {
    Distribution result{};
    NormaliseInto(values, result);
    return result;
}
